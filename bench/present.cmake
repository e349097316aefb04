# Reduced flashing: the flash analyser over the whole show, the plan, one reduced picture.
if(TARGET host_common)
  add_executable(present_bench present/flashing_bench.cpp)
  target_link_libraries(present_bench PRIVATE intro_warnings host_present host_common core
                        benchmark::benchmark)
  target_compile_definitions(present_bench PRIVATE INTRO_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
