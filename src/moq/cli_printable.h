// Text from an archive made safe for a terminal: a hostile comment could
// otherwise move the cursor, rewrite lines already printed or retitle the
// window with control sequences.
#pragma once

#include <string>

// Line feeds and tabs stay, CR LF becomes a line feed; every other control
// character (C0, DEL, and C1 written in UTF-8) is shown as "\xNN".
std::string EscapeForTerminal(const std::string& text);
