/*
 * Converts the installer's texts between plain text and HTML. LooksLikeHtml decides by a nearby
 * closing tag, and HtmlToPlainText uses that verdict to fold line ends and drop entities, while
 * tags are stripped in every case through SkipTag. PlainTextToHtml rewrites in place from a heap
 * copy of the source, so its output can grow into the caller's larger buffer.
 */
#include "sfx/text_convert.h"

#include "support/memory.h"
#include "support/strings.h"

namespace {

const char* const HtmlStyle = "<style>body{font-family:\"Arial\";font-size:12;}</style>";

// Closing tags of up to this many characters make a text HTML.
constexpr size_t TagCloseReach = 18;
// An "&" with a ";" this close is an entity.
constexpr size_t EntityReach = 20;

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// `text` begins with `lower` (lower-case ASCII), letter case ignored.
bool StartsWithNoCase(const char* text, const char* lower) {
  for (; *lower != 0; ++text, ++lower)
    if (LowerAscii(*text) != *lower) return false;
  return true;
}

// Where a tag ends: after its ">", or at the end of the text.
const char* SkipTag(const char* p) {
  if (StartsWithNoCase(p, "<style>")) {
    // A style block is skipped whole, up to its closing tag or to the end of the text, so its CSS
    // never reaches the plain text.
    for (const char* q = p; *q != 0; ++q)
      if (StartsWithNoCase(q, "</style>")) return q + 8;
    return p + StrLen(p);
  }
  while (*p != 0 && *p != '>') ++p;
  // A tag without a ">" runs to the terminator, so the rest of the text is dropped.
  return *p == '>' ? p + 1 : p;
}

// The ";" that ends an entity at `amp`, or null.
const char* EntityEnd(const char* amp) {
  // Looks at most 20 characters past the "&" and stops at the terminator: "&nbsp;" ends at i = 5.
  for (size_t i = 1; i <= EntityReach && amp[i] != 0; ++i)
    if (amp[i] == ';') return amp + i;
  return nullptr;
}

}  // namespace

bool LooksLikeHtml(const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    if (p[0] != '<' || p[1] != '/') continue;
    // i runs from 2 to 19, so the ">" may lie at most 18 characters after the "/": in "</a>" it is
    // found at i = 3.
    for (size_t i = 2; i <= TagCloseReach + 1 && p[i] != 0; ++i)
      if (p[i] == '>') return true;
  }
  return false;
}

const char* AfterHtmlOpening(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  return StartsWithNoCase(p, "<html>") ? p + 6 : nullptr;
}

void PlainTextToHtml(char* text) {
  const size_t length = StrLen(text);
  // The output grows and would overwrite input not yet read, so the input is read from a copy;
  // without memory the text is left untouched.
  char* source = static_cast<char*>(MemAlloc(length + 1));
  if (source == nullptr) return;
  MemCopy(source, text, length + 1);
  char* out = StrCopy(text, HtmlStyle);
  for (const char* p = source; *p != 0;) {
    size_t pairs = 0;
    while (p[2 * pairs] == '\r' && p[2 * pairs + 1] == '\n') ++pairs;
    if (pairs >= 2) {
      for (size_t i = 1; i < pairs; ++i) out = StrCopy(out, "<br>");
      p += 2 * pairs;
    } else if (p[0] == ' ' && p > source && p[-1] == ' ') {
      out = StrCopy(out, "&nbsp;");
      ++p;
    } else {
      *out++ = *p++;
    }
  }
  *out = 0;
  MemFree(source);
}

char* HtmlToPlainText(const char* text) {
  // The output never exceeds the input: "</p>" becomes four characters, "<br>" two, and every
  // other tag, entity or line end becomes at most one.
  char* result = static_cast<char*>(MemAlloc(StrLen(text) + 1));
  if (result == nullptr) return nullptr;
  const bool isHtml = LooksLikeHtml(text);
  char* out = result;
  // Looks at the output, so a line end turned into a blank adds nothing after a blank already
  // written.
  const auto endsWithBlank = [&] { return out > result && out[-1] == ' '; };
  for (const char* p = text; *p != 0;) {
    if (*p == '<') {
      if (StartsWithNoCase(p, "</p>")) out = StrCopy(out, "\r\n\r\n");
      else if (StartsWithNoCase(p, "<br>")) out = StrCopy(out, "\r\n");
      p = SkipTag(p);
      continue;
    }
    if (isHtml && (*p == '\r' || *p == '\n')) {
      if (!endsWithBlank()) *out++ = ' ';
      ++p;
      continue;
    }
    if (isHtml && *p == '&') {
      if (const char* end = EntityEnd(p)) {
        p = end + 1;
        continue;
      }
    }
    if (!(*p == ' ' && endsWithBlank())) *out++ = *p;
    ++p;
  }
  *out = 0;
  return result;
}
