# LZ4 for the web and cross builds, compiled from Debian's source package `lz4`: WebAssembly has
# no binary package, a cross build has no library of its target to link, and Emscripten's own
# ports download theirs at build time. scripts/install-deps.sh
# (list web, entry source:lz4) fetches the sources with `apt-get source` into
# .cache/debian-sources/lz4/. Only lib/lz4.c is built: the block format, which is all the record
# store uses (no frames, no high-compression mode, no xxhash).
#
# intro_add_lz4(NAME [COMPILE_OPTIONS ...]) makes the static library NAME of it: the page's
# without threads, the tests' with them (WebAssembly objects built with and without shared memory
# do not link together).
set(INTRO_LZ4_SOURCE_DIR ${PROJECT_SOURCE_DIR}/.cache/debian-sources/lz4 CACHE PATH
    "LZ4's sources (Debian's source package lz4) for the web and cross builds")
if(NOT EXISTS ${INTRO_LZ4_SOURCE_DIR}/lib/lz4.c)
  message(FATAL_ERROR "LZ4's sources are not at ${INTRO_LZ4_SOURCE_DIR}/lib/lz4.c: run "
                      "`bash scripts/install-deps.sh web` (it fetches Debian's source package "
                      "lz4 there), or set INTRO_LZ4_SOURCE_DIR")
endif()
file(STRINGS ${INTRO_LZ4_SOURCE_DIR}/VERSION INTRO_LZ4_VERSION LIMIT_COUNT 1)
message(STATUS "LZ4 from Debian's sources ${INTRO_LZ4_VERSION} in ${INTRO_LZ4_SOURCE_DIR}")
enable_language(C)

function(intro_add_lz4 name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMPILE_OPTIONS")
  add_library(${name} STATIC ${INTRO_LZ4_SOURCE_DIR}/lib/lz4.c)
  # The library's own code, not ours: its warnings are not the project's to fix.
  target_compile_options(${name} PRIVATE -O3 -w ${arg_COMPILE_OPTIONS})
  target_include_directories(${name} SYSTEM PUBLIC ${INTRO_LZ4_SOURCE_DIR}/lib)
endfunction()
