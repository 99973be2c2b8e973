// Rendering of moq's one-line progress bar. Pure formatting: the terminal
// front end decides when to draw and measures the time.
#pragma once

#include <cstdint>
#include <string>

// The bar for `done` of `total` units, the throughput and the current entry,
// fitted into `width` columns (the name is shortened at its start, where
// paths are least telling). The result never ends in a newline; the caller
// draws it after a carriage return.
std::string FormatProgressLine(uint64_t total, uint64_t done, double bytesPerSecond,
                               const std::string& entry, unsigned width);

// "12.3 MB/s", "850 KB/s", "0 B/s": three significant digits at most.
std::string FormatThroughput(double bytesPerSecond);

// Display columns of UTF-8 text, counting one per code point.
size_t Utf8Columns(const std::string& text);
