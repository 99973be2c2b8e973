#include "sfx/message_catalog.h"

#include "fs/file_handle.h"
#include "report/messages.h"
#include "support/crc32.h"
#include "support/memory.h"
#include "support/strings.h"

namespace {

MessageCatalog processCatalog;

constexpr int32_t SearchReadSize = 8192;
constexpr int32_t MaxSearchReads = 64;
// Consecutive reads overlap by this much, so a marker or a signature across
// a read boundary is still seen whole.
constexpr int32_t SearchOverlap = 16;
// Slack behind the block for the decoder's terminator.
constexpr int32_t CatalogSlack = 1024;
// The last entry has no form feed after it: its text is taken up to this.
constexpr size_t LastEntryLimit = 255;
// Scale entries are read into a buffer of this size.
constexpr size_t ScaleTextSize = 512;

constexpr char EntrySeparator = '\f';

// The marker is tested byte by byte, and so is the archive signature: the
// installer's own code must not contain either in a row, or the search
// through its module would stop inside the code.
bool IsCatalogMarker(const uint8_t* p) {
  return p[0] == '*' && p[1] == '*' && p[2] == '*' && p[3] == 'm' && p[4] == 'e' && p[5] == 's' &&
         p[6] == 's' && p[7] == 'a' && p[8] == 'g' && p[9] == 'e' && p[10] == 's' && p[11] == '*' &&
         p[12] == '*';
}

bool IsArchiveSignature(const uint8_t* p) {
  return p[0] == 0x4D && p[1] == 0x6F && p[2] == 0x71 && p[3] == 0x21 && p[4] == 0x1A && p[5] == 0x07;
}

// The file position of the marker, or -1 when the archive signature (or
// the end of the searched part) comes first.
int64_t FindCatalogMarker(FileHandle& file) {
  uint8_t buffer[SearchReadSize];
  for (int32_t reads = 0; reads < MaxSearchReads; ++reads) {
    const int64_t position = file.Tell();
    const int32_t count = file.Read(buffer, SearchReadSize);
    if (count < SearchOverlap) return -1;
    for (int32_t i = 0; i <= count - SearchOverlap; ++i) {
      if (IsCatalogMarker(buffer + i)) return position + i;
      if (IsArchiveSignature(buffer + i)) return -1;
    }
    file.Seek(position + count - SearchOverlap, SeekOrigin::Begin);
  }
  return -1;
}

// Escape pairs become their character, line ends become entry separators;
// stops at the first zero byte. Returns the decoded length.
int32_t DecodeCatalog(char* text, int32_t size) {
  int32_t out = 0;
  for (int32_t i = 0; i < size && text[i] != 0; ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < size) {
      const char next = text[i + 1];
      const char escaped = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t'
                           : next == '"' ? '"' : next == '\\' ? '\\' : 0;
      if (escaped != 0) {
        c = escaped;
        ++i;
      }
    } else if (c == '\r' || c == '\n') {
      c = EntrySeparator;
    }
    text[out++] = c;
  }
  text[out] = 0;
  return out;
}

// The translation of the entry with `key`: its start and length (up to,
// not including, the last quote of the entry).
bool FindCatalogEntry(const MessageCatalog& catalog, const char* key, const char*& start, size_t& length) {
  const char* p = catalog.text;
  const char* end = catalog.text + catalog.size;
  while (p < end) {
    if (end - p >= 10 && MemEqual(p, key, 8) && p[8] == '=' && p[9] == '"') {
      start = p + 10;
      const char* stop = start;
      while (stop < end && *stop != EntrySeparator) ++stop;
      if (stop == end && size_t(stop - start) > LastEntryLimit) stop = start + LastEntryLimit;
      const char* lastQuote = nullptr;
      for (const char* q = start; q < stop; ++q)
        if (*q == '"') lastQuote = q;
      length = size_t((lastQuote != nullptr ? lastQuote : stop) - start);
      return true;
    }
    while (p < end && *p != EntrySeparator) ++p;
    while (p < end && *p == EntrySeparator) ++p;
  }
  return false;
}

int32_t ClampPercent(uint32_t value) {
  return value > uint32_t(MaxScalePercent) ? MaxScalePercent : int32_t(value);
}

}  // namespace

MessageCatalog& Catalog() {
  return processCatalog;
}

void LoadMessageCatalog(MessageCatalog& catalog, const char* path) {
  FreeMessageCatalog(catalog);
  FileHandle file;
  // A catalog that cannot be read is no catalog; it never ends the program.
  file.reportErrors = false;
  if (!file.Open(path)) return;
  const int64_t marker = FindCatalogMarker(file);
  if (marker < 0) return;
  char* text = static_cast<char*>(MemAlloc(MaxCatalogSize + CatalogSlack));
  if (text == nullptr) return;
  file.Seek(marker, SeekOrigin::Begin);
  const int32_t count = file.Read(text, MaxCatalogSize);
  text[count > 0 ? count : 0] = 0;
  catalog.text = text;
  catalog.size = DecodeCatalog(text, count > 0 ? count : 0);
}

void FreeMessageCatalog(MessageCatalog& catalog) {
  MemFree(catalog.text);
  catalog.text = nullptr;
  catalog.size = 0;
}

void DetectLayout(MessageCatalog& catalog, bool hasRtlResource) {
  char layout[16];
  TranslateText(catalog, "LTR", layout, sizeof layout, "LTR", DialogSelector);
  catalog.rtl = hasRtlResource || StrEqual(layout, "RTL");
}

void CatalogKey(char selector, const char* context, const char* text, char key[9]) {
  uint32_t crc = UpdateCrc32(0xFFFFFFFFu, &selector, 1);
  if (context != nullptr) crc = UpdateCrc32(crc, context, uint32_t(StrLen(context)));
  crc = UpdateCrc32(crc, text, uint32_t(StrLen(text)));
  static const char Hex[] = "0123456789abcdef";
  crc = ~crc;
  for (int i = 7; i >= 0; --i, crc >>= 4) key[i] = Hex[crc & 15];
  key[8] = 0;
}

void TranslateText(const MessageCatalog& catalog, const char* text, char* out, size_t outSize,
                   const char* context, char selector) {
  if (outSize == 0) return;
  const char* start = nullptr;
  size_t length = 0;
  char key[9];
  if (catalog.text != nullptr) CatalogKey(selector, context, text, key);
  if (catalog.text == nullptr || !FindCatalogEntry(catalog, key, start, length)) {
    if (out != text) StrCopyZ(out, text, outSize);
    return;
  }
  if (length > outSize - 1) length = outSize - 1;
  MemMove(out, start, length);
  out[length] = 0;
}

const char* LoadCatalogText(uint32_t id) {
  char text[MaxLoadedText + 1];
  TranslateText(Catalog(), MessageText(id), text, sizeof text, nullptr, StringTableSelector);
  return KeepLoadedText(text);
}

bool DialogScale(const MessageCatalog& catalog, const char* templateName, int32_t& widthPercent,
                 int32_t& heightPercent) {
  char scale[ScaleTextSize];
  TranslateText(catalog, "", scale, sizeof scale, templateName, DialogSelector);
  if (catalog.text == nullptr || scale[0] == 0) {
    widthPercent = heightPercent = 100;
    return false;
  }
  const char* star = StrChr(scale, '*');
  widthPercent = ClampPercent(ParseDecimal(scale));
  heightPercent = star != nullptr ? ClampPercent(ParseDecimal(star + 1)) : 0;
  return !(widthPercent == 100 && heightPercent == 100);
}
