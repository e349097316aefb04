# The export host: its picture arithmetic, and the program's videos, screenshots and contact sheet
# checked against a capture of the same build (FFmpeg's ffmpeg and ffprobe decode the videos).
if(TARGET host_export)
  find_package(PNG REQUIRED)
  add_executable(export_unit_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/export/gif_writer_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/export/picture_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/export/schedule_test.cpp)
  target_link_libraries(export_unit_tests PRIVATE host_export host_common core PNG::PNG
                        GTest::gtest_main)
  target_include_directories(export_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/export)
  target_compile_definitions(export_unit_tests PRIVATE INTRO_EXECUTABLE="$<TARGET_FILE:intro>")
  gtest_discover_tests(export_unit_tests DISCOVERY_TIMEOUT 60)

  add_executable(export_program_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/export/program_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/export/sharing_test.cpp)
  target_link_libraries(export_program_tests PRIVATE host_export host_common core
                        PNG::PNG util GTest::gtest_main)
  target_include_directories(export_program_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/export)
  target_compile_definitions(export_program_tests PRIVATE INTRO_EXECUTABLE="$<TARGET_FILE:intro>")
  add_dependencies(export_program_tests intro)
  # g++ 12 reports a false -Wrestrict inside std::string concatenation (its bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(export_program_tests PRIVATE -Wno-restrict)
  endif()
  gtest_discover_tests(export_program_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

  # Headless Chromium plays the .mp4 and the .webm: size, length and the pictures at two moments
  # (playwright-core from web/node_modules; skipped with the reason where it or Chromium is
  # missing).
  find_program(NODE_EXECUTABLE node REQUIRED)
  add_test(NAME export_videos_play_in_a_browser
           COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/export/browser_plays_video.mjs
                   $<TARGET_FILE:intro>)
  set_tests_properties(export_videos_play_in_a_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
