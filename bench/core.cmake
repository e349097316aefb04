# The cost of one frame of each scene, and of a whole capture.
add_executable(core_bench ${CMAKE_CURRENT_SOURCE_DIR}/core_bench.cpp)
target_link_libraries(core_bench PRIVATE intro_warnings host_capture core benchmark::benchmark)
target_compile_definitions(core_bench PRIVATE INTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
