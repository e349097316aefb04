# The window host: the cost of scaling one picture (a Google Benchmark). The pacing benchmark of
# the whole show in a window is bench/desktop/pacing.sh, run by hand (about 70 s a run).
if(TARGET host_desktop)
  add_executable(desktop_bench ${CMAKE_CURRENT_SOURCE_DIR}/desktop/scaler_bench.cpp)
  target_link_libraries(desktop_bench PRIVATE host_desktop benchmark::benchmark)
endif()
