# Flags for the project's own code. Third-party code (GoogleTest) is built
# with its own flags; only targets that call moq_product_flags() or
# moq_test_flags() get ours.

set(MOQ_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)

if(MOQ_SANITIZE)
  # The product is built without RTTI, so its classes have no type info for
  # the vptr check that the tests (built with RTTI) would run on them.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Product code: no exceptions, no RTTI, as on the stub.
function(moq_product_flags target)
  target_compile_options(${target} PRIVATE ${MOQ_WARNINGS} -fno-exceptions -fno-rtti)
endfunction()

# Test code links GoogleTest, which is free to use what it likes.
function(moq_test_flags target)
  target_compile_options(${target} PRIVATE ${MOQ_WARNINGS})
endfunction()

# Source lists are globbed per subsystem so that adding a file needs no edit
# here. A file named *_win32.cpp is built only for Windows, *_posix.cpp only
# elsewhere: that suffix is the platform boundary.
function(moq_platform_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB files CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND result ${files})
  endforeach()
  if(WIN32)
    list(FILTER result EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER result EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

if(MOQ_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer)
  # Everything else in this build (the unit tests) links the same runtimes.
  add_link_options(-fsanitize=address,undefined)
endif()
