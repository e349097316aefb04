# The record store: its fill, its size, the worst of 200 random seeks.
if(TARGET records)
  add_executable(records_bench ${CMAKE_CURRENT_LIST_DIR}/records/store_bench.cpp)
  target_link_libraries(records_bench PRIVATE intro_warnings records core benchmark::benchmark)
  target_compile_definitions(records_bench PRIVATE INTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
