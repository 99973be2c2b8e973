#include "fs/file_security.h"

#include "support/byte_order.h"

namespace {

// SECURITY_DESCRIPTOR_RELATIVE: revision, padding, control word, then the
// offsets of owner, group, audit list and access list (0 when absent).
constexpr size_t DescriptorHeaderSize = 20;
constexpr uint16_t SelfRelativeControl = 0x8000;
// A SID: revision, sub-authority count, 6 bytes of authority, then 4 bytes
// per sub-authority. An ACL header is 8 bytes, its 16-bit size at offset 2.
constexpr size_t SidHeaderSize = 8;
constexpr size_t MaxSubAuthorities = 15;
constexpr size_t AclHeaderSize = 8;

bool SidFits(const uint8_t* descriptor, size_t size, uint32_t offset) {
  if (offset == 0) return true;
  if (offset < DescriptorHeaderSize || offset > size || size - offset < SidHeaderSize) return false;
  const size_t count = descriptor[offset + 1];
  return count <= MaxSubAuthorities && size - offset >= SidHeaderSize + 4 * count;
}

bool AclFits(const uint8_t* descriptor, size_t size, uint32_t offset) {
  if (offset == 0) return true;
  if (offset < DescriptorHeaderSize || offset > size || size - offset < AclHeaderSize) return false;
  const size_t aclSize = size_t(descriptor[offset + 2]) | size_t(descriptor[offset + 3]) << 8;
  return aclSize >= AclHeaderSize && size - offset >= aclSize;
}

}  // namespace

bool DescriptorFits(const uint8_t* descriptor, size_t size) {
  if (size < DescriptorHeaderSize) return false;
  const uint16_t control = uint16_t(descriptor[2] | descriptor[3] << 8);
  if (!(control & SelfRelativeControl)) return false;
  return SidFits(descriptor, size, LoadLittle32(descriptor + 4)) && SidFits(descriptor, size, LoadLittle32(descriptor + 8)) &&
         AclFits(descriptor, size, LoadLittle32(descriptor + 12)) && AclFits(descriptor, size, LoadLittle32(descriptor + 16));
}
