# Reads the protections an ELF file carries, as lintian and checksec do, from
# readelf's view of it:
#   relro            a GNU_RELRO segment
#   bindnow          every symbol bound at load (FLAGS BIND_NOW or FLAGS_1 NOW),
#                    so the relocated tables can all be made read-only
#   stack-protector  __stack_chk_fail referenced
#   fortify          at least one checked libc call (__*_chk) referenced
#   nx-stack         a GNU_STACK segment without execute permission
#   pie              (executables) loaded at a random address: type DYN
#
# -DREADELF=readelf -DFILE=path -DEXECUTABLE=ON|OFF -DFORTIFIED=ON|OFF
# and, to prove that the reading tells the protections apart, EXPECT_MISSING:
# the protections FILE must lack, separated by commas; otherwise it must lack
# none.
function(Run result)
  execute_process(COMMAND ${READELF} -W ${ARGN} ${FILE}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf ${ARGN} failed on ${FILE}: ${errors}")
  endif()
  set(${result} "${output}" PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "no such file: ${FILE}")
endif()
Run(header --file-header)
Run(segments --program-headers)
Run(dynamic --dynamic)
Run(symbols --dyn-syms)

set(checked relro bindnow stack-protector nx-stack)
if(FORTIFIED)
  list(APPEND checked fortify)
endif()
if(EXECUTABLE)
  list(APPEND checked pie)
endif()
set(missing)
if(NOT segments MATCHES "\n *GNU_RELRO ")
  list(APPEND missing relro)
endif()
if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]* BIND_NOW" AND NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]* NOW")
  list(APPEND missing bindnow)
endif()
# Imported symbols only: "UND", then the name, possibly with its version.
if(NOT symbols MATCHES " UND __stack_chk_fail(@|\n)")
  list(APPEND missing stack-protector)
endif()
if(FORTIFIED AND NOT symbols MATCHES " UND __[A-Za-z0-9_]+_chk(@|\n)")
  list(APPEND missing fortify)
endif()
# Columns: type, offset, virtual and physical address, file and memory size, flags, alignment.
set(hex "0x[0-9a-fA-F]+")
if(NOT segments MATCHES "\n *GNU_STACK +${hex} +${hex} +${hex} +${hex} +${hex} +([RWE ]+) +${hex}"
    OR CMAKE_MATCH_1 MATCHES "E")
  list(APPEND missing nx-stack)
endif()
if(EXECUTABLE AND NOT header MATCHES "\n *Type: +DYN ")
  list(APPEND missing pie)
endif()

if(DEFINED EXPECT_MISSING)
  string(REPLACE "," ";" EXPECT_MISSING "${EXPECT_MISSING}")
  if(NOT missing STREQUAL EXPECT_MISSING)
    message(FATAL_ERROR "${FILE} should lack exactly [${EXPECT_MISSING}]; it lacks [${missing}]")
  endif()
  list(JOIN missing ", " missing)
  message(STATUS "${FILE} lacks, as built: ${missing}")
elseif(missing)
  message(FATAL_ERROR "${FILE} lacks: ${missing}")
else()
  list(JOIN checked ", " checked)
  message(STATUS "${FILE}: ${checked}")
endif()
