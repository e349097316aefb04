# The window host: the cost of scaling one picture, and of each picture of the whole show in order
# (a Google Benchmark). The pacing benchmark of
# the whole show in a window is bench/desktop/pacing.sh, run by hand (about 70 s a run).
if(TARGET host_desktop)
  add_executable(desktop_bench ${CMAKE_CURRENT_SOURCE_DIR}/desktop/scaler_bench.cpp)
  target_link_libraries(desktop_bench PRIVATE intro_warnings host_present host_common records core
                        benchmark::benchmark)
  target_compile_definitions(desktop_bench PRIVATE INTRO_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
  # The machine's own timer: the window's sleep and spin with no show and no window, for
  # comparison with the pacing benchmark's deadline errors.
  add_executable(desktop_timer_reference ${CMAKE_CURRENT_SOURCE_DIR}/desktop/timer_reference.cpp)
  target_link_libraries(desktop_timer_reference PRIVATE intro_warnings host_desktop)
endif()
