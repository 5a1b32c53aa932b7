# lorvo_add_test(<name> SOURCES <files...> LIBS <targets...> [SHARED_SESSION]
#                [LABELS <labels...>] [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>]
#                [RESOURCE_LOCK <locks...>])
#
# SHARED_SESSION marks an executable whose cases use what the test session shares: its X11
# display, the D-Bus session bus and the keyring on it, the audio server or the runtime folder.
# Its cases never run at the same time (a lock named after the executable). The cases of every
# other executable have only private things (the offscreen platform, simulated services, their
# own XDG folders from the shared main) and may run side by side.
#
# RESOURCE_LOCK names shared things that cases of different executables must not use at once,
# e.g. x11_keyboard for the tests that type or read keys on the shared test display.
#
# One GoogleTest executable per package test folder. Tests run headless on Qt's offscreen
# platform; the shared main in testing/ creates the QApplication and runs the event loop helpers.
#
# CTest runs each executable as one test, all its cases in one process: a process costs about
# half a second under the sanitizers, several times what most cases take. GoogleTest names every
# case that fails in its output, and `tools/test.sh` lists them as `<name>.<Suite>.<Test>` and
# runs each once more on its own (`GTEST_FILTER` selects cases: `GTEST_FILTER=Suite.Test ctest
# -R '^<name>$'`). TIMEOUT bounds the whole executable.
#
# LORVO_TEST_PER_CASE=ON lists every case as its own CTest test and process instead (read from
# the executable when CTest starts); the cases of a SHARED_SESSION executable still never run at
# the same time.
include(GoogleTest)
option(LORVO_TEST_PER_CASE "List and run every GoogleTest case as its own CTest test" OFF)

function(lorvo_add_test name)
  if(NOT LORVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SHARED_SESSION" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;RESOURCE_LOCK"
                        ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lorvo_test_main ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  set(environment
      "QT_QPA_PLATFORM=offscreen;LORVO_PLATFORM=sim;LORVO_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};${ARG_ENVIRONMENT}")
  set(locks ${ARG_RESOURCE_LOCK})
  if(ARG_SHARED_SESSION)
    list(APPEND locks ${name})
  endif()
  if(NOT LORVO_TEST_PER_CASE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      RESOURCE_LOCK "${locks}"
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
    "    RESOURCE_LOCK [==[${locks}]==]\n"
    "    LABELS [==[${ARG_LABELS}]==]\n"
    "    ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT "${properties_file}" CONTENT "${properties}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_file}")
endfunction()
