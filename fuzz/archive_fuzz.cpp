// Whole archives from arbitrary bytes through the real extraction run in
// test mode: the probe, every block, entry names made safe and matched,
// stored data and the LZ decoder with its filters, CRC and size checks, with
// nothing written. Headers, sizes and positions are all hostile here; the
// run must end, and nothing may read or write outside its buffers. A fatal
// exit (which ends the process) shows up as a finding.
//
// The run has a password from the start. Without one, an archive with
// encrypted headers asks for it, and the refused prompt ends the process
// the way the user's cancel does: every such input stopped the fuzzer
// without a finding to keep, and the decryption went unfuzzed.
//
// Inputs of odd length run on one thread, the others with two workers
// decoding ahead, so that the plan of units and the workers meet hostile
// headers too.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/extraction_run.h"
#include "support/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader works on files: one scratch file per fuzzing process.
  static const std::string path = "/tmp/archive_fuzz_" + std::to_string(getpid()) + ".moq";
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  ExtractOptions options;
  options.command = RunCommand::Test;
  options.fileMasks.Add("*");
  options.archiveNames.Add(path.c_str());
  StrCopyZ(options.password, "fuzz", sizeof options.password);
  options.threads = size % 2 == 1 ? 1 : 2;
  RunExtractionWith(options);
  return 0;
}
