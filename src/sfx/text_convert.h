// The conversions behind the introduction and licence texts: deciding
// whether a text is HTML, turning plain text into simple HTML for the
// browser control, and HTML into plain text for the fallback panel.
#pragma once

#include <cstddef>

// True when the text holds a closing tag of up to 17 characters: a "<",
// a "/" and, within the 18 characters after the "/", a ">".
bool LooksLikeHtml(const char* text);

// The rest of `text` after the "<html>" that opens it (blanks before it
// skipped, letter case ignored), or null when it does not open with one.
// A text shorter than the tag is read no further than its terminator.
const char* AfterHtmlOpening(const char* text);

// The room PlainTextToHtml needs for a text of `length` bytes.
inline size_t HtmlBufferSize(size_t length) {
  return 6 * length + 256;
}

// Rewrites `text` in place, in a buffer of HtmlBufferSize(its length)
// bytes: a style line for the font, then the text with each run of two or
// more CR LF pairs turned into one "<br>" fewer than the run has pairs, and
// every blank after a blank into "&nbsp;". Without memory for the work
// copy the text stays as it was.
void PlainTextToHtml(char* text);

// A new heap string (MemAlloc; null without memory), never longer than
// `text`: tags dropped ("</p>" becomes an empty line, "<br>" a line break,
// style blocks vanish), runs of blanks collapsed, and for HTML text line
// ends turned into blanks and entities such as "&nbsp;" dropped.
char* HtmlToPlainText(const char* text);
