// The message catalog: a translation attached to the installer module as a
// text block between the stub's code and the archive. Every string-table
// text, dialog title and control text is looked up by a key (the CRC-32 of
// a selector, a context and the English text) and replaced by its
// translation when the catalog holds one. Without a catalog, the usual
// case, every text stays English.
//
// The block starts with three "*", "messages" and three "*"; each further
// line is an entry: eight lower-case hex digits, "=", and the text in
// quotes, with the escapes \n, \r, \t, \" and \\.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/block_records.h"

struct MessageCatalog {
  // The decoded text, entries separated by form feeds; null without a
  // catalog. Owned (MemAlloc).
  char* text = nullptr;
  int32_t size = 0;
  // Dialogs are laid out right to left.
  bool rtl = false;
};

// The process-wide catalog.
MessageCatalog& Catalog();

// Selectors of the key.
constexpr char StringTableSelector = 's';
constexpr char DialogSelector = '$';

// Looks for a catalog in the file at `path` (the module), stopping at the
// archive signature: a block after the archive is not a catalog. Failures
// leave the catalog empty and report nothing.
void LoadMessageCatalog(MessageCatalog& catalog, const char* path);
// Frees the text.
void FreeMessageCatalog(MessageCatalog& catalog);

// `rtl` when the module has a dialog resource named "RTL"
// (`hasRtlResource`), or when the translation of "LTR" in the context
// "LTR" is exactly "RTL".
void DetectLayout(MessageCatalog& catalog, bool hasRtlResource);

// The key of a text, as "%08x" writes it (9 bytes with the terminator).
void CatalogKey(char selector, const char* context, const char* text, char key[9]);

// Writes the translation of `text` in `context` (null for none) into `out`
// (`outSize` bytes, cut to fit), or `text` itself when there is none. `out`
// may be `text`.
void TranslateText(const MessageCatalog& catalog, const char* text, char* out, size_t outSize,
                   const char* context, char selector);

// The string-table text `id` translated through the process-wide catalog,
// in one of eight rotating buffers (see KeepLoadedText): what the
// installer's hooks answer to LoadText.
const char* LoadCatalogText(uint32_t id);

// A dialog's scale entry (the translation of "" in its context): width and
// height percentages, 100 and 100 without an entry, each kept within 0 to
// MaxScalePercent so that no later product overflows. False when both
// are 100, i.e. nothing is to be scaled.
constexpr int32_t MaxScalePercent = 1000;
bool DialogScale(const MessageCatalog& catalog, const char* templateName, int32_t& widthPercent,
                 int32_t& heightPercent);
