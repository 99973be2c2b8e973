// The installer script is the comment of the archive inside the module.
#pragma once

#include <cstdint>

// Resets the error state, opens `modulePath` as an archive and fetches its
// comment: `text` receives a new heap block (MemFree) holding the comment
// and a terminating zero, `length` its byte count. Without a comment, or on
// any failure, both stay as they were.
void ReadArchiveComment(const char* modulePath, char*& text, int32_t& length);
