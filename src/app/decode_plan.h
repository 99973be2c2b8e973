// Which entries of an archive can be decoded ahead of the run, on other
// threads, and how they hang together. Entries that start a fresh coder
// state (every packed entry of a non-solid archive, the first of each solid
// group) begin a unit; the solid entries after one continue it. A unit is
// decoded by one decoder from its start, so its output is the run's own.
//
// The plan comes from a silent second walk over the headers, made before
// the run starts its own: whatever that walk meets, the run meets and
// reports again.
#pragma once

#include <cstdint>

#include "support/growable_array.h"
#include "support/name_pair.h"

class ArchiveReader;

// One packed entry of a unit: where to find it and how to decode it.
struct AheadEntry {
  uint64_t blockPos = 0;  // its header's position: how the run names it
  uint64_t dataPos = 0;
  uint64_t packSize = 0;
  uint64_t unpSize = 0;
  uint32_t unpVer = 0;
  int32_t unit = 0;  // index of its unit in DecodePlan::units
  bool solid = false;
};

struct DecodeUnit {
  int32_t first = 0;  // index of its first entry in DecodePlan::entries
  int32_t count = 0;
};

struct DecodePlan {
  GrowableArray<AheadEntry> entries;  // of all units, in archive order
  GrowableArray<DecodeUnit> units;
  // The largest PPM model a unit's first block asks for, in bytes: each
  // decoder may come to hold one.
  uint64_t largestModel = 0;
};

// Plans the units of the archive that `walker` has just probed (the run's
// reader, at its first block). A unit is planned only when each of its
// entries lies whole in this file, is unencrypted and of a known method.
// Nothing is planned for volumes, for encrypted headers, or when a unit's
// first block continues a PPM model from before it: that entry depends on
// what came before the unit, so no unit can be decoded apart. False when
// no unit was planned.
bool PlanDecodeAhead(const NamePair& archive, const ArchiveReader& walker, DecodePlan& plan);
