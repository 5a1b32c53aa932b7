# The HID plug-in of the channels "lorvo_native_tools/usb_hid_method", "…/usb_hid_event",
# "…/usb_hid_report" and "…/usb_hid_connection", and the HID device service behind them.
add_library(lorvo_native_tools_usb_hid STATIC
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools_native/hid_arguments.cpp
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools_native/hid_device_listener_service.cpp
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools_native/hid_device_stream_handler.cpp
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools_native/usb_hid_listener_plugin.cpp)
target_include_directories(lorvo_native_tools_usb_hid PUBLIC ${LORVO_NATIVE_TOOLS_SOURCES})
target_link_libraries(lorvo_native_tools_usb_hid PUBLIC lorvo_engine platform_hid)

lorvo_add_test(lorvo_native_tools_usb_hid_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/hid_device_listener_service_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/usb_hid_listener_plugin_test.cpp
  LIBS lorvo_native_tools_usb_hid platform_hid_simulated)
# Both test files name the microphone's vendor and product for themselves.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/usb_hid_listener_plugin_test.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
