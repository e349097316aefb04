# The .mp4 export against the ffmpeg command line, and the Y'CbCr plane filling.
if(TARGET host_export)
  add_executable(export_bench ${CMAKE_CURRENT_SOURCE_DIR}/export/export_bench.cpp)
  target_link_libraries(export_bench PRIVATE intro_warnings host_export host_common core
                        benchmark::benchmark)
  target_compile_definitions(export_bench PRIVATE INTRO_EXECUTABLE="$<TARGET_FILE:intro>")
  add_dependencies(export_bench intro)
endif()
