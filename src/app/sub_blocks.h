// The sub-blocks that follow an extracted file and belong to it: "ACL", its
// security descriptor, and "STM", one of its named streams. Anything else
// is passed over. The file's own times and attributes are as before once a
// stream has been written.
#pragma once

#include "support/name_pair.h"

class ArchiveReader;
struct ExtractOptions;

// The current sub-block (`reader.subHeader`, the file at the start of its
// data) for the file `file`. The descriptor is applied only with
// `options.restoreSecurity`.
void ApplySubBlock(const ExtractOptions& options, ArchiveReader& reader, const NamePair& file);

// Sets owner, group, access list and, where the audit privilege is held,
// audit list. A descriptor that cannot be set raises the warning code and
// reports nothing visible; extraction goes on.
void ApplySecurity(ArchiveReader& reader, const NamePair& file);

// Writes the named stream. A name without its leading ':', or with nothing
// left once made safe, or too long for the file's name, raises the CRC
// error code and creates nothing.
void ExtractStream(ArchiveReader& reader, const NamePair& file);
