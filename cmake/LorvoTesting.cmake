# lorvo_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>] [RESOURCE_LOCK <locks...>])
#
# RESOURCE_LOCK names shared things beyond the executable's own lock, e.g. x11_keyboard for the
# tests that type or read keys on the shared test display.
#
# One GoogleTest executable per package test folder. Tests run headless on Qt's offscreen
# platform; the shared main in testing/ creates the QApplication and runs the event loop helpers.
# CTest lists every test case on its own as `<name>.<Suite>.<Test>`, so `-R <name>` still selects
# a whole executable. The cases are read from the executable when CTest starts (not at build
# time), and the cases of one executable never run at the same time, as they did in one process:
# they share the display, the keyring and the audio server.
#
# Every case is a process of its own, which costs about half a second each under the sanitizers.
# LORVO_TEST_PER_CASE=OFF registers one CTest test per executable instead (one process each, as
# fast as the executables themselves).
include(GoogleTest)
option(LORVO_TEST_PER_CASE "List and run every GoogleTest case as its own CTest test" ON)

function(lorvo_add_test name)
  if(NOT LORVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lorvo_test_main ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(environment
      "QT_QPA_PLATFORM=offscreen;LORVO_PLATFORM=sim;LORVO_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};${ARG_ENVIRONMENT}")
  if(NOT LORVO_TEST_PER_CASE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      RESOURCE_LOCK "${name};${ARG_RESOURCE_LOCK}"
      LABELS "${ARG_LABELS}"
      ENVIRONMENT "${environment}")
    return()
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60)
  # The discovered cases get their properties from a file that CTest reads after the discovery
  # (list values such as the environment do not survive the discovery's own PROPERTIES).
  set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  string(CONCAT properties
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    TIMEOUT ${ARG_TIMEOUT}\n"
    "    RESOURCE_LOCK [==[${name};${ARG_RESOURCE_LOCK}]==]\n"
    "    LABELS [==[${ARG_LABELS}]==]\n"
    "    ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT "${properties_file}" CONTENT "${properties}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_file}")
endfunction()
