// One extraction run: the settings it was started with (ExtractOptions) and
// its state (ExtractionRun, which owns the data pipe for the entries).
// The run opens each archive, walks its blocks and hands each one to
// ExtractBlock (entry_extraction.h); the result is the exit code in
// Errors() and the counters below.
#pragma once

#include <cstdint>

#include "archive/archive_reader.h"
#include "archive/data_pipe.h"
#include "support/name_list.h"
#include "support/name_pair.h"
#include "support/strings.h"

class DecodeAhead;
class LzDecoder;

// What a run does. The installer always extracts; moq can also test.
enum class RunCommand {
  Extract,  // extract with full paths
  Test,     // decode and check every selected entry, write nothing
};

struct ExtractOptions {
  RunCommand command = RunCommand::Extract;
  NameList fileMasks;     // entries to extract
  NameList archiveNames;  // archives to process
  // The run's one password buffer: given by the caller, or filled by the
  // first password prompt (for the headers or an entry) and kept for every
  // archive and entry after it.
  char password[PasswordBufferSize] = {};
  // Destination prefix, empty for the current folder; when not empty it ends
  // in a separator, as entry names are appended to it.
  char destPath[NameBufferSize] = {};
  char16_t destPathW[NameBufferSize] = {};
  bool restoreSecurity = false;
  // The archive's modification, creation and last-access times are set on
  // what is extracted (those it has).
  bool restoreTimes = false;
  // Threads that decode: the run's own and, from two on, workers that
  // decode the entries that start afresh ahead of it. 0: one per core.
  int32_t threads = 0;

  ExtractOptions() = default;
  ExtractOptions(const ExtractOptions&) = delete;
  ExtractOptions& operator=(const ExtractOptions&) = delete;
  // Frees the lists and wipes the password and names.
  ~ExtractOptions();
};

class ExtractionRun {
public:
  // Creates the decoder that lives for the whole run, so that the entries
  // of a solid archive continue its window and tables. Running out of memory
  // for it is the fatal memory error, as for every other allocation.
  ExtractionRun();
  ExtractionRun(const ExtractionRun&) = delete;
  ExtractionRun& operator=(const ExtractionRun&) = delete;
  ~ExtractionRun();

  // The entries' data goes through the pipe into the decoder.
  DataPipe pipe;
  LzDecoder* decoder = nullptr;
  // The workers decoding the current archive ahead of the run, if any.
  DecodeAhead* ahead = nullptr;
  char archiveName[NameBufferSize] = {};
  char16_t archiveNameW[NameBufferSize] = {};
  uint32_t extractedCount = 0;   // files and folders, over the whole run
  // The previous file entry was written completely: sub-blocks that follow
  // it belong to it.
  bool lastExtracted = false;
  char destName[NameBufferSize] = {};
  char16_t destNameW[NameBufferSize] = {};
  NamePair DestNames() const { return NamePair(destName, destNameW); }
  bool messageShown = false;      // an empty result is already explained
  bool authenticitySeen = false;  // an authenticity block in the current volume
  // The last entry met goes on in the next volume (as its header, or the
  // pipe after its data, says).
  bool continuesInNextVolume = false;
  // The data of the last entry ended in a volume that could not be had.
  bool volumeSwitchFailed = false;
  // The size of the volume the progress is measured in: the archive's at
  // its start, then that of the volume the pipe last moved to.
  uint64_t volumeSize = 0;
};

// The installer's run: every entry of the archive in `modulePath` into the
// current folder, with times and security restored, decoded by `threads`
// threads (ExtractOptions::threads).
void RunExtraction(const char* modulePath, int32_t threads);

// A run with settings made by the caller (moq). Resets the error state
// first; the result is Errors().code.
void RunExtractionWith(ExtractOptions& options);

// Every archive of the options, then the warning for an empty result.
void Extract(ExtractionRun& run, ExtractOptions& options);

// Processes one archive: run.archiveName / archiveNameW.
void ExtractOneArchive(ExtractionRun& run, ExtractOptions& options);
