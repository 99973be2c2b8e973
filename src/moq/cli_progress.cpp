/*
 * Builds a one-line progress display: the percent, a bar of 20 cells, the throughput padded to 11
 * columns, and then as much of the entry name's end as the width allows. Columns are counted as
 * one for each UTF-8 code point.
 */
#include "moq/cli_progress.h"

#include <cstdio>

namespace {

const unsigned BarCells = 20;
const char Ellipsis[] = "...";

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The last `columns` code points of `text`, with "..." in front when cut.
std::string TailColumns(const std::string& text, size_t columns) {
  const size_t have = Utf8Columns(text);
  if (have <= columns) return text;
  // When even the dots do not fit, only dots are shown: 2 columns give "..".
  if (columns <= sizeof Ellipsis - 1) return std::string(Ellipsis, columns);
  // For example, 10 code points in 6 columns: skip 10 - 3 = 7 code points and keep the last 3
  // after "...".
  size_t skip = have - (columns - (sizeof Ellipsis - 1));
  size_t pos = 0;
  while (pos < text.size() && skip > 0) {
    ++pos;
    while (pos < text.size() && IsContinuationByte(static_cast<unsigned char>(text[pos]))) ++pos;
    --skip;
  }
  return Ellipsis + text.substr(pos);
}

}  // namespace

size_t Utf8Columns(const std::string& text) {
  size_t columns = 0;
  for (char c : text)
    if (!IsContinuationByte(static_cast<unsigned char>(c))) ++columns;
  return columns;
}

std::string FormatThroughput(double bytesPerSecond) {
  static const char* const Units[] = {"B/s", "KB/s", "MB/s", "GB/s"};
  // Negative or NaN rates show as 0.
  if (!(bytesPerSecond > 0)) bytesPerSecond = 0;
  unsigned unit = 0;
  // Dividing from 999.5 up means rounding never prints "1000 KB/s": 1,500,000 shows as 1.50 MB/s.
  while (bytesPerSecond >= 999.5 && unit + 1 < sizeof Units / sizeof Units[0]) {
    bytesPerSecond /= 1000;
    ++unit;
  }
  char text[32];
  // About three significant digits above bytes: 12.3 KB/s, 123 KB/s.
  if (unit == 0 || bytesPerSecond >= 99.95)
    std::snprintf(text, sizeof text, "%.0f %s", bytesPerSecond, Units[unit]);
  else if (bytesPerSecond >= 9.995)
    std::snprintf(text, sizeof text, "%.1f %s", bytesPerSecond, Units[unit]);
  else
    std::snprintf(text, sizeof text, "%.2f %s", bytesPerSecond, Units[unit]);
  return text;
}

std::string FormatProgressLine(uint64_t total, uint64_t done, double bytesPerSecond,
                               const std::string& entry, unsigned width) {
  if (done > total) done = total;
  // Percent and cells without overflow, also for totals near 2^64.
  const unsigned percent =
      total == 0 ? 100u : static_cast<unsigned>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  const unsigned cells = percent * BarCells / 100;
  char head[64];
  std::snprintf(head, sizeof head, "%3u%% [", percent > 100 ? 100 : percent);
  std::string line = head;
  line.append(cells, '#');
  line.append(BarCells - cells, '.');
  line += "]";
  std::string speed = FormatThroughput(bytesPerSecond);
  // A throughput text of 11 characters or more still gets one space in front.
  line.append(speed.size() < 11 ? 11 - speed.size() : 1, ' ');
  line += speed;
  // A line too wide is cut to width - 1, and to nothing at width 0.
  if (line.size() >= width) return line.substr(0, width > 0 ? width - 1 : 0);
  // One column stays free: writing the last column makes some terminals wrap.
  const size_t room = width - line.size() - 1;
  // The name appears only when more than two columns are free: two spaces, then its tail.
  if (room > 2 && !entry.empty()) line += "  " + TailColumns(entry, room - 2);
  return line;
}
