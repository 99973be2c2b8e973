// Message catalogs from arbitrary bytes: the search through the module
// that stops at the archive signature, the escapes and line ends of the
// decoder, lookups with cut output buffers and the dialog scale entry. A
// catalog comes with the installer module, which anybody may have edited.
//
// The input: an option byte (bit 0 puts the catalog marker in front, so
// that most inputs are catalogs; bits 1 to 7 are the size of the lookup's
// output buffer, at least 1), the looked-up text up to a zero byte, then
// the module. Keys are CRC-32 values the fuzzer cannot guess, so every
// "########" in the module becomes the key of the looked-up text and every
// "$$$$$$$$" the key of the scale entry of dialog "DLG".
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "sfx/message_catalog.h"
#include "support/strings.h"

namespace {

constexpr uint8_t AddMarker = 1;
const char* const ScaleDialog = "DLG";

void ReplaceAll(std::string& text, const std::string& placeholder, const char* key) {
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + 8))
    text.replace(at, placeholder.size(), key);
}

void Lookup(const MessageCatalog& catalog, const char* text, size_t outSize) {
  // Exactly as large as asked for, so that a write past it is caught.
  std::vector<char> out(outSize);
  TranslateText(catalog, text, out.data(), outSize, nullptr, StringTableSelector);
  if (memchr(out.data(), 0, outSize) == nullptr) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const char* rest = reinterpret_cast<const char*>(data + 1);
  const size_t restSize = size - 1;
  const char* zero = static_cast<const char*>(memchr(rest, 0, restSize));
  if (zero == nullptr) return 0;
  const std::string text(rest, zero);
  std::string module((options & AddMarker) != 0 ? std::string("**") + "*messages***\n" : "");
  module.append(zero + 1, rest + restSize);
  char key[9];
  CatalogKey(StringTableSelector, nullptr, text.c_str(), key);
  ReplaceAll(module, "########", key);
  CatalogKey(DialogSelector, ScaleDialog, "", key);
  ReplaceAll(module, "$$$$$$$$", key);

  // The catalog is read from the module file: one scratch file per process.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("message_catalog_fuzz_" + std::to_string(getpid()) + ".exe")).string();
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(module.data(), 1, module.size(), file);
  fclose(file);

  MessageCatalog catalog;
  LoadMessageCatalog(catalog, path.c_str());
  const size_t outSize = (options >> 1) + 1u;
  Lookup(catalog, text.c_str(), outSize);
  // In place, as the dialog texts are translated.
  std::vector<char> inPlace(text.c_str(), text.c_str() + text.size() + 1);
  inPlace.resize(inPlace.size() < outSize ? outSize : inPlace.size());
  TranslateText(catalog, inPlace.data(), inPlace.data(), inPlace.size(), nullptr, StringTableSelector);
  if (memchr(inPlace.data(), 0, inPlace.size()) == nullptr) __builtin_trap();

  int32_t width = 0, height = 0;
  DialogScale(catalog, ScaleDialog, width, height);
  if (width < 0 || width > MaxScalePercent || height < 0 || height > MaxScalePercent) __builtin_trap();
  DetectLayout(catalog, false);
  FreeMessageCatalog(catalog);
  return 0;
}
