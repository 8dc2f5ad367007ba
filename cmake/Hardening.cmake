# The protections Debian builds its own packages with, applied to every target
# by default: the module parses untrusted files inside other programs'
# processes. Included before any target is created.
#
# Sets QUINDLE_HARDENED_ELF (the Linux protections are applied) and
# QUINDLE_FORTIFY_LEVEL (the _FORTIFY_SOURCE level of optimised builds, empty
# when the build does not set it) for the checks of the built files.
option(QUINDLE_HARDENING
  "Build with stack protector, fortified libc calls, full RELRO, PIE and CET" ON)

include(CheckCompilerFlag)
include(CheckCXXSourceCompiles)

set(QUINDLE_HARDENED_ELF OFF)
set(QUINDLE_FORTIFY_LEVEL "")
set(quindle_c_family "$<COMPILE_LANGUAGE:C,CXX>")

# Container bounds checks in libstdc++ where speed does not matter and bugs
# are being looked for.
if(QUINDLE_SANITIZE)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
else()
  add_compile_definitions($<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
endif()

if(NOT QUINDLE_HARDENING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  return()
endif()

if(WIN32 AND MINGW)
  # ASLR with a 64-bit base and NX are the MinGW-w64 linker's defaults, stated
  # so that they stay. Its stack protector and fortified calls come from
  # libssp, whose canary setup imports ADVAPI32 and calls CryptAcquireContext
  # while the DLL loads, under the loader lock: the DLL goes without them.
  add_link_options(-Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
  return()
endif()
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# The highest _FORTIFY_SOURCE level the compiler and the C library honour.
function(QuindleFortifyLevel result)
  foreach(level 3 2)
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level}")
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("
      #include <cstring>
      #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < ${level}
      #  error the C library does not fortify at this level
      #endif
      int main() { return 0; }" quindle_fortify_${level})
    if(quindle_fortify_${level})
      set(${result} ${level} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

# Fortification needs optimisation, and it would hide calls from the
# sanitizers' interceptors. A level already chosen in the user's flags (as
# dpkg-buildflags passes it) is left alone.
set(quindle_optimised_configs Release RelWithDebInfo MinSizeRel)
set(quindle_user_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}")
foreach(config IN LISTS quindle_optimised_configs)
  string(TOUPPER ${config} config)
  string(APPEND quindle_user_flags " ${CMAKE_C_FLAGS_${config}} ${CMAKE_CXX_FLAGS_${config}}")
endforeach()
if(quindle_user_flags MATCHES "_FORTIFY_SOURCE")
  message(STATUS "Hardening: _FORTIFY_SOURCE left as the compiler flags set it")
elseif(NOT QUINDLE_SANITIZE)
  QuindleFortifyLevel(QUINDLE_FORTIFY_LEVEL)
  if(QUINDLE_FORTIFY_LEVEL)
    list(JOIN quindle_optimised_configs "," quindle_optimised)
    # -U first: some compilers define a level of their own.
    add_compile_options(
      "$<$<AND:${quindle_c_family},$<CONFIG:${quindle_optimised}>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${QUINDLE_FORTIFY_LEVEL}>")
  endif()
endif()

add_compile_options("$<${quindle_c_family}:-fstack-protector-strong;-Wformat;-Werror=format-security>")
foreach(flag -fstack-clash-protection -fcf-protection)
  if(flag STREQUAL "-fcf-protection" AND NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "quindle_has${flag}" supported)
  check_compiler_flag(CXX ${flag} ${supported})
  if(${supported})
    add_compile_options("$<${quindle_c_family}:${flag}>")
  endif()
endforeach()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE quindle_pie_output LANGUAGES C CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(FATAL_ERROR "Hardening: the linker cannot make position-independent executables "
    "(configure with -DQUINDLE_HARDENING=OFF to build without): ${quindle_pie_output}")
endif()

add_link_options(-Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
set(QUINDLE_HARDENED_ELF ON)
