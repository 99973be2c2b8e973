// Whole archives from arbitrary bytes: find the archive, walk every block,
// and send every entry's data through the pipe in test mode. Headers, sizes
// and positions are all hostile here; the walk must end, and nothing may
// read or write outside its buffers.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "archive/archive_reader.h"
#include "archive/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader works on files: one scratch file per fuzzing process.
  static const std::string path = "/tmp/archive_fuzz_" + std::to_string(getpid()) + ".moq";
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  ArchiveReader reader;
  if (!reader.Open(path.c_str(), nullptr) || !reader.ProbeArchive(true)) return 0;
  // Every successful block moves the position forward, so the walk ends by
  // itself; the bound only keeps a slow input from looking like a hang.
  for (int blocks = 0; blocks < 100000 && reader.ReadBlockHeader() != 0; blocks++) {
    if (reader.currentBlockType == FileHeaderType || reader.currentBlockType == SubBlockType) {
      const EntryHeader& header =
          reader.currentBlockType == FileHeaderType ? reader.fileHeader : reader.subHeader;
      DataPipe& pipe = reader.subPipe;
      pipe.Reset();
      pipe.SetSource(&reader, nullptr);
      pipe.testMode = true;
      pipe.showProgress = false;
      pipe.headerOverride = &header;
      pipe.packedLeft = int64_t(header.fullPackSize);
      pipe.CopyStored(header.fullUnpSize);
    }
    reader.SkipToNextBlock();
  }
  return 0;
}
