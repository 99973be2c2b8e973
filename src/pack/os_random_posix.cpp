/*
 * Fills the buffer by calling getrandom repeatedly, because a call may return fewer bytes or be
 * interrupted by a signal. Any other error gives false.
 */
#include "pack/os_random.h"

#include <errno.h>
#include <sys/random.h>

bool OsRandomBytes(void* out, size_t size) {
  unsigned char* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t got = getrandom(p, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += got;
    size -= size_t(got);
  }
  return true;
}
