# The web edition's tests.
#
# In the native build: the record-hash tool (record_hashes), which turns `intro --capture -` into
# one hash line per record, and a check that it agrees with hashes taken inside the show.
#
# In the web build (Emscripten): every test program runs in WebAssembly under node, the
# cross-compiling emulator (node --no-experimental-fetch, reading the host's files directly), and
# a test compares the hash lines of the web build's whole show with those of the native build.

# The web host's data files and hash lines, in both builds.
add_executable(web_host_tests ${CMAKE_SOURCE_DIR}/web/tests/web_host_test.cpp
                              ${CMAKE_SOURCE_DIR}/host/web/fetched_files.cpp)
target_link_libraries(web_host_tests PRIVATE core GTest::gtest_main)
gtest_discover_tests(web_host_tests DISCOVERY_TIMEOUT 60)

if(NOT EMSCRIPTEN)
  add_executable(record_hashes ${CMAKE_SOURCE_DIR}/host/web/record_hashes.cpp)
  target_link_libraries(record_hashes PRIVATE core)
  set_target_properties(record_hashes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # A stream that stops inside a record is refused, and the message says where. (In a cross
  # build the tool runs under the emulator.)
  string(REPLACE ";" " " run_on_target "${CMAKE_CROSSCOMPILING_EMULATOR}")
  add_test(NAME record_hashes_refuses_a_cut_stream
    COMMAND bash -c "head -c 70000 /dev/zero | ${run_on_target} $<TARGET_FILE:record_hashes>; test $? -eq 1")
  add_test(NAME record_hashes_names_the_cut_record
    COMMAND bash -c "head -c 70000 /dev/zero | ${run_on_target} $<TARGET_FILE:record_hashes> 2>&1")
  set_tests_properties(record_hashes_names_the_cut_record PROPERTIES
    PASS_REGULAR_EXPRESSION "record_hashes: the stream ends inside record 1 \\(5232 of its 64768 bytes\\)")
  return()
endif()

# The tests run shows on several threads at once, so everything linked into them is built with
# WebAssembly threads (node's workers; a pool started with the program, so that a thread starts
# without first returning to node's event loop). The page's own copy of the core (web_core) stays
# without threads: a page with shared memory would need cross-origin isolation from its server.
set_property(TARGET core host_present host_player gtest gtest_main APPEND PROPERTY COMPILE_OPTIONS -pthread)

# The test programs' link: threads, exceptions on (the fixtures stop a show by throwing), the
# host's files reachable (the tests read the repository's data files), room for whole-show
# captures.
function(intro_web_test_links)
  get_property(targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_compile_options(${t} PRIVATE -pthread)
      target_link_options(${t} PRIVATE -pthread -sPTHREAD_POOL_SIZE=4 -fexceptions -sNODERAWFS=1
        -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sENVIRONMENT=node,worker
        -Wno-pthreads-mem-growth)
    endif()
  endforeach()
endfunction()
# Deferred to the end of this directory, so that suites included after this one are covered too.
cmake_language(DEFER DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} CALL intro_web_test_links)

set(INTRO_NATIVE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "The native build whose capture the web build is compared with")
add_test(NAME web_capture_matches_native
  COMMAND bash ${CMAKE_SOURCE_DIR}/web/tests/compare-captures.sh
          ${INTRO_NATIVE_BUILD_DIR}
          ${CMAKE_SOURCE_DIR}/data web
          "node --no-experimental-fetch ${CMAKE_BINARY_DIR}/intro_capture_hashes.js ${CMAKE_SOURCE_DIR}/data")

# The comparison itself catches a difference: one changed colour-table hash is named by record.
add_test(NAME web_capture_comparison_names_the_first_difference
  COMMAND bash ${CMAKE_SOURCE_DIR}/web/tests/compare-captures.sh
          ${INTRO_NATIVE_BUILD_DIR}
          ${CMAKE_SOURCE_DIR}/data web
          "node --no-experimental-fetch ${CMAKE_BINARY_DIR}/intro_capture_hashes.js ${CMAKE_SOURCE_DIR}/data | sed '1001s/ [0-9a-f]*$/ 0000000000000000/'")
set_tests_properties(web_capture_comparison_names_the_first_difference PROPERTIES
  PASS_REGULAR_EXPRESSION "first difference at record 1000: the colour table differs")

# The page's code with both pictures inside stays under 200 kB gzipped.
add_test(NAME web_page_size
  COMMAND bash ${CMAKE_SOURCE_DIR}/web/tests/check-size.sh ${CMAKE_BINARY_DIR}/site 200000)

# The web archive is the site, whole.
add_test(NAME web_archive_holds_the_site
  COMMAND bash ${CMAKE_SOURCE_DIR}/web/tests/check-archive.sh
          ${CMAKE_BINARY_DIR}/intro-${PROJECT_VERSION}-web.zip ${CMAKE_BINARY_DIR}/site)
set_tests_properties(web_archive_holds_the_site PROPERTIES SKIP_RETURN_CODE 77)
