/*
 * Turns the names given into a flat list of BuildInput items, walking folders recursively, and
 * sums the size of the files' data. Walker holds the exclude masks (with separators turned to
 * backslashes) and the archive's own full path. AddArgument normalizes each name and hands folders
 * to AddFolderContents, which scans, sorts the children by narrow leaf name and recurses, putting
 * each folder's item before its contents. Files go through AddFile, which drops the archive itself
 * and adds to the total. A name that is not found, or a folder scan error, raises a warning exit
 * code without stopping the walk.
 */
#include "pack/build_input.h"

#include <algorithm>

#include "format/file_attributes.h"
#include "fs/file_handle.h"
#include "fs/folder_scan.h"
#include "fs/name_masks.h"
#include "fs/name_rules.h"
#include "fs/path_parts.h"
#include "report/errors.h"
#include "support/charset.h"
#include "support/strings.h"
#include "support/widen.h"

namespace {

// The attributes worth keeping: read-only, hidden, system, directory,
// archive. A file with none of them gets "archive", as a new file would.
uint32_t StoredAttributes(uint32_t found, bool isDirectory) {
  const uint32_t kept =
      ReadOnlyAttribute | HiddenAttribute | SystemAttribute | DirectoryAttribute | ArchiveAttribute;
  uint32_t attributes = found & kept;
  if (isDirectory) return attributes | DirectoryAttribute;
  // A directory keeps only its own kept bits plus DirectoryAttribute and never gets
  // ArchiveAttribute added.
  return attributes != 0 ? attributes : ArchiveAttribute;
}

BuildInput MakeBuildInput(const FoundEntry& found, const std::string& diskPath, const std::u16string& diskPathW,
                          const std::string& name, const std::u16string& nameW) {
  BuildInput item;
  item.diskPath = diskPath;
  item.diskPathW = diskPathW;
  item.name = name;
  // The wide name is kept only when the narrow name has non-ASCII bytes, so plain names carry one
  // form only.
  item.nameW = IsPlainAscii(name.c_str()) ? std::u16string() : nameW;
  item.isDirectory = found.isDirectory;
  // Folders carry size 0 whatever the scan reports.
  item.size = found.isDirectory ? 0 : found.size;
  item.attributes = StoredAttributes(found.attributes, found.isDirectory);
  item.mtime = found.mtime;
  item.ctime = found.ctime;
  item.atime = found.atime;
  return item;
}

class Walker {
public:
  // `excludes`: masks matched against archive names, with the separators
  // of stored names.
  Walker(const std::string& archiveFullPath, const std::vector<std::string>& excludes)
      : archiveFullPath_(archiveFullPath) {
    for (const std::string& mask : excludes) {
      char converted[NameBufferSize];
      StrCopyZ(converted, mask.c_str(), sizeof converted);
      // Masks get the same backslash separators as the names built below; otherwise "dir/x" would
      // never match "dir\x".
      ToBackslashes(converted, nullptr, 0);
      excludes_.push_back(converted);
    }
  }

  // A name given by the caller: stored as given, without a drive, leading
  // separators or ".." components.
  void AddArgument(const std::string& argument) {
    FoundEntry found;
    if (!FindSingle(argument.c_str(), found)) {
      ReportOpenError(argument.c_str());
      Raise(ExitCode::Warning);
      return;
    }
    char safe[NameBufferSize];
    StrCopyZ(safe, argument.c_str(), sizeof safe);
    ToBackslashes(safe, nullptr, 0);
    // Strips the drive, leading separators and ".." in place. After it, trailing separators are
    // trimmed, so "dir/" becomes "dir".
    SafeRelativePath(safe, safe);
    // Trailing separators ("dir/") name the folder itself.
    size_t length = StrLen(safe);
    while (length > 0 && safe[length - 1] == '\\') safe[--length] = 0;
    const std::string name = safe;
    // An excluded argument is dropped whole, folder contents included.
    if (Excluded(name)) return;
    const std::u16string nameW = Widen(name);
    if (found.isDirectory) {
      // "." or "/" contribute their contents only.
      if (!name.empty() && name != ".") inputs.items.push_back(MakeBuildInput(found, argument, {}, name, nameW));
      // For "." the contents get an empty prefix, so its children are stored under their leaf
      // names alone.
      AddFolderContents(argument, std::u16string(), name == "." ? std::string() : name, nameW);
    } else {
      AddFile(MakeBuildInput(found, argument, {}, name.empty() ? argument : name, nameW));
    }
  }

