// File attribute bits as archives store them for entries made on systems
// with Windows-style attributes (and as the Windows file calls use them).
#pragma once

#include <cstdint>

inline constexpr uint32_t ReadOnlyAttribute = 0x01;
inline constexpr uint32_t HiddenAttribute = 0x02;
inline constexpr uint32_t SystemAttribute = 0x04;
inline constexpr uint32_t VolumeLabelAttribute = 0x08;
inline constexpr uint32_t DirectoryAttribute = 0x10;
inline constexpr uint32_t ArchiveAttribute = 0x20;
inline constexpr uint32_t NormalAttribute = 0x80;
