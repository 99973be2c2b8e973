# Flags for the project's own code. Third-party code (GoogleTest) is built
# with its own flags; only targets that call moq_product_flags() or
# moq_test_flags() get ours.

set(MOQ_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(MOQ_WERROR)
  list(APPEND MOQ_WARNINGS -Werror)
endif()

if(MOQ_SANITIZE)
  # The product is built without RTTI, so its classes have no type info for
  # the vptr check that the tests (built with RTTI) would run on them.
  # -O1 keeps every check and the stacks readable, and runs the encoder and
  # decoder tests several times faster than the debug build's -O0.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

# Product code: no exceptions, no RTTI, as on the stub.
# The Windows programs are single-threaded and shipped as one small file:
# no locks around local statics (they would pull in the threads library),
# no unwind tables, and every unused function and datum left out at link.
set(MOQ_PRODUCT_OPTIONS -fno-exceptions -fno-rtti)
if(WIN32)
  list(APPEND MOQ_PRODUCT_OPTIONS -fno-threadsafe-statics -fno-asynchronous-unwind-tables
       -ffunction-sections -fdata-sections)
endif()
function(moq_product_flags target)
  target_compile_options(${target} PRIVATE ${MOQ_WARNINGS} ${MOQ_PRODUCT_OPTIONS})
endfunction()

# Test code links GoogleTest, which is free to use what it likes.
function(moq_test_flags target)
  target_compile_options(${target} PRIVATE ${MOQ_WARNINGS})
endfunction()

# Source lists are globbed per subsystem so that adding a file needs no edit
# here. A file named *_win32.cpp is built only for Windows, *_posix.cpp only
# elsewhere: that suffix is the platform boundary. The processor has one too:
# *_x86.cpp (CPUID, x86 instructions) for 32- and 64-bit x86, *_generic.cpp
# for every other processor.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(MOQ_X86 ON)
else()
  set(MOQ_X86 OFF)
endif()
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
  if(MOQ_X86)
    list(FILTER result EXCLUDE REGEX "_generic\\.cpp$")
  else()
    list(FILTER result EXCLUDE REGEX "_x86\\.cpp$")
  endif()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# One library per source folder: moq_layer(<folder> <folder below>...
# [EXCLUDE <file>...]) makes <folder>_lib from the folder's sources. Its
# include root holds only a link to its own folder, and linking a library
# passes that root on: a folder can include itself and what lies below it,
# nothing else. A folder without sources (yet) is a header-only library.
function(moq_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "EXCLUDE")
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  if(NOT IS_SYMLINK ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${name} ${root}/${name} SYMBOLIC)
  endif()
  moq_platform_sources(sources ${name})
  foreach(file IN LISTS LAYER_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${name}/${file})
  endforeach()
  set(dependencies)
  foreach(below IN LISTS LAYER_UNPARSED_ARGUMENTS)
    list(APPEND dependencies ${below}_lib)
  endforeach()
  if(sources)
    add_library(${name}_lib STATIC ${sources})
    target_include_directories(${name}_lib PUBLIC ${root})
    target_link_libraries(${name}_lib PUBLIC ${dependencies})
    moq_product_flags(${name}_lib)
  else()
    add_library(${name}_lib INTERFACE)
    target_include_directories(${name}_lib INTERFACE ${root})
    target_link_libraries(${name}_lib INTERFACE ${dependencies})
  endif()
endfunction()

if(MOQ_FUZZ)
  # A sanitizer report must end the run, or the fuzzer would not keep the input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Everything else in this build (the unit tests) links the same runtimes.
  add_link_options(-fsanitize=address,undefined)
endif()
