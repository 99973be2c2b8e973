/*
 * Reads and sets files' self-relative security descriptors through the Win32 security calls.
 * EnablePrivileges runs at most once per process and records whether the audit privilege was
 * granted. GetSecurityDescriptor calls it first and asks for the audit list only when that
 * privilege is held. SetSecurityDescriptor checks a descriptor with DescriptorFits before the
 * system sees it. Names go to the wide call when the pair says so, otherwise to the narrow one.
 */
#include <windows.h>

#include "fs/file_security.h"
#include "fs/win32_names.h"
#include "support/os_version.h"

namespace {

// Set on the first EnablePrivileges call even when the token cannot be opened, so a failed attempt
// is never repeated.
bool privilegesTried = false;
bool securityPrivilegeHeld = false;

// True only when the privilege was really granted: AdjustTokenPrivileges
// succeeds, with ERROR_NOT_ALL_ASSIGNED, for a privilege the token lacks.
bool EnablePrivilege(HANDLE token, const char* name) {
  TOKEN_PRIVILEGES privileges;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) return false;
  return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
         GetLastError() == ERROR_SUCCESS;
}

// Owner, group and access list. The audit list is added only on request or when its privilege is
// held.
constexpr SECURITY_INFORMATION BaseInformation =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

}  // namespace

bool FileSecurityApplies() { return NtMajorVersion() != 0; }

void EnablePrivileges() {
  if (privilegesTried) return;
  privilegesTried = true;
  HANDLE token;
  // Without the token, securityPrivilegeHeld stays false.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return;
  securityPrivilegeHeld = EnablePrivilege(token, "SeSecurityPrivilege");
  // The result is not kept; only the audit privilege decides what GetSecurityDescriptor asks for.
  EnablePrivilege(token, "SeRestorePrivilege");
  CloseHandle(token);
}

bool SecurityPrivilegeHeld() { return securityPrivilegeHeld; }

bool SetSecurityDescriptor(const NamePair& file, const uint8_t* descriptor, size_t size, bool withAudit) {
  if (!DescriptorFits(descriptor, size)) return false;
  const SECURITY_INFORMATION information = BaseInformation | (withAudit ? SACL_SECURITY_INFORMATION : 0);
  PSECURITY_DESCRIPTOR data = const_cast<uint8_t*>(descriptor);
  if (file.UseWide()) return SetFileSecurityW(AsWide(file.wide), information, data) != 0;
  return SetFileSecurityA(file.narrow, information, data) != 0;
}

bool GetSecurityDescriptor(const NamePair& file, ByteArray& descriptor) {
  if (!FileSecurityApplies()) return false;
  EnablePrivileges();
  const SECURITY_INFORMATION information =
      BaseInformation | (securityPrivilegeHeld ? SACL_SECURITY_INFORMATION : 0);
  DWORD needed = 0;
  // The first pass has size 0 and a null buffer, so the system fails with
  // ERROR_INSUFFICIENT_BUFFER and reports the size it needs, say 120. The second pass resizes to
  // 120 and reads. If the descriptor grows in between, the second pass also fails and the function
  // returns false.
  for (int attempt = 0; attempt < 2; attempt++) {
    descriptor.Resize(int32_t(needed));
    void* data = needed > 0 ? descriptor.items : nullptr;
    const BOOL done = file.UseWide()
                          ? GetFileSecurityW(AsWide(file.wide), information, data, needed, &needed)
                          : GetFileSecurityA(file.narrow, information, data, needed, &needed);
    // A call that succeeds but returns no bytes still counts as a failure.
    if (done) return descriptor.count > 0;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  }
  return false;
}
