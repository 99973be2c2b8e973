// The two Unicode forms in which the writer stores entry names: UTF-8, and
// the compact form that describes the wide name relative to the narrow one
// (stored behind the narrow name and a zero byte).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// UTF-16 to UTF-8. Surrogate pairs become 4-byte sequences; a lone surrogate
// is written as its 3-byte form, which reads back as the same unit.
void EncodeUtf8Name(const char16_t* wide, std::string& out);

// The compact form of `wide` relative to the narrow (OEM) name `narrow`:
// a shared high byte, then flag bytes each followed by up to four
// operations. Runs of characters equal to the narrow name's bytes at the
// same positions are copied from it.
void EncodeUnicodeName(const char* narrow, const char16_t* wide, std::vector<uint8_t>& out);
