// What a file carries besides its data, stored as sub-blocks right behind
// its entry: its named streams ("STM") and its security descriptor ("ACL").
#pragma once

#include "pack/build_input.h"

class ArchiveWriter;

struct FileExtras {
  bool streams = false;
  bool security = false;
};

// For the entry just written from `input`. Problems are warnings: the file
// itself is in.
void AddFileExtras(ArchiveWriter& writer, const FileExtras& extras, const BuildInput& input);
