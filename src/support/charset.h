// Conversions between the ANSI code page (narrow strings), the OEM code page
// (names stored in archives), UTF-16 and little-endian byte strings, and the
// case rules of the user's locale. Failures show in the result only.
//
// On Windows these are the system's code-page services. Elsewhere "ANSI" is
// UTF-8 and "OEM" is code page 437, converted through a built-in table.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The Windows headers define these two names as macros for their own
// two-argument calls. Ours take over; a file that includes <windows.h> after
// this header gets a compile error at the call, never a silent mix-up.
#undef AnsiToOem
#undef OemToAnsi

// The whole string with its terminator, into dstUnits units. False when it is
// not valid in the code page or does not fit; dst is then not to be used.
bool NarrowToWide(const char* src, char16_t* dst, size_t dstUnits);
// Characters that the code page lacks become '?' on Windows. False when the
// result does not fit (callers that may cut terminate dst themselves) or,
// off Windows, when src holds a lone surrogate.
bool WideToNarrow(const char16_t* src, char* dst, size_t dstBytes);

// Each unit as two bytes, low byte first; stops after writing a zero unit or
// after count units. Returns the units written.
size_t WideToLeBytes(const char16_t* src, uint8_t* dst, size_t count);
// Byte pairs, low byte first, to units; stops after a zero unit or after
// count units. Returns the units written.
size_t LeBytesToWide(const uint8_t* src, char16_t* dst, size_t count);

// src and dst may be the same buffer. The result is cut to dstSize bytes with
// its terminator (false when cut), at a character boundary. ANSI to OEM never
// lengthens a string; OEM to ANSI may, off Windows.
bool AnsiToOem(const char* src, char* dst, size_t dstSize);
bool OemToAnsi(const char* src, char* dst, size_t dstSize);
// OemToAnsi into one process-wide buffer of 1024 bytes, valid until the next
// call: for messages that show an archived name.
const char* OemToAnsiForDisplay(const char* src);

// Bytes of the C1 control character (U+0080..U+009F) that the narrow text
// at `p` starts with, or 0 for any other character. Such a character in a
// file name is a control sequence to many terminals that list the name.
size_t C1ControlLength(const char* p);

// The OEM character c upper-cased by the rules of the user's locale.
char UpperOemChar(char c);
// As UpperOemChar, but 'i' is always 'I': drive letters must not depend on a
// locale whose capital i is something else.
char UpperNameChar(char c);

// Case-insensitive comparison in the user's locale: negative, zero or
// positive. The N form compares the first n bytes of both strings, which the
// caller keeps within both.
int StrCompareNoCase(const char* a, const char* b);
int StrCompareNoCaseN(const char* a, const char* b, size_t n);

// printf-style formatting of "%s", "%d" and their kin into buf, which holds
// at least 1024 bytes; the output is cut to 1023 characters. Returns the
// length written.
int FormatText(char* buf, const char* format, ...) __attribute__((format(printf, 2, 3)));
int FormatTextV(char* buf, const char* format, va_list args);
