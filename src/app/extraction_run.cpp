#include "app/extraction_run.h"

#include <new>

#include "app/decode_ahead.h"
#include "app/entry_extraction.h"
#include "crypt/key_derivation.h"
#include "fs/path_parts.h"
#include "fs/write_root.h"
#include "report/errors.h"
#include "report/hooks.h"
#include "report/messages.h"
#include "support/memory.h"
#include "support/threads.h"
#include "unpack/lz_decoder.h"

ExtractOptions::~ExtractOptions() {
  fileMasks.Reset();
  archiveNames.Reset();
  MemWipe(password, sizeof password);
  MemWipe(destPath, sizeof destPath);
  MemWipe(destPathW, sizeof destPathW);
}

ExtractionRun::ExtractionRun() {
  decoder = new (std::nothrow) LzDecoder(pipe);
  if (decoder == nullptr || !decoder->AllocateWindow()) MemoryErrorExit();
}

ExtractionRun::~ExtractionRun() {
  delete decoder;
  // The keys of this run's archives are of no use to a later one.
  WipeKeyCache();
}

void Extract(ExtractionRun& run, ExtractOptions& options) {
  // Nothing the archive names may reach outside the destination through a
  // link already inside it.
  ScopedWriteRoot root(NamePair(options.destPath, options.destPathW));
  run.messageShown = false;
  options.archiveNames.Rewind();
  while (options.archiveNames.NextCopy(run.archiveName, run.archiveNameW, NameBufferSize))
    ExtractOneArchive(run, options);
  if (run.extractedCount == 0) {
    // The report for an empty result has no text: the code alone tells it.
    if (!run.messageShown) ReportError(LoadText(MsgNothingExtracted));
    Raise(ExitCode::Warning);
  }
}

void RunExtractionWith(ExtractOptions& options) {
  ResetErrors();
  ExtractionRun run;
  Extract(run, options);
}

void RunExtraction(const char* modulePath, int32_t threads) {
  ExtractOptions options;
  options.threads = threads;
  options.command = RunCommand::Extract;
  options.fileMasks.Add("*");
  options.archiveNames.Add(modulePath);
  options.restoreSecurity = true;
  options.restoreTimes = true;
  RunExtractionWith(options);
}

void ExtractOneArchive(ExtractionRun& run, ExtractOptions& options) {
  ArchiveReader reader(options.password);
  const char16_t* wideName = WStrAbsent(run.archiveNameW) ? nullptr : run.archiveNameW;
  if (!reader.OpenOrReport(NamePair(run.archiveName, wideName))) {
    Raise(ExitCode::OpenError);
    return;
  }
  if (!reader.ProbeArchive(true)) {
    // Only a name that says "archive" makes a file that is none worth a
    // warning; anything else may simply be a program without one.
    if (HasExtension(run.archiveName, "moq")) Raise(ExitCode::Warning);
    return;
  }
  if (!reader.IsOpen()) return;  // the header password was refused

  run.volumeSize = static_cast<uint64_t>(reader.GetLength());
  run.continuesInNextVolume = false;
  run.lastExtracted = false;
  run.authenticitySeen = false;
  DecodeAhead ahead;
  const int32_t threads = options.threads > 0 ? options.threads : int32_t(ProcessorCount());
  if (threads > 1 && PlanDecodeAhead(NamePair(run.archiveName, wideName), reader, ahead.Plan()))
    ahead.Start(NamePair(run.archiveName, wideName), threads);
  run.ahead = &ahead;
  for (;;) {
    const uint32_t size = reader.ReadBlockHeader();
    if (!ExtractBlock(run, options, reader, size)) break;
  }
  run.ahead = nullptr;
}
