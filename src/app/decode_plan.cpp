#include "app/decode_plan.h"

#include "archive/archive_reader.h"
#include "format/block_layout.h"
#include "format/file_attributes.h"
#include "format/ppm_stream.h"

namespace {

constexpr uint64_t Megabyte = uint64_t{1} << 20;

// What the first block of a unit asks of its decoder.
enum class FirstBlock { Lz, NewPpmModel, ContinuedPpmModel };

// The first two bytes of a packed stream tell its first block: an LZ block,
// or a PPM block that creates its model (of the size in the second byte)
// or continues the one before it.
FirstBlock ReadFirstBlock(ArchiveReader& scout, uint64_t dataPos, uint64_t& modelBytes) {
  uint8_t start[2] = {};
  scout.Seek(static_cast<int64_t>(dataPos), SeekOrigin::Begin);
  if (scout.Read(start, sizeof start) < 1 || !(start[0] & PpmBlockFlag)) return FirstBlock::Lz;
  if (!(start[0] & PpmNewModelFlag)) return FirstBlock::ContinuedPpmModel;
  modelBytes = (uint64_t{start[1]} + 1) * Megabyte;
  return FirstBlock::NewPpmModel;
}

// The entries the run hands to its decoder; the others (folders, volume
// labels, stored entries, unknown methods) never touch its state.
bool GoesThroughDecoder(const EntryHeader& header) {
  if (header.hostOs <= LastWindowsHostOs && (header.fileAttr & VolumeLabelAttribute)) return false;
  return !header.IsDirectory() && header.method != StoredMethod && IsLzStreamVersion(header.unpVer);
}

// The unit being gathered: it joins the plan when the next one starts, or
// at the archive's end, and only if every entry in it can be decoded apart.
class UnitGatherer {
public:
  explicit UnitGatherer(DecodePlan& plan) : plan_(plan) {}

  void Start() {
    Close();
    open_ = true;
    decodable_ = true;
    unit_ = DecodeUnit{.first = plan_.entries.count, .count = 0};
  }
  // A solid entry with no unit open goes on from a state this walk never
  // saw: it is left to the run.
  void Add(const AheadEntry& entry, bool decodable) {
    if (!open_) return;
    decodable_ = decodable_ && decodable;
    plan_.entries.Push(entry);
    plan_.entries[plan_.entries.count - 1].unit = plan_.units.count;
    unit_.count++;
  }
  void Drop() { decodable_ = false; }
  void Close() {
    if (!open_) return;
    if (decodable_)
      plan_.units.Push(unit_);
    else
      plan_.entries.Resize(unit_.first);
    open_ = false;
  }

private:
  DecodePlan& plan_;
  DecodeUnit unit_;
  bool open_ = false;
  bool decodable_ = false;
};

}  // namespace

bool PlanDecodeAhead(const NamePair& archive, const ArchiveReader& walker, DecodePlan& plan) {
  if (walker.isVolume || walker.encryptedHeaders || walker.brokenHeader) return false;
  ArchiveReader scout;
  scout.Silence();
  if (!scout.Open(archive) || !scout.ProbeArchive(false)) return false;
  if (scout.isVolume || scout.encryptedHeaders || scout.sfxOffset != walker.sfxOffset) return false;

  UnitGatherer gatherer(plan);
  for (;;) {
    if (scout.ReadBlockHeader() == 0 || scout.brokenHeader) {
      // A header the run will report as damaged: what it says of the
      // entries around it cannot be planned on.
      if (scout.brokenHeader) gatherer.Drop();
      break;
    }
    if (scout.currentBlockType == EndArchiveType) break;
    const EntryHeader& header = scout.fileHeader;
    if (scout.currentBlockType == FileHeaderType && GoesThroughDecoder(header)) {
      const AheadEntry entry{.blockPos = scout.curBlockPos,
                             .dataPos = scout.nextBlockPos - header.fullPackSize,
                             .packSize = header.fullPackSize,
                             .unpSize = header.fullUnpSize,
                             .unpVer = header.unpVer,
                             .solid = (header.flags & SolidEntryFlag) != 0};
      const bool decodable = !(header.flags & (SplitBeforeFlag | SplitAfterFlag | EncryptedFlag));
      if (!entry.solid) {
        gatherer.Start();
        uint64_t modelBytes = 0;
        const FirstBlock first = decodable ? ReadFirstBlock(scout, entry.dataPos, modelBytes) : FirstBlock::Lz;
        if (first == FirstBlock::ContinuedPpmModel) {
          plan.entries.Clear();
          plan.units.Clear();
          return false;
        }
        if (modelBytes > plan.largestModel) plan.largestModel = modelBytes;
      }
      gatherer.Add(entry, decodable);
    }
    scout.SkipToNextBlock();
  }
  gatherer.Close();
  return plan.units.count > 0;
}
