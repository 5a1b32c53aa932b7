# The application side of audio: the recorder wrapper, the level calculation and view, and the
# duration of recorded bytes. Links only the interface of the audio platform area.
set(_audio_recorder ${CMAKE_CURRENT_SOURCE_DIR}/lib/audio_recorder)
add_library(lorvo_native_tools_audio_recorder STATIC
  ${_audio_recorder}/src/amplitude_calculator.cpp
  ${_audio_recorder}/src/lorvo_audio_recorder.cpp
  ${_audio_recorder}/src/lorvo_audio_vu_meter.cpp
  ${_audio_recorder}/src/media_data_reader.cpp
  ${_audio_recorder}/include/lorvo_native_tools/audio_recorder/lorvo_audio_vu_meter.h)
target_include_directories(lorvo_native_tools_audio_recorder PUBLIC ${_audio_recorder}/include)
target_link_libraries(lorvo_native_tools_audio_recorder
  PUBLIC platform_audio lorvo_db zorpa_utils lorvo_engine Qt6::Widgets QCoro6::Core)
set_property(GLOBAL APPEND PROPERTY LORVO_APP_LIBRARIES lorvo_native_tools_audio_recorder)

lorvo_add_test(lorvo_native_tools_audio_recorder_test
  SOURCES ${_audio_recorder}/tests/amplitude_calculator_test.cpp
          ${_audio_recorder}/tests/lorvo_audio_recorder_test.cpp
          ${_audio_recorder}/tests/lorvo_audio_vu_meter_test.cpp
  LIBS lorvo_native_tools_audio_recorder platform_audio_simulated)

# The wrapper and the duration reader on the real recorder and player of the test session.
lorvo_add_test(lorvo_native_tools_audio_recorder_linux_test SHARED_SESSION
  SOURCES ${_audio_recorder}/tests/media_data_reader_linux_test.cpp
  LIBS lorvo_native_tools_audio_recorder platform_audio_linux
  LABELS audio_server)
