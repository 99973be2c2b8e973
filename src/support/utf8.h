// One UTF-8 sequence at a time, for the UTF-8 conversions of the POSIX
// build and for UTF-8 entry names.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the sequence at p, reading at most `avail` bytes. Lenient: overlong
// forms and surrogate values pass, and a 4-byte sequence may yield up to
// 0x1FFFFF; Utf8IsStrict tells whether a result is a proper character.
// Returns the sequence length, or 0 when p does not start a complete
// sequence with 10xxxxxx continuation bytes (a terminator is never one, so
// zero-terminated text may pass SIZE_MAX as avail).
size_t Utf8DecodeChar(const uint8_t* p, size_t avail, uint32_t* cp);

// A decoded result that standard UTF-8 allows: the shortest form of a
// character up to 0x10FFFF that is not a surrogate.
bool Utf8IsStrict(uint32_t cp, size_t length);

// Zero-terminated UTF-8 to UTF-16: at most maxUnits - 1 units and a
// terminator (maxUnits >= 1). Strict decoding refuses what standard UTF-8
// does not allow; lenient decoding lets overlong forms and surrogate values
// pass. Either way it stops at the end of the text, at the first sequence it
// refuses, at a value above 0x10FFFF, or where the next character would not
// fit whole (a surrogate pair needs room for both units). Returns the units
// written; *complete (if given) tells whether the whole text was decoded.
size_t Utf8ToUtf16(const char* text, char16_t* dst, size_t maxUnits, bool strict, bool* complete);

// Bytes needed for cp (cp at most 0x10FFFF).
size_t Utf8Length(uint32_t cp);
// Writes cp and returns the bytes written.
size_t Utf8EncodeChar(uint32_t cp, uint8_t* out);
