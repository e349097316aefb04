# The player's state machine and the presentation pipeline: plain C++, no window, no browser.
add_executable(player_tests ${CMAKE_CURRENT_SOURCE_DIR}/player/player_test.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/player/keymap_test.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/player/pipeline_test.cpp)
target_link_libraries(player_tests PRIVATE host_player host_present GTest::gtest_main)
target_include_directories(player_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(player_tests PRIVATE INTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(player_tests DISCOVERY_TIMEOUT 60)
