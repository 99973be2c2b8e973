// Text on its way to the terminal. Names come from archives and file
// systems, and a control character in one (an escape sequence, a carriage
// return) would let an archive redraw what the user sees: forge a row of a
// listing, erase a warning. Everything moq prints that it did not write
// itself passes through Showable.
#pragma once

#include <string>

// `text` with every C0 control character, DEL and UTF-8 C1 control
// (U+0080..U+009F) written as a visible escape ("\x1b", "\u009b").
std::string Showable(const char* text);
inline std::string Showable(const std::string& text) { return Showable(text.c_str()); }
