# Debian packages: the module, its header, the tool and their documentation;
# the C interface library (runtime) and its development files.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main api apidev)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME quindlebmpbrightnessrgb)
set(CPACK_DEBIAN_API_PACKAGE_NAME libquindle-bmp1)
set(CPACK_DEBIAN_APIDEV_PACKAGE_NAME libquindle-bmp-dev)
set(CPACK_DEBIAN_API_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_APIDEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_APIDEV_PACKAGE_DEPENDS "libquindle-bmp1 (= ${PROJECT_VERSION})")
# Its CMake targets are found through the main package's configuration.
set(CPACK_DEBIAN_APIDEV_PACKAGE_RECOMMENDS "quindlebmpbrightnessrgb (= ${PROJECT_VERSION})")
# CPack puts the one summary below before each package's own description.
set(CPACK_DEBIAN_API_DESCRIPTION
  "The quindle-bmp C library brightens BMP files channel by channel, exactly
and row by row, rescales them and reports their headers, from paths, memory
or read callbacks to paths, memory or write callbacks, and says why a file
is refused in one line. It keeps no global state and may be called from
several threads at once.

This package holds the shared library libquindle-bmp.so.1.")
set(CPACK_DEBIAN_APIDEV_DESCRIPTION
  "The quindle-bmp C library brightens BMP files channel by channel, exactly
and row by row, rescales them and reports their headers, from paths, memory
or read callbacks to paths, memory or write callbacks.

This package holds the header quindle-bmp.h, the link for the linker, a
pkg-config file and the library's CMake targets.")
set(CPACK_PACKAGE_NAME quindlebmpbrightnessrgb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The QuindleBMPBrightnessRGB authors")
set(CPACK_PACKAGE_CONTACT "QuindleBMPBrightnessRGB authors <maintainers@quindle.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  # dpkg would name the build machine's architecture, and dpkg-shlibdeps
  # knows only its libraries, not the cross compiler's: the dependencies are
  # those of what the binaries link (scripts/test-arm64.sh checks them).
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  set(quindle_runtime_depends "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
  set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS "${quindle_runtime_depends}")
  set(CPACK_DEBIAN_API_PACKAGE_DEPENDS "${quindle_runtime_depends}")
else()
  message(STATUS "Packaging: no Debian packages for a cross build to ${CMAKE_SYSTEM_PROCESSOR}")
  return()
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "channel brightness for uncompressed BMP images")
# CPack indents each line and marks the empty one as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A shared library exporting one C function, BMPBrightnessRGB, that reads an
uncompressed BMP file of depth 1, 4, 8, 16, 24 or 32, scales the red, green
and blue of every pixel by a percentage each, and writes the result at the
same depth, keeping indexed images on their own palette.

The package also holds the C header, a CMake package and a pkg-config file
for building against the library, and quindle-bmp, a command-line tool for
brightness over one file or thousands, header inspection and rescaling.")
# The shared library asks for the linker cache to be refreshed by trigger.
set(CPACK_DEBIAN_MAIN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_API_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
include(CPack)
