#include "pack/entry_adder.h"

#include <cstring>

#include "pack/lz_encoder.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "support/charset.h"
#include "support/crc32.h"

namespace {

// Reads of input files and writes of stored data go in pieces of this size.
const uint32_t ChunkSize = 1 << 20;

EntryInfo MakeEntryInfo(const BuildInput& item) {
  EntryInfo info;
  std::vector<char> oem(item.name.size() * 2 + 2);
  AnsiToOem(item.name.c_str(), oem.data(), oem.size());
  info.name = oem.data();
  if (!item.nameW.empty()) {
    info.nameW = item.nameW;
    info.nameForm = NameForm::Utf8;
  }
  info.attributes = item.attributes;
  info.mtime = item.mtime;
  info.ctime = item.ctime;
  info.atime = item.atime;
  return info;
}

}  // namespace

// The bar moves with the bytes the coders hand back, not only when an
// entry is done: a large entry takes seconds to pack.
EntryAdder::EntryAdder(ArchiveWriter& writer, BuildProgress& progress, uint64_t totalSize, int method,
                       const CoderSettings& coder, uint64_t solidGroupSize)
    : writer_(writer), progress_(progress), totalSize_(totalSize), method_(method),
      solidGroupSize_(solidGroupSize), buffer_(ChunkSize) {
  if (method_ > 0) {
    encoder_ = std::make_unique<EntryCoder>(coder);
    encoder_->SetProgress(this);
  }
}

void EntryAdder::Add(const BuildInput& item) {
  const EntryInfo info = MakeEntryInfo(item);
  if (item.isDirectory) {
    if (writer_.AddDirectory(info))
      AddFileExtras(writer_, extras, item);
    else
      Unusable(item);
    return;
  }
  FileHandle input;
  if (!input.OpenOrReport(item.Disk())) {
    Raise(ExitCode::Warning);
    return;
  }
  changed_ = false;
  // Empty files have nothing to pack; files beyond the encoder's limit
  // are stored.
  const bool written = encoder_ && item.size > 0 && item.size < LzEncoder::MaxEntrySize
                           ? AddPacked(item, info, input)
                           : AddStored(item, info, input);
  if (written) AddFileExtras(writer_, extras, item);
  if (changed_) {
    LogError("%s changed while it was read", item.diskPath.c_str());
    Raise(ExitCode::Warning);
  }
  progress_.ShowWork(totalSize_, done_, item.name);
}

// Reads `size` bytes; a file that shrank since it was looked at keeps the
// size its header announces, padded with zeros, and the run says so.
void EntryAdder::ReadExactly(FileHandle& input, uint8_t* dest, uint32_t size) {
  while (size > 0) {
    const int32_t got = changed_ ? 0 : input.Read(dest, size);
    if (got <= 0) {
      changed_ = true;
      std::memset(dest, 0, size);
      return;
    }
    dest += got;
    size -= static_cast<uint32_t>(got);
  }
}

void EntryAdder::Advance(uint64_t bytes, const BuildInput& item) {
  done_ += bytes;
  progress_.ShowWork(totalSize_, done_, item.name);
  // A cancel (Ctrl+C) ends the program here; the half-written archive,
  // created and not finished, is deleted on the way out.
  if (Interaction().cancelState != CancelState::Running) FatalExit(ExitCode::UserBreak);
}

// Inside the coder only the bar moves: a cancel waits for the entry's
// end, where no worker thread is left running.
void EntryAdder::BytesPacked(uint64_t bytes) {
  packedOfEntry_ += bytes;
  done_ += bytes;
  progress_.ShowWork(totalSize_, done_, coding_->name);
}

// Codes the entry's bytes into `packed`. The bar follows the coder
// meanwhile; Advance then counts the entry whole, as for stored data.
bool EntryAdder::Encode(const BuildInput& item, const uint8_t* data, size_t size, bool solid, VectorSink& packed) {
  coding_ = &item;
  packedOfEntry_ = 0;
  const bool encoded = encoder_->EncodeEntry(data, size, solid, packed);
  done_ -= packedOfEntry_;
  return encoded;
}

// False when the entry did not go in.
bool EntryAdder::AddStored(const BuildInput& item, const EntryInfo& info, FileHandle& input) {
  if (!writer_.BeginFile(info, PackMethod{}, item.size)) {
    Unusable(item);
    return false;
  }
  for (uint64_t left = item.size; left > 0;) {
    const uint32_t n = left < ChunkSize ? static_cast<uint32_t>(left) : ChunkSize;
    ReadExactly(input, buffer_.data(), n);
    writer_.WritePacked(buffer_.data(), n);
    left -= n;
    Advance(n, item);
  }
  // The CRC the writer keeps of the packed bytes is the file's own.
  return writer_.EndFile(writer_.PackedCrc());
}

bool EntryAdder::AddPacked(const BuildInput& item, const EntryInfo& info, FileHandle& input) {
  const size_t size = static_cast<size_t>(item.size);
  std::vector<uint8_t> data(size);
  for (size_t at = 0; at < size; at += ChunkSize)
    ReadExactly(input, data.data() + at, static_cast<uint32_t>(size - at < ChunkSize ? size - at : ChunkSize));
  const uint32_t crc = Crc32Of(data.data(), static_cast<uint32_t>(size));
  PackMethod packing;
  packing.method = static_cast<uint8_t>(StoredMethod + method_);
  packing.solid = groupBytes_ > 0 && groupBytes_ < solidGroupSize_;

  if (solidGroupSize_ > 0) {
    // Every entry the encoder sees must reach the archive, or the
    // decoder's state would fall out of step with it: the header goes
    // first, so that an entry the writer refuses is never encoded.
    if (!writer_.BeginFile(info, packing, item.size)) {
      Unusable(item);
      return false;
    }
    VectorSink packed;
    Encode(item, data.data(), size, packing.solid, packed);
    const uint64_t weight = encoder_->LastCoding() == EntryCoding::Ppm ? PpmGroupWeight : 1;
    groupBytes_ = (packing.solid ? groupBytes_ : 0) + item.size * weight;
    writer_.WritePacked(packed.bytes.data(), packed.bytes.size());
    const bool ended = writer_.EndFile(crc);
    Advance(item.size, item);
    return ended;
  }
  VectorSink packed;
  const bool encoded = Encode(item, data.data(), size, false, packed);
  // Data that does not pack (already compressed, random) is stored.
  const bool store = !encoded || packed.bytes.size() >= size;
  if (store) packing = PackMethod{};
  if (!writer_.BeginFile(info, packing, item.size)) {
    Unusable(item);
    return false;
  }
  if (store)
    writer_.WritePacked(data.data(), size);
  else
    writer_.WritePacked(packed.bytes.data(), packed.bytes.size());
  const bool ended = writer_.EndFile(crc);
  Advance(item.size, item);
  return ended;
}

void EntryAdder::Unusable(const BuildInput& item) {
  // A writer that failed refuses everything from now on; the caller
  // reports that once and stops.
  if (writer_.Failed()) return;
  LogError("%s cannot be stored (name too long?)", item.diskPath.c_str());
  Raise(ExitCode::Warning);
}
