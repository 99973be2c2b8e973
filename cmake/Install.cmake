# What `cmake --install` puts where, and the Debian package CPack makes of
# it. Every build installs the same tree: moq in bin/, the installer stubs
# in share/moq/, the manual page, the bash completion, the examples and the
# CMake package that gives other projects moq_add_installer().
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MOQ_INSTALL_STUB_DIR ${CMAKE_INSTALL_DATADIR}/moq)
set(MOQ_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/moq/cmake)

install(TARGETS moq RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Compressed where man pages are (and Debian requires it).
if(WIN32)
  install(FILES ${MOQ_GENERATED_DIR}/moq.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${MOQ_GENERATED_DIR}/moq.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/src/moq/help/moq.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME moq)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The stubs: the i686 one is what installers ship; the x86_64 one runs
# where 32-bit code does not. A Windows build installs its own; the native
# build cannot compile them and takes the files the win32 and win64 presets
# made (or others named here). A stub file that is missing at install time
# is left out; scripts/test checks that the package has both.
if(WIN32)
  if(MOQ_MINGW_ARCH STREQUAL "x86_64")
    set(stub_name moqsfx64.exe)
  else()
    set(stub_name moqsfx.exe)
  endif()
  install(FILES $<TARGET_FILE:moqsfx> DESTINATION ${MOQ_INSTALL_STUB_DIR} RENAME ${stub_name})
else()
  set(MOQ_STUB_I686 "${PROJECT_SOURCE_DIR}/build/win32/src/moqsfx.exe" CACHE FILEPATH
      "The i686 installer stub to install as moqsfx.exe (made by the win32 preset)")
  set(MOQ_STUB_X86_64 "${PROJECT_SOURCE_DIR}/build/win64/src/moqsfx.exe" CACHE FILEPATH
      "The x86_64 installer stub to install as moqsfx64.exe (made by the win64 preset)")
  install(FILES ${MOQ_STUB_I686} DESTINATION ${MOQ_INSTALL_STUB_DIR} RENAME moqsfx.exe OPTIONAL)
  install(FILES ${MOQ_STUB_X86_64} DESTINATION ${MOQ_INSTALL_STUB_DIR} RENAME moqsfx64.exe OPTIONAL)
endif()

configure_file(${PROJECT_SOURCE_DIR}/cmake/package/moqConfig.cmake.in
               ${CMAKE_BINARY_DIR}/package/moqConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/moqConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/package/moqConfig.cmake ${CMAKE_BINARY_DIR}/package/moqConfigVersion.cmake
        DESTINATION ${MOQ_INSTALL_CMAKE_DIR})

if(NOT WIN32)
  # Debian wants a copyright file and a compressed changelog in the
  # package's documentation folder.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
  set(changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
  add_custom_command(
    OUTPUT ${changelog}
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/package/changelog > ${changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/package/changelog
    COMMENT "Compressing the package's changelog")
  add_custom_target(package_changelog ALL DEPENDS ${changelog})
  install(FILES ${changelog} ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME moq)
  set(CPACK_PACKAGE_VENDOR "Pelkon")
  set(CPACK_PACKAGE_CONTACT "moq developers <moq@pelkon.invalid>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-extracting Windows installers, built from any build machine")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "moq creates, lists, tests and extracts archives and makes self-extracting\n installers for Windows from them: a small 32-bit stub that installs the\n archive appended to it, following the installer script in its comment.\n The package holds the moq tool, the installer stubs (i686 and x86_64), the\n manual page, bash completion and a CMake package for moq_add_installer().")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  include(CPack)
endif()
