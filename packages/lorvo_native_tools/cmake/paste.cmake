# The paste plug-in of the channel "lorvo_native_tools/autopaste".
add_library(lorvo_native_tools_paste STATIC
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools_native/auto_paste_text_service.cpp
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools_native/paste_text_plugin.cpp)
target_include_directories(lorvo_native_tools_paste PUBLIC ${LORVO_NATIVE_TOOLS_SOURCES})
# The typing delivery and the pasteboard saving rules are shared with typefill.
target_link_libraries(lorvo_native_tools_paste PUBLIC lorvo_engine typefill_native)

lorvo_add_test(lorvo_native_tools_paste_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/paste_text_plugin_test.cpp
  LIBS lorvo_native_tools_paste typefill_sim_delivery)
