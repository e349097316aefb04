# Reduced flashing: the flash analyser over the whole show, the plan, one reduced picture.
if(TARGET host_common)
  add_executable(present_bench present/flashing_bench.cpp)
  target_link_libraries(present_bench PRIVATE intro_warnings host_present host_common core
                        benchmark::benchmark)
  target_compile_definitions(present_bench PRIVATE INTRO_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
# The window's plan made beside the record store's fill: the count in the producer's loop or on a
# second thread, the plan's remaining half, R once the store is full.
if(TARGET host_common AND TARGET records)
  add_executable(flash_plan_bench present/store_plan_bench.cpp)
  target_link_libraries(flash_plan_bench PRIVATE intro_warnings host_present host_common core
                        benchmark::benchmark)
  target_compile_definitions(flash_plan_bench PRIVATE INTRO_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
