// The folder an extraction writes below. An archive names its files
// relative to it, and a link already inside it (a symbolic link, a
// junction) could otherwise carry a write anywhere. So while a root is
// set, every name below it that the folder and file routines create,
// change, test, move or delete is reached without following a link on the
// way, and a link in the last place is taken as itself: deleted or
// replaced, never written through. The root itself may be a link: the user
// chose it. Names outside the root (a new name the user typed, say) are
// used as they are.
#pragma once

#include "support/name_pair.h"

// `root` as given to the run, ending in a separator or empty for the
// current folder. Replaces the previous root.
void SetWriteRoot(const NamePair& root);
void ClearWriteRoot();
// False while no root is set.
bool HasWriteRoot();
// The root's names; the narrow one is empty for the current folder.
NamePair WriteRoot();

// The folder routines may keep the folders they verified open for later
// names below the same root; this closes them. Setting or clearing the root
// does it too.
void ForgetVerifiedFolders();

// True the first time `name` is passed while this root is set; false while
// no root is set, and for names beyond the few thousand it keeps. For work
// a run does once per folder it writes to.
bool FirstTimeBelowRoot(const char* name);

// Sets the root for its own lifetime: one extraction run.
class ScopedWriteRoot {
public:
  explicit ScopedWriteRoot(const NamePair& root) { SetWriteRoot(root); }
  ~ScopedWriteRoot() { ClearWriteRoot(); }
  ScopedWriteRoot(const ScopedWriteRoot&) = delete;
  ScopedWriteRoot& operator=(const ScopedWriteRoot&) = delete;
};
