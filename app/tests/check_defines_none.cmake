# cmake -DBINARY=<file> -DPATTERN=<regex> -P check_defines_none.cmake
# Fails when BINARY defines a symbol whose demangled name matches PATTERN (nm -C --defined-only),
# and names the symbols it found.
include(${CMAKE_CURRENT_LIST_DIR}/binary_check_arguments.cmake)
find_program(NM nm REQUIRED)
find_program(GREP grep REQUIRED)
# grep reads the symbol list: CMake's regular expressions take minutes over the tens of
# thousands of symbols of a sanitizer build.
execute_process(COMMAND ${NM} -C --defined-only "${BINARY}"
                COMMAND ${GREP} -E "${PATTERN}"
                OUTPUT_VARIABLE matches RESULTS_VARIABLE rcs)
list(GET rcs 0 nm_rc)
if(NOT nm_rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${BINARY}")
endif()
string(STRIP "${matches}" matches)
set(found "")
if(matches)
  string(REPLACE "\n" ";" found "${matches}")
endif()
if(found)
  list(LENGTH found count)
  list(SUBLIST found 0 10 shown)
  list(JOIN shown "\n  " lines)
  message(FATAL_ERROR "${BINARY} defines ${count} symbols matching '${PATTERN}', e.g.:\n  ${lines}")
endif()
message(STATUS "${BINARY}: defines nothing matching '${PATTERN}'")
