/*
 * Writes an archive into the temporary folder or takes a file path, fills ExtractOptions from the
 * fixture's public fields, runs Extract and returns the error code the run left. destPath ends in
 * a separator, so an entry name can be appended to it.
 */
#include "testlib/extraction_fixture.h"

#include "support/strings.h"

namespace {

std::string DestinationOf(const TempDir& dir) {
  dir.MakeFolder("out");
  const std::string out = dir.Path("out");
  // The separator follows the path's own style: any '/' in it gives '/', otherwise a backslash.
  return out + (out.find('/') != std::string::npos ? "/" : "\\");
}

}  // namespace

ExtractionFixture::ExtractionFixture() : destPath(DestinationOf(dir)) {}

ExtractionFixture::ExtractionFixture(const std::string& fixedName)
    : dir(fixedName), destPath(DestinationOf(dir)) {}

ExitCode ExtractionFixture::Extract(ArchiveFixture& fixture) {
  const std::vector<uint8_t>& bytes = fixture.Bytes();
  dir.Write("archive.moq", std::string(bytes.begin(), bytes.end()));
  return ExtractFile(dir.Path("archive.moq"));
}

ExitCode ExtractionFixture::ExtractFile(const std::string& archive) {
  // Clears errors left by an earlier run, which would otherwise show in the returned code.
  ResetErrors();
  ExtractOptions options;
  options.command = command;
  options.restoreSecurity = restoreSecurity;
  for (const std::string& mask : masks) options.fileMasks.Add(mask.c_str());
  options.archiveNames.Add(archive.c_str());
  StrCopyZ(options.destPath, destPath.c_str(), sizeof options.destPath);
  options.restoreTimes = true;
  options.threads = threads;
  ExtractionRun run;
  ::Extract(run, options);
  extractedCount = run.extractedCount;
  return Errors().code;
}
