# The application end of every native-tools HID and permission channel (linked into libApp).
set(_client ${CMAKE_CURRENT_SOURCE_DIR}/lib/channel_client)
add_library(lorvo_native_tools_client STATIC
  ${_client}/src/channel_data.cpp
  ${_client}/src/lorvo_native_tools_platform.cpp
  ${_client}/src/macos_permission_result.cpp
  ${_client}/src/method_channel_lorvo_native_tools.cpp
  ${_client}/src/permission_reasons.cpp
  ${_client}/src/services.cpp
  ${_client}/src/usb_hid_device_info.cpp
  ${_client}/src/usb_hid_key_event.cpp
  ${_client}/src/usb_hid_report_event.cpp)
target_include_directories(lorvo_native_tools_client PUBLIC ${_client}/include)
target_link_libraries(lorvo_native_tools_client PUBLIC lorvo_engine zorpa_utils QCoro6::Core)
set_property(GLOBAL APPEND PROPERTY LORVO_APP_LIBRARIES lorvo_native_tools_client)

lorvo_add_test(lorvo_native_tools_client_test
  SOURCES
    ${_client}/tests/channel_records_test.cpp
    ${_client}/tests/method_channel_lorvo_native_tools_test.cpp
  LIBS lorvo_native_tools_client lorvo_native_tools_usb_hid lorvo_native_tools_permissions
       platform_hid_simulated platform_permissions_simulated)
