#include "pack/comment_writer.h"

#include <algorithm>

#include "archive/block_records.h"
#include "pack/archive_writer.h"
#include "pack/lz_encoder.h"
#include "support/charset.h"
#include "support/crc32.h"

namespace {

constexpr uint32_t UnicodeCommentAttr = 0x1;

bool StartsWith(const std::vector<uint8_t>& bytes, const char* prefix, size_t length) {
  return bytes.size() >= length && std::equal(prefix, prefix + length, bytes.begin(),
                                              [](char a, uint8_t b) { return uint8_t(a) == b; });
}

// The marker, assembled here so that moq's own bytes do not hold it whole
// (not that moq is ever searched; the stub's rule is kept everywhere).
std::string CatalogMarker() {
  return std::string("**") + "*messages***";
}

}  // namespace

CommentText PrepareCommentText(const std::vector<uint8_t>& file) {
  CommentText text;
  if (StartsWith(file, "\xFF\xFE", 2)) {
    text.bytes.assign(file.begin() + 2, file.begin() + 2 + (file.size() - 2) / 2 * 2);
    text.unicode = true;
    return text;
  }
  const size_t skip = StartsWith(file, "\xEF\xBB\xBF", 3) ? 3 : 0;
  // The installer stops at a zero byte; so does the stored text.
  std::string narrow(file.begin() + skip, file.end());
  narrow = narrow.c_str();
  text.bytes.assign(narrow.begin(), narrow.end());
  bool ascii = true;
  for (unsigned char c : narrow) ascii = ascii && c < 0x80;
  if (ascii) return text;
  std::vector<char16_t> wide(narrow.size() + 1);
  // Text that is not valid in this machine's code page is the author's own
  // choice of bytes and stays narrow.
  if (!NarrowToWide(narrow.c_str(), wide.data(), wide.size())) return text;
  const size_t units = std::char_traits<char16_t>::length(wide.data());
  text.bytes.resize(units * 2);
  WideToLeBytes(wide.data(), text.bytes.data(), units);
  text.unicode = true;
  return text;
}

bool AddScriptComment(ArchiveWriter& writer, const CommentText& text, int level) {
  const uint32_t attr = text.unicode ? UnicodeCommentAttr : 0;
  const uint32_t size = uint32_t(text.bytes.size());
  VectorSink packed;
  LzEncoder encoder(level, false);
  if (!text.bytes.empty() && encoder.EncodeEntry(text.bytes.data(), size, false, packed) &&
      packed.bytes.size() < size) {
    PackMethod packing;
    packing.method = uint8_t(StoredMethod + level);
    return writer.AddPackedSubBlock("CMT", packed.bytes.data(), packed.bytes.size(), packing, size,
                                    Crc32Of(text.bytes.data(), size), attr);
  }
  return writer.AddSubBlock("CMT", text.bytes.data(), size, attr);
}

bool PrepareCatalogBlock(const std::vector<uint8_t>& file, std::vector<uint8_t>& block, std::string& error) {
  const std::string marker = CatalogMarker();
  block.clear();
  if (!StartsWith(file, marker.c_str(), marker.size())) {
    block.assign(marker.begin(), marker.end());
    block.push_back('\r');
    block.push_back('\n');
  }
  block.insert(block.end(), file.begin(), file.end());
  for (uint8_t b : block) {
    if (b == 0) {
      error = "holds a zero byte, where the installer would stop reading it";
      return false;
    }
  }
  if (block.size() > size_t(MaxCatalogSize)) {
    error = "is larger than the 64 KiB the installer reads";
    return false;
  }
  return true;
}
