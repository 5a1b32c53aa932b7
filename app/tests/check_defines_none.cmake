# cmake -DBINARY=<file> -DPATTERN=<regex> -P check_defines_none.cmake
# Fails when BINARY defines a symbol whose demangled name matches PATTERN (nm -C --defined-only),
# and names the symbols it found.
if(NOT BINARY OR NOT EXISTS "${BINARY}")
  message(FATAL_ERROR "no binary to check: '${BINARY}'")
endif()
if(NOT PATTERN)
  message(FATAL_ERROR "no pattern to look for")
endif()
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -C --defined-only "${BINARY}" OUTPUT_VARIABLE defined
                RESULTS_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${BINARY}")
endif()
string(REGEX MATCHALL "[^\n]*(${PATTERN})[^\n]*" found "${defined}")
if(found)
  list(LENGTH found count)
  list(SUBLIST found 0 10 shown)
  list(JOIN shown "\n  " lines)
  message(FATAL_ERROR "${BINARY} defines ${count} symbols matching '${PATTERN}', e.g.:\n  ${lines}")
endif()
message(STATUS "${BINARY}: defines nothing matching '${PATTERN}'")
