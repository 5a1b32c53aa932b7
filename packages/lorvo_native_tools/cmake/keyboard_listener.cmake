# The keyboard listener of the channels "lorvo_native_tools/keyboard_listener_event" and
# "lorvo_native_tools/keyboard_listener_method".
add_library(lorvo_native_tools_keyboard_listener STATIC
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools_native/hotkey_listener_plugin.cpp
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools_native/hotkey_listener_service.cpp)
target_include_directories(lorvo_native_tools_keyboard_listener PUBLIC ${LORVO_NATIVE_TOOLS_SOURCES})
target_link_libraries(lorvo_native_tools_keyboard_listener
  PUBLIC lorvo_engine platform_key_monitors platform_accessibility
  PRIVATE Qt6::Core)

# Registered through the umbrella plug-in, as the host does.
lorvo_add_test(lorvo_native_tools_keyboard_listener_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/hotkey_listener_plugin_test.cpp
  LIBS lorvo_native_tools_keyboard_listener lorvo_native_tools_plugin platform_simulated)
