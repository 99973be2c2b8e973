// Security descriptors of files (owner, group, access and audit lists). On
// Windows of the NT family they are read and set as self-relative
// descriptors; elsewhere files have none that would mean the same, and the
// descriptors are ignored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/growable_array.h"
#include "support/name_pair.h"

// Whether descriptors can be set here at all.
bool FileSecurityApplies();

// Once per process, and not again after a failure: asks for the privilege
// to set audit lists and the one to set any owner. Only what the process
// already holds can be enabled.
void EnablePrivileges();
// The audit privilege was really granted by EnablePrivileges.
bool SecurityPrivilegeHeld();

// True when `size` bytes hold a whole self-relative descriptor: its header
// and every owner, group and list it points at lie inside them. The
// system trusts a descriptor's offsets, so one from an archive is checked
// before it is handed over.
bool DescriptorFits(const uint8_t* descriptor, size_t size);

// Sets owner, group, access list and, with `withAudit`, the audit list of
// the file from a self-relative descriptor that fits its size.
bool SetSecurityDescriptor(const NamePair& file, const uint8_t* descriptor, size_t size, bool withAudit);

// The file's descriptor in self-relative form: owner, group, access list,
// and the audit list when the privilege for it is held. False where
// descriptors do not apply or the file's cannot be read.
bool GetSecurityDescriptor(const NamePair& file, ByteArray& descriptor);
