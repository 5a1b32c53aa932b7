# Application side: the window utilities over the window service, and the application's folder.
set(_lnt_window_utils ${CMAKE_CURRENT_SOURCE_DIR}/lib/desktop_window_utils)
add_library(lorvo_desktop_window_utils STATIC
  ${_lnt_window_utils}/desktop_window_utils.cpp
  ${_lnt_window_utils}/io_safe_library_path.cpp)
target_include_directories(lorvo_desktop_window_utils PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/lib)
target_link_libraries(lorvo_desktop_window_utils
  PUBLIC platform_window platform_paths zorpa_components zorpa_utils lorvo_engine)
set_property(GLOBAL APPEND PROPERTY LORVO_APP_LIBRARIES lorvo_desktop_window_utils)

lorvo_add_test(lorvo_desktop_window_utils_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop_window_utils_test.cpp
  LIBS lorvo_desktop_window_utils platform_window_linux platform_window_simulated Qt6::Widgets)
