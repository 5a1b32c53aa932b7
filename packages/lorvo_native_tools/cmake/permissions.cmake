# The permission checks plug-in of the channel "lorvo_native_tools/macos_permissions".
add_library(lorvo_native_tools_permissions STATIC
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools/macos_permission_service.cpp
  ${LORVO_NATIVE_TOOLS_SOURCES}/lorvo_native_tools/macos_permissions_plugin.cpp)
target_include_directories(lorvo_native_tools_permissions PUBLIC ${LORVO_NATIVE_TOOLS_SOURCES})
target_link_libraries(lorvo_native_tools_permissions PUBLIC lorvo_engine platform_permissions)

lorvo_add_test(lorvo_native_tools_permissions_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/macos_permissions_plugin_test.cpp
  LIBS lorvo_native_tools_permissions platform_permissions_simulated)
