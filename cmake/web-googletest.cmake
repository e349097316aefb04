# GoogleTest for cross builds (WebAssembly, aarch64): no prebuilt library exists for the target,
# so it is built from Debian's sources (package googletest, /usr/src/googletest) as part of the
# project. find_package(GTest) then finds these targets instead of searching the target's sysroot.
# Included right after project(intro) through CMAKE_PROJECT_intro_INCLUDE (set by the web preset
# and the aarch64 toolchain file).
if(NOT INTRO_TESTS STREQUAL "OFF" AND NOT TARGET GTest::gtest_main)
  set(INTRO_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  if(NOT EXISTS ${INTRO_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found at ${INTRO_GOOGLETEST_SOURCE_DIR} "
                        "(install Debian's googletest package, or set INTRO_GOOGLETEST_SOURCE_DIR)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${INTRO_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The web build's tests run shows on several threads and stop them by throwing.
  if(EMSCRIPTEN)
    target_compile_options(gtest PUBLIC -pthread -fexceptions)
  endif()
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  # A package configuration that says "found": the targets above already exist.
  set(_intro_gtest_config ${CMAKE_BINARY_DIR}/googletest-config)
  file(WRITE ${_intro_gtest_config}/GTestConfig.cmake "# GoogleTest built from source with the project\n")
  file(WRITE ${_intro_gtest_config}/GTestConfigVersion.cmake
       "set(PACKAGE_VERSION 1.12.1)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(GTest_DIR ${_intro_gtest_config} CACHE PATH "" FORCE)
endif()
