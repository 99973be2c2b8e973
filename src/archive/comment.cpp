#include "archive/comment.h"

#include "archive/archive_reader.h"
#include "archive/data_pipe.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "support/charset.h"
#include "support/memory.h"
#include "unpack/lz_decoder.h"

namespace {

// Sub-blocks of unpack versions above this are of a newer format.
constexpr uint8_t MaxSubBlockUnpVer = UnpackVersionLongPasswords;
// Bit 0 of a comment's attributes: the text is UTF-16, low byte first.
constexpr uint32_t UnicodeCommentAttr = 0x1;

bool DataFailed(const EntryHeader& header, ByteArray* data) {
  ReportError(LoadText(MsgSubBlockDataCorrupt), header.fileName);
  Raise(ExitCode::CrcError);
  if (data != nullptr) data->Clear();
  return false;
}

// UTF-16 bytes to narrow text in place; false when they do not convert.
bool NarrowUnicodeComment(ByteArray& text) {
  const int32_t units = text.count / 2;
  WideArray wide;
  wide.Resize(units + 1);
  const size_t converted = LeBytesToWide(text.items, wide.items, size_t(units));
  wide[int32_t(converted < size_t(units) ? converted : units)] = 0;
  text.Resize(4 * units + 1);
  if (!WideToNarrow(wide.items, reinterpret_cast<char*>(text.items), size_t(text.count))) return false;
  text.Resize(int32_t(StrLen(reinterpret_cast<const char*>(text.items))));
  return true;
}

}  // namespace

bool ReadComment(ArchiveReader& reader, ByteArray& text) {
  if (!reader.hasComment) return false;
  // The text of an old-style comment block is never taken; only the
  // "CMT" sub-block carries the installer script.
  if (reader.mainHeader.flags & OldCommentFlag) return false;
  SavedPosition saved;
  saved.Save(reader);
  reader.Seek(int64_t(reader.sfxOffset) + MarkerSize + reader.mainHeader.headSize, SeekOrigin::Begin);
  const bool found = reader.FindSubBlockByName("CMT") != 0 && UnpackCommentBlock(reader, text) != 0;
  saved.Restore();
  return found;
}

int32_t UnpackCommentBlock(ArchiveReader& reader, ByteArray& text) {
  const bool unicode = (reader.subHeader.fileAttr & UnicodeCommentAttr) != 0;
  if (!UnpackSubBlockData(reader, &text, nullptr)) return 0;
  if (unicode && !NarrowUnicodeComment(text)) {
    text.Clear();
    return 0;
  }
  return text.count;
}

bool UnpackSubBlockData(ArchiveReader& reader, ByteArray* data, FileHandle* output) {
  const EntryHeader& header = reader.subHeader;
  if (reader.lastHeaderCrc != header.headCrc) {
    ReportError(LoadText(MsgSubBlockHeaderCorrupt));
    Raise(ExitCode::CrcError);
    return false;
  }
  if (header.method < StoredMethod || header.method > BestMethod || header.unpVer > MaxSubBlockUnpVer) {
    ReportError(LoadText(MsgSubBlockUnknownMethod));
    return false;
  }
  if (header.packSize == 0 && !(header.flags & SplitAfterFlag)) return true;

  const uint32_t unpSize = header.unpSize;
  const bool toMemory = output == nullptr;
  if (toMemory && (data == nullptr || unpSize > MaxSubBlockMemorySize)) return DataFailed(header, data);
  if ((header.flags & EncryptedFlag) && reader.Password()[0] == 0) return false;

  PipeEntry entry;
  entry.header = &header;
  entry.password = reader.Password();
  entry.output = output;
  if (toMemory) {
    data->Resize(int32_t(unpSize));
    entry.memory = data->items;
    entry.memorySize = unpSize;
  }
  entry.showProgress = false;
  DataPipe pipe;
  pipe.BeginEntry(reader, entry);

  if (header.method == StoredMethod) {
    pipe.CopyStored(unpSize);
  } else {
    // Stored data needs no window; packed data gets a decoder of its own,
    // never solid with anything else.
    LzDecoder* decoder = NewObject<LzDecoder>(pipe);
    if (decoder == nullptr || !decoder->AllocateWindow()) MemoryErrorExit();
    decoder->targetSize = unpSize;
    decoder->DecodeEntry(header.unpVer, false);
    DeleteObject(decoder);
  }
  // Fewer bytes than declared would leave memory that no CRC covered.
  const PipeResult& result = pipe.Result();
  if (~result.unpackedCrc != header.fileCrc || result.unpackedTotal != unpSize) return DataFailed(header, data);
  return true;
}
