# The whole show on the virtual clock, timed step by step (bench/virtual_run_bench.cpp, run by
# hand). Natively it is one of the benchmarks; the web preset builds the same program for node,
# over the page's own copy of the core, so that it measures what a seek in the page replays.
if(EMSCRIPTEN)
  add_executable(virtual_run_bench ${CMAKE_CURRENT_LIST_DIR}/virtual_run_bench.cpp)
  target_link_libraries(virtual_run_bench PRIVATE intro_warnings web_core)
  set_target_properties(virtual_run_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(virtual_run_bench PRIVATE
    -fexceptions
    -sENVIRONMENT=node
    -sNODERAWFS=1
    -sEXIT_RUNTIME=1
    -sINITIAL_MEMORY=16777216)
else()
  add_executable(virtual_run_bench ${CMAKE_CURRENT_LIST_DIR}/virtual_run_bench.cpp)
  target_link_libraries(virtual_run_bench PRIVATE intro_warnings core)
endif()
