// Volume names are scanned backwards byte by byte for digits and dots. That
// is safe in the double-byte code pages too: no trail byte of theirs has the
// value of a digit or of '.'.
#include "archive/volume_names.h"

#include "fs/path_parts.h"
#include "support/charset.h"
#include "support/strings.h"

namespace {

bool IsDigitAt(const char* p) {
  return IsDigitChar(static_cast<unsigned char>(*p));
}

// Makes room for one character at `at` by shifting the rest of the name,
// terminator included. False when the name would no longer fit.
bool InsertChar(char* name, char* at, char c) {
  const size_t length = StrLen(name);
  if (length + 1 >= NameBufferSize) return false;
  for (char* p = name + length + 1; p > at; p--) *p = p[-1];
  *at = c;
  return true;
}

// The '.' of the extension, which is "moq" afterwards unless the name had
// another one; null when there is no room for it.
char* PrepareExtension(char* name) {
  char* dot = ExtensionPos(name);
  if (dot == nullptr) {
    const size_t length = StrLen(name);
    if (length + 4 >= NameBufferSize) return nullptr;
    StrCopy(name + length, ".moq");
    return name + length;
  }
  if (dot[1] == 0 || StrCompareNoCase(dot + 1, "exe") == 0 || StrCompareNoCase(dot + 1, "sfx") == 0) {
    if (static_cast<size_t>(dot - name) + 4 >= NameBufferSize) return nullptr;
    StrCopy(dot + 1, "moq");
  }
  return dot;
}

void CountNewNumbering(char* name) {
  char* p = FindVolumeNumber(name);
  for (;;) {
    if (*p != '9') {
      ++*p;
      return;
    }
    *p = '0';
    if (p == NamePart(name) || !IsDigitAt(p - 1)) {
      // 9 -> 10, 99 -> 100: the number gains a digit in front.
      InsertChar(name, p, '1');
      return;
    }
    --p;
  }
}

// .m00 -> .m01 ... .m99 -> .n00; a first digit position that overflows
// becomes a letter ('9' before the '.' -> 'A').
void CountOldNumbering(char* name, char* dot) {
  char* ext = dot + 1;  // never empty here
  if (!IsDigitAt(ext + 1) || !IsDigitAt(ext + 2)) {
    if (static_cast<size_t>(ext + 1 - name) + 3 <= NameBufferSize) StrCopy(ext + 1, "00");
    return;
  }
  for (char* p = ext + 2;; p--) {
    if (*p != '9') {
      ++*p;
      return;
    }
    if (p[-1] == '.') {
      *p = 'A';
      return;
    }
    *p = '0';
  }
}

}  // namespace

// Only the file name counts: digits in a folder name ("d5/arc.moq") are not
// a volume number, and counting them would look for the next volume in
// another folder.
const char* FindVolumeNumber(const char* path) {
  const char* name = NamePart(path);
  if (name[0] == 0) return name;
  const char* p = name + StrLen(name) - 1;
  while (p > name && !IsDigitAt(p)) p--;
  const char* q = p;
  while (q > name && IsDigitAt(q)) q--;
  const char* firstDot = StrChrPath(name, '.');
  while (q > name && *q != '.') {
    q--;
    if (IsDigitAt(q)) {
      if (firstDot != nullptr && q > firstDot) p = q;
      break;
    }
  }
  return p;
}

char* FindVolumeNumber(char* name) {
  return const_cast<char*>(FindVolumeNumber(static_cast<const char*>(name)));
}

void NextVolumeName(char* name, bool oldNumbering) {
  char* dot = PrepareExtension(name);
  if (dot == nullptr) return;
  if (oldNumbering)
    CountOldNumbering(name, dot);
  else
    CountNewNumbering(name);
}

bool NextVolumeNameW(const char* oldNarrow, const char* newNarrow, const char16_t* wide, char16_t* out) {
  out[0] = 0;
  // The names agree up to the first character the counting changed; the
  // wide name keeps its own text for that part.
  const char* oldTail = oldNarrow;
  const char* newTail = newNarrow;
  while (*oldTail != 0 && *oldTail == *newTail) {
    const char* next = StepChar(oldTail);
    if (!StrEqualN(oldTail, newTail, static_cast<size_t>(next - oldTail))) break;
    newTail += next - oldTail;
    oldTail = next;
  }
  char16_t oldTailW[NameBufferSize], newTailW[NameBufferSize];
  if (!NarrowToWide(oldTail, oldTailW, NameBufferSize) || !NarrowToWide(newTail, newTailW, NameBufferSize))
    return false;
  const size_t wideLength = WStrLen(wide);
  const size_t oldTailLength = WStrLen(oldTailW);
  if (oldTailLength > wideLength || !WStrEqual(wide + wideLength - oldTailLength, oldTailW)) return false;
  const size_t keep = wideLength - oldTailLength;
  if (keep + WStrLen(newTailW) >= NameBufferSize) return false;
  WStrCopyN(out, wide, keep);
  WStrCopy(out + keep, newTailW);
  return true;
}

bool FirstVolumeName(const char* name, char* out, size_t size) {
  const char* dot = ExtensionPos(name);
  const size_t stem = dot != nullptr ? static_cast<size_t>(dot - name) : StrLen(name);
  const char* rest = dot != nullptr ? dot : ".moq";
  if (stem + 6 + StrLen(rest) >= size) return false;
  StrCopyN(out, name, stem);
  StrCopy(StrCopy(out + stem, ".part1"), rest);
  return true;
}
