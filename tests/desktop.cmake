# The window host: its arithmetic (no display needed), and the program's window under a private
# Xvfb that the test starts itself.
if(TARGET host_desktop)
  add_executable(desktop_tests ${CMAKE_CURRENT_SOURCE_DIR}/desktop/units_test.cpp)
  target_link_libraries(desktop_tests PRIVATE host_desktop GTest::gtest_main)
  gtest_discover_tests(desktop_tests DISCOVERY_TIMEOUT 60)

  find_package(X11 REQUIRED)
  add_executable(desktop_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/desktop/window_test.cpp)
  target_link_libraries(desktop_window_tests PRIVATE host_common core X11::X11
                        X11::Xtst GTest::gtest_main)
  target_compile_definitions(desktop_window_tests PRIVATE INTRO_EXECUTABLE="$<TARGET_FILE:intro>")
  add_dependencies(desktop_window_tests intro)
  gtest_discover_tests(desktop_window_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
                       RUN_SERIAL TRUE)
endif()
