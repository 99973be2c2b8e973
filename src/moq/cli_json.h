// Pieces of JSON text for moq's machine-readable output. Names come from
// archives and may hold anything: quotes, backslashes, control characters,
// unpaired surrogates. The result is always valid JSON in UTF-8 and holds no
// control character that a terminal would act on.
#pragma once

#include <cstdint>
#include <string>

// `text` as a quoted JSON string. '"', '\' and every C0 and C1 control
// character and DEL are escaped; an unpaired surrogate becomes U+FFFD.
std::string JsonString(const std::u16string& text);

// "name": for the members of an object.
std::string JsonKey(const char* name);
std::string JsonNumber(uint64_t value);
const char* JsonBool(bool value);
