/*
 * Tracks the volume being written and when it is full. Configure must come first; it fails when a
 * volume size is set but there is no source of further volumes. Both fit checks measure against
 * the volume size less the room kept for the end block.
 */
#include "pack/volume_splitter.h"

#include "pack/archive_sink.h"

bool VolumeSplitter::Configure(uint64_t volumeSize, uint64_t endBlockSize) {
  volumeSize_ = volumeSize;
  endBlockSize_ = endBlockSize;
  return volumeSize == 0 || more_ != nullptr;
}

void VolumeSplitter::MarkBlocksStart() {
  blocksStart_ = sink_->Size();
}

bool VolumeSplitter::HeadersFit(uint64_t size, bool needsData) const {
  if (volumeSize_ == 0 || sink_->Size() == blocksStart_) return true;
  return sink_->Size() + size + (needsData ? 1 : 0) + endBlockSize_ <= volumeSize_;
}

uint64_t VolumeSplitter::DataRoom(bool partEmpty) const {
  const uint64_t used = sink_->Size() + endBlockSize_;
  const uint64_t room = used < volumeSize_ ? volumeSize_ - used : 0;
  // Example: volume 100, end block 10, 95 bytes written: room 0, but 1 for an empty part.
  return room == 0 && partEmpty ? 1 : room;
}

bool VolumeSplitter::Advance() {
  ArchiveSink* next = more_->NextVolume();
  if (next == nullptr) return false;
  sink_ = next;
  ++count_;
  return true;
}
