# The umbrella plug-in that registers every sub-plug-in on the one registrar of the product.
add_library(lorvo_native_tools_plugin STATIC
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools/lorvo_native_tools_plugin.cpp)
target_include_directories(lorvo_native_tools_plugin PUBLIC ${LORVO_NATIVE_TOOLS_SOURCES})
target_link_libraries(lorvo_native_tools_plugin PUBLIC lorvo_engine lorvo_native_tools_paste
  lorvo_native_tools_keyboard_listener)
