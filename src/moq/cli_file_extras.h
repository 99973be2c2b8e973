// moq a -os and -ow: what a file carries besides its data, stored as
// sub-blocks right behind its entry: its named streams ("STM") and its
// security descriptor ("ACL").
#pragma once

#include <string>

class ArchiveWriter;

struct FileExtras {
  bool streams = false;
  bool security = false;
};

// For the entry just written from `diskPath` (`diskPathW` empty when the
// narrow path says it all). Problems are warnings: the file itself is in.
void AddFileExtras(ArchiveWriter& writer, const FileExtras& extras, const std::string& diskPath,
                   const std::u16string& diskPathW);
