// The stub is built without exceptions, yet library templates such as
// std::vector still name the library's helpers that throw. Linking those
// would bring the whole exception machinery into the stub (unwinder,
// terminate handler, a symbol demangler: most of its size). Without
// exceptions the only thing such a helper can do is end the program, which
// the versions here do through the fatal memory error. This file belongs
// to the stub alone: programs that use exceptions keep the library's.
#include "support/memory.h"

namespace std {

[[noreturn]] void __throw_length_error(const char*) {
  OutOfMemory();
}

[[noreturn]] void __throw_bad_alloc() {
  OutOfMemory();
}

[[noreturn]] void __throw_bad_array_new_length() {
  OutOfMemory();
}

}  // namespace std
