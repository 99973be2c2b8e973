/*
 * Case-insensitive name comparison and wildcard matching for file masks. WildcardMatch walks
 * pattern and name together, upper-casing each character. A '?' takes one character, '*' tries
 * every remaining tail by recursion, and a few DOS-style dot rules apply. MatchName first accepts
 * a mask that names the entry or a folder above it. It then compares the folder parts and leaves
 * the last step to WildcardMatch on the name parts.
 */
#include "fs/name_masks.h"

#include "fs/path_parts.h"
#include "support/charset.h"
#include "support/dbcs.h"
#include "support/strings.h"

namespace {

bool ContainsWildcard(const char* text) {
  return StrChrPath(text, '*') != nullptr || StrChrPath(text, '?') != nullptr;
}

bool BeginsWith(const char* text, const char* prefix) {
  size_t length = StrLen(prefix);
  return StrLen(text) >= length && CompareNamesN(text, prefix, length) == 0;
}

}  // namespace

bool HasWildcards(const NamePair& name) {
  if (name.HasWide()) return WStrPBrk(name.wide, u"*?") != nullptr;
  return name.narrow != nullptr && ContainsWildcard(name.narrow);
}

int CompareNames(const char* a, const char* b) {
  return StrCompareNoCase(a, b);
}

int CompareNamesN(const char* a, const char* b, size_t n) {
  return StrCompareNoCaseN(a, b, n);
}

bool WildcardMatch(const char* pattern, const char* name) {
  for (;;) {
    char pc = UpperAnsiChar(*pattern);
    char nc = UpperAnsiChar(*name);
    if (pc == 0) return nc == 0;
    if (pc == '?') {
      if (nc == 0) return false;
      pattern++;
      name++;
      continue;
    }
    if (pc == '*') {
      const char* rest = pattern + 1;
      if (*rest == 0) return true;
      if (*rest == '.') {
        if (rest[1] == '*' && rest[2] == 0) return true;
        const char* dot = StrChr(name, '.');
        // "*." matches only a name without an extension: "readme" and "readme." match,
        // "readme.txt" does not.
        if (rest[1] == 0) return dot == nullptr || dot[1] == 0;
        if (dot != nullptr) {
          // With a plain extension and one dot in the name, the extensions are compared directly:
          // "*.txt" against "a.TXT" compares "txt" with "TXT" and matches.
          if (!ContainsWildcard(rest) && StrChr(dot + 1, '.') == nullptr)
            return CompareNames(rest + 1, dot + 1) == 0;
          // Otherwise tails are tried only from the first dot on, so '*' covers at least
          // everything before that dot.
          name = dot;
        }
      }
      for (; *name != 0; name++) {
        if (WildcardMatch(rest, name)) return true;
      }
      return false;
    }
    if (pc == nc) {
      pattern++;
      name++;
      continue;
    }
    // "readme." and "readme.*" match "readme".
    if (pc == '.' && nc == 0) return WildcardMatch(pattern + 1, name);
    return false;
  }
}

bool MatchName(const char* mask, const char* name) {
  size_t maskLength = StrLen(mask);
  // A mask equal to the name, or to a leading folder of it, matches: "docs" matches "docs\a.txt"
  // but not "docs2\a.txt".
  if (BeginsWith(name, mask) && (name[maskLength] == 0 || IsPathSeparator(name[maskLength])))
    return true;
  char maskDir[NameBufferSize], nameDir[NameBufferSize];
  DirectoryPart(mask, maskDir, sizeof maskDir);
  DirectoryPart(name, nameDir, sizeof nameDir);
  if (CompareNames(mask, nameDir) == 0) return true;
  // A wildcard in the folder part makes the whole path one pattern.
  if (ContainsWildcard(maskDir)) return WildcardMatch(mask, name);
  if (ContainsWildcard(mask)) {
    // Only a prefix of the name's folder is compared, so a wildcard mask with a folder also
    // matches in its subfolders.
    if (maskDir[0] != 0 && !BeginsWith(nameDir, maskDir)) return false;
  } else if (CompareNames(maskDir, nameDir) != 0) {
    return false;
  }
  return WildcardMatch(NamePart(mask), NamePart(name));
}
