// The per-block step of an extraction run: what the block just read means
// for the run (an entry to extract, an entry to decode without writing so a
// solid archive stays in step, something to skip, a switch to the next
// volume, or the end), doing it, and leaving the archive positioned for the
// next ReadBlockHeader.
#pragma once

#include <cstdint>

class ArchiveReader;
class ExtractionRun;
struct ExtractOptions;

// `size` is the result of the ReadBlockHeader call just made. True to go on
// with the next block, false to stop processing this archive (its end, a
// cancel, a missing volume, or nothing more that can be extracted from it).
bool ExtractBlock(ExtractionRun& run, ExtractOptions& options, ArchiveReader& reader, uint32_t size);

// Whether `name` (narrow, as it will be used below the destination) is
// selected by one of the run's masks; `exact` tells that the mask named it
// exactly.
bool IsEntrySelected(ExtractOptions& options, const char* name, bool& exact);
