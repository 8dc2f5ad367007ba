# Install rules, the CMake package and the pkg-config file.
include(CMakePackageConfigHelpers)

set(quindle_package QuindleBMPBrightnessRGB)
# Packages: "main" (the module, the tool and their files), "api" (the C
# interface library) and "apidev" (its header, link, pkg-config file and
# CMake targets).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME main)
set(quindle_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${quindle_package})

target_include_directories(QuindleBMPBrightnessRGB INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(QuindleBMPBrightnessRGB PROPERTIES
  PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/include/QuindleBMPBrightnessRGB.h)

install(TARGETS QuindleBMPBrightnessRGB EXPORT ${quindle_package}Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The C interface library, its header, its own pkg-config file and its
# targets, which the package's configuration includes when they are there.
target_include_directories(quindle_bmp_library INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(quindle_bmp_library PROPERTIES
  PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/include/quindle-bmp.h)
install(TARGETS quindle_bmp_library EXPORT QuindleBmpTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT api NAMELINK_COMPONENT apidev
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT apidev)
install(EXPORT QuindleBmpTargets
  NAMESPACE ${quindle_package}::
  DESTINATION ${quindle_cmake_dir}
  COMPONENT apidev)
install(TARGETS quindle-bmp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installed straight into /usr/local, the library is found by programs only
# once the dynamic linker's cache is renewed, as a package's trigger does; a
# staged install (DESTDIR) or another prefix is left to its owner.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "" AND CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
    find_program(QUINDLE_LDCONFIG ldconfig PATHS /sbin /usr/sbin)
    if(QUINDLE_LDCONFIG)
      message(STATUS "Renewing the dynamic linker's cache: ${QUINDLE_LDCONFIG}")
      execute_process(COMMAND ${QUINDLE_LDCONFIG} RESULT_VARIABLE quindle_ldconfig_result)
      if(NOT quindle_ldconfig_result EQUAL 0)
        message(WARNING "ldconfig failed; run it as root before using the library")
      endif()
    endif()
  endif()
]])
install(EXPORT ${quindle_package}Targets
  NAMESPACE ${quindle_package}::
  DESTINATION ${quindle_cmake_dir})

configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/${quindle_package}Config.cmake.in
  ${PROJECT_BINARY_DIR}/${quindle_package}Config.cmake
  INSTALL_DESTINATION ${quindle_cmake_dir})
# A 1.x consumer works with any 1.x library: the C interface only grows
# within a major version.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/${quindle_package}ConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/${quindle_package}Config.cmake
  ${PROJECT_BINARY_DIR}/${quindle_package}ConfigVersion.cmake
  DESTINATION ${quindle_cmake_dir})

# The .pc file finds its prefix from its own place, so the tree can move.
file(RELATIVE_PATH PC_PREFIX_FROM_PCFILEDIR
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${quindle_package}.pc.in
  ${PROJECT_BINARY_DIR}/${quindle_package}.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/quindle-bmp.pc.in
  ${PROJECT_BINARY_DIR}/quindle-bmp.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${quindle_package}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${PROJECT_BINARY_DIR}/quindle-bmp.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT apidev)

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page, the bash completion and the changelog. The compressed
# files are made when the project is configured, so installing needs nothing
# built beyond the library and the tool.
find_program(GZIP gzip)
# The page names the version itself, so that it reads right from the sources;
# the documentation tests hold it to the project's version.
set(quindle_man ${PROJECT_BINARY_DIR}/quindle-bmp.1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/quindle-bmp.1 ${quindle_man} COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/changelog)
if(GZIP)
  # -n: no name and no time stamp, so the same page gives the same bytes.
  execute_process(COMMAND ${GZIP} -9nc ${quindle_man}
    OUTPUT_FILE ${quindle_man}.gz COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog
    OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${quindle_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(quindle_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES ${quindle_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${quindle_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(quindle_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
  install(FILES ${quindle_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES packaging/quindle-bmp.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME quindle-bmp)

# Each package of the C interface carries the copyright and the changelog.
foreach(component_package IN ITEMS api:libquindle-bmp1 apidev:libquindle-bmp-dev)
  string(REPLACE ":" ";" component_package "${component_package}")
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    COMPONENT ${component})
  install(FILES ${quindle_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    COMPONENT ${component})
endforeach()
