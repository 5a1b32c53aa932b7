# The arguments of the checks of a built binary (check_defines_none.cmake,
# check_loads_none.cmake): BINARY, an existing file, and PATTERN, a regular expression.
if(NOT BINARY OR NOT EXISTS "${BINARY}")
  message(FATAL_ERROR "no binary to check: '${BINARY}'")
endif()
if(NOT PATTERN)
  message(FATAL_ERROR "no pattern to look for")
endif()
