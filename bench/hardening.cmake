# Reading the data files: a huge file costs no more than one of the table's size.
if(TARGET host_common)
  add_executable(hardening_bench hardening/data_files_bench.cpp)
  target_link_libraries(hardening_bench PRIVATE intro_warnings host_common core benchmark::benchmark)
endif()
