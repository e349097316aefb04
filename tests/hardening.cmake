# The program under bad input, bad options and output faults; run as child processes of the test.
# The tests start the program as a child process, which a cross build cannot run directly.
if(TARGET intro AND TARGET host_capture AND NOT CMAKE_CROSSCOMPILING)
  add_executable(hardening_tests
    hardening/program.cpp
    hardening/capture_digest.cpp
    hardening/bad_data_test.cpp
    hardening/options_test.cpp
    hardening/output_faults_test.cpp
    hardening/closed_descriptors_test.cpp
    hardening/link_targets_test.cpp
    hardening/permissions_test.cpp
    hardening/names_test.cpp
    hardening/limits_test.cpp
    hardening/pipes_test.cpp
    hardening/fallback_test.cpp)
  target_link_libraries(hardening_tests PRIVATE host_capture core GTest::gtest_main)
  target_include_directories(hardening_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/hardening)
  target_compile_definitions(hardening_tests PRIVATE
    INTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" INTRO_PROGRAM="$<TARGET_FILE:intro>")
  add_dependencies(hardening_tests intro)
  gtest_discover_tests(hardening_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900)
endif()
