// The name field of a file header holds the entry's path in one of three
// forms: OEM bytes alone; UTF-8 (the Unicode-name flag set, no zero byte);
// or OEM bytes, a zero byte, and a compact encoding of the UTF-16 name
// relative to those bytes. These functions turn the field into the two
// names the rest of the installer uses: the narrow OEM name and the wide one.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the encoded Unicode form behind the zero byte at narrowLength of
// `field` into at most maxUnits units, terminator included (maxUnits >= 1).
// The field is narrowLength + 1 + encodedSize bytes; positions beyond it read
// as 0. Returns the units written before the terminator.
size_t DecodeUnicodeName(const uint8_t* field, size_t narrowLength, size_t encodedSize, char16_t* wide,
                         size_t maxUnits);

// UTF-8 to UTF-16 of zero-terminated text, writing at most limit - 1 units
// and a terminator. Stops at the end of the text, at the first malformed
// sequence, at a value above 0x10FFFF, or where the next character would not
// fit whole. Overlong forms are accepted. Returns the units written.
size_t DecodeUtf8(const char* text, char16_t* wide, size_t limit);

// The Unicode-name decoding of a file header's name field of fieldSize bytes
// (fieldSize as read: the reader looks at no more than the first 4095 bytes).
// fileName and fileNameW are name buffers (NameBufferSize). fileNameW gets
// the wide name; fileName the OEM name, which for a UTF-8 field is the wide
// name converted to ANSI and then to OEM. Returns false when no wide name
// results: the header then no longer has a Unicode name.
bool DecodeEntryName(const uint8_t* field, size_t fieldSize, char* fileName, char16_t* fileNameW);
