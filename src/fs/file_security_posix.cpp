#include "fs/file_security.h"

// Owners and modes are not carried over from another system: a descriptor
// made for Windows accounts means nothing here.
bool FileSecurityApplies() { return false; }
void EnablePrivileges() {}
bool SecurityPrivilegeHeld() { return false; }
bool SetSecurityDescriptor(const NamePair&, const uint8_t*, size_t, bool) { return false; }
bool GetSecurityDescriptor(const NamePair&, ByteArray&) { return false; }
