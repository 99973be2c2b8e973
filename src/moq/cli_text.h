// Text on its way to the terminal. Names and comments come from archives and
// file systems, and a control character in one (an escape sequence, a
// carriage return) would let an archive redraw what the user sees: forge a
// row of a listing, erase a warning, retitle the window. Everything moq
// prints that it did not write itself passes through Showable or
// ShowableLines.
#pragma once

#include <string>

// `text` with every C0 control character, DEL, C1 control (U+0080..U+009F
// in UTF-8, or a byte 0x80..0x9F that is no part of UTF-8) and
// bidirectional override or isolate (U+202A..U+202E, U+2066..U+2069)
// written as a visible escape ("\x1b", "\x9b", "\u009b", "\u202e").
std::string Showable(const char* text);
inline std::string Showable(const std::string& text) { return Showable(text.c_str()); }

// Text of several lines, such as an archive comment: line feeds and tabs
// stay, CR LF becomes a line feed, everything else is escaped as by
// Showable, NUL bytes included.
std::string ShowableLines(const std::string& text);
