# The flash check as a user runs it, as a child process of the test.
if(TARGET intro AND NOT CMAKE_CROSSCOMPILING)
  add_executable(flash_check_tests ${CMAKE_CURRENT_SOURCE_DIR}/check/flash_check_test.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/hardening/program.cpp)
  target_link_libraries(flash_check_tests PRIVATE GTest::gtest_main)
  target_include_directories(flash_check_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/hardening)
  target_compile_definitions(flash_check_tests PRIVATE
    INTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" INTRO_PROGRAM="$<TARGET_FILE:intro>")
  add_dependencies(flash_check_tests intro)
  gtest_discover_tests(flash_check_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()

# The README's before/after strip of the title card is the one the program makes now.
if(TARGET intro_flashing_strip)
  add_test(NAME flashing_strip_image_is_current
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check/strip_is_current.sh
            $<TARGET_FILE:intro_flashing_strip> ${CMAKE_SOURCE_DIR})
endif()
