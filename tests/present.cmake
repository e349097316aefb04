# The presentation pipeline's flash analyser and reduced-flashing filter: plain C++, no window.
add_executable(present_tests ${CMAKE_CURRENT_SOURCE_DIR}/present/flash_analyser_test.cpp
                             ${CMAKE_CURRENT_SOURCE_DIR}/present/reduced_flashing_test.cpp)
target_link_libraries(present_tests PRIVATE host_present GTest::gtest_main)
target_include_directories(present_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(present_tests PRIVATE INTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(present_tests DISCOVERY_TIMEOUT 60)
