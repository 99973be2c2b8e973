// Moving an archive reader on to the next volume of a multi-volume set.
#pragma once

struct EntryHeader;
class ArchiveReader;

// What the walk that reaches the end of a volume does. Only an extraction
// names each volume it goes on with; the line of the other walks (a test,
// a listing, the data of a sub-block) has no text, and is not shown.
enum class VolumeWalk { Extraction, Test };

struct NextVolume {
  // The reader is in the next volume; false: no next volume could be had,
  // and the reader stays where it was.
  bool opened = false;
  // When the reader was on an entry part that goes on: the header of its
  // continuation in the new volume (the reader's record of that block),
  // with the reader at its data; null when the new volume does not go on
  // with the entry. Always null when the reader was on any other block:
  // the reader is then right after the new volume's first block header.
  const EntryHeader* continuation = nullptr;
};

NextVolume OpenNextVolume(ArchiveReader& reader, VolumeWalk walk);