  BuildInputs inputs;

private:
  void AddFile(BuildInput item) {
    char full[NameBufferSize];
    FullPathName(item.diskPath.c_str(), full);
    // Compares full paths as strings. Only files pass through here, so only a file can match the
    // archive, and only files add to totalSize.
    if (full == archiveFullPath_) return;  // never the archive into itself
    inputs.totalSize += item.size;
    inputs.items.push_back(std::move(item));
  }

  void AddFolderContents(const std::string& path, const std::u16string& pathW,
                         const std::string& name, const std::u16string& nameW) {
    struct Child {
      std::string path, leaf;
      std::u16string pathW, leafW;
      FoundEntry* found;
    };
    DirectoryScan scan;
    // A wide mask is set only when the folder's wide path is known; otherwise the scan gets the
    // narrow mask alone.
    std::u16string maskW = pathW.empty() ? std::u16string() : pathW + u"\\*";
    scan.SetMask(NamePair((path + "\\*").c_str(), maskW.empty() ? nullptr : maskW.c_str()));
    std::vector<FoundEntry> entries;
    FoundEntry record;
    while (scan.Next(record)) entries.push_back(record);
    // After the loop, the last record carries the scan's error state. The entries found before the
    // error are still added.
    if (record.error) {
      ReportOpenError(path.c_str());
      Raise(ExitCode::Warning);
    }
    std::vector<Child> children;
    for (FoundEntry& entry : entries) {
      Child child;
      child.path = entry.narrowPath;
      child.pathW = entry.widePath;
      child.leaf = NamePart(entry.narrowPath);
      child.leafW = WStrAbsent(entry.widePath) ? Widen(child.leaf) : std::u16string(NamePartW(entry.widePath));
      // Points into `entries`, which must not grow after this loop, or the pointers would dangle.
      child.found = &entry;
      children.push_back(std::move(child));
    }
    // Sorts by the narrow leaf's bytes, so the order does not depend on how the folder lists its
    // entries.
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.leaf < b.leaf; });
    for (const Child& child : children) {
      const std::string childName = name.empty() ? child.leaf : name + "\\" + child.leaf;
      // A folder left out takes everything in it along.
      if (Excluded(childName)) continue;
      const std::u16string childNameW = nameW.empty() ? child.leafW : nameW + u"\\" + child.leafW;
      BuildInput item = MakeBuildInput(*child.found, child.path, child.pathW, childName, childNameW);
      if (child.found->isDirectory) {
        // The folder's item goes in before the recursive call, so it always precedes its contents.
        inputs.items.push_back(item);
        AddFolderContents(child.path, child.pathW, childName, childNameW);
      } else {
        AddFile(std::move(item));
      }
    }
  }

  bool Excluded(const std::string& name) const {
    for (const std::string& mask : excludes_)
      if (MatchName(mask.c_str(), name.c_str())) return true;
    return false;
  }

  std::string archiveFullPath_;
  std::vector<std::string> excludes_;
};

}  // namespace

BuildInputs CollectBuildInputs(const std::vector<std::string>& names, const std::string& archiveFullPath,
                               const std::vector<std::string>& excludes) {
  Walker walker(archiveFullPath, excludes);
  // Arguments are walked in the order given, and each one's items follow the previous one's.
  for (const std::string& name : names) walker.AddArgument(name);
  return walker.inputs;
}
