# What every build of the show needs, native, web and fuzz alike: the flags that keep its
# arithmetic exact, the warnings, the core's source list and the one function that makes a core
# library from it. Included by the project's root and by the fuzz build (tests/fuzz/).
#
#   intro_determinism   INTERFACE: no fused multiply-adds (-ffp-contract=off), no -ffast-math.
#                       Linked PUBLIC by every core library, so whatever uses the core's inline
#                       arithmetic gets it too.
#   intro_warnings      INTERFACE: -Wall -Wextra, and -Werror under INTRO_WERROR. Linked PRIVATE
#                       by each of the project's own targets.
#   intro_add_core(NAME [COMPILE_OPTIONS ...] [LINK_OPTIONS ...] [PRIVATE_OPTIONS ...])
#                       a static library of the whole core with its embedded pictures, and
#                       NAME_headers, an INTERFACE target with what code that includes the core's
#                       headers needs without linking the core (the program's modules, which use
#                       the program's own copy of it).
include_guard(GLOBAL)

get_filename_component(INTRO_ROOT_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/EmbedBinary.cmake)

option(INTRO_WERROR "Treat warnings as errors" OFF)
option(INTRO_SOFT_EXTENDED
  "Use the software 64-bit-significand arithmetic even where long double is the x87 format" OFF)

# The pictures are defined to the bit: -march=native or -ffast-math anywhere would change them.
string(TOUPPER "${CMAKE_BUILD_TYPE}" intro_build_type)
foreach(flags CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_${intro_build_type})
  if("${${flags}}" MATCHES "-march=native|-ffast-math|-Ofast|-funsafe-math-optimizations")
    message(FATAL_ERROR "${flags} has \"${CMAKE_MATCH_0}\", which changes the show's pictures; "
                        "leave it out (the build keeps -ffp-contract=off itself)")
  endif()
endforeach()

if(NOT TARGET intro_determinism)
  add_library(intro_determinism INTERFACE)
  target_compile_options(intro_determinism INTERFACE -ffp-contract=off -fno-fast-math)
  add_library(intro_warnings INTERFACE)
  target_compile_options(intro_warnings INTERFACE -Wall -Wextra $<$<BOOL:${INTRO_WERROR}>:-Werror>)
endif()

# The core's sources, folder by folder from the bottom layer up (docs/ARCHITECTURE.md). A test
# (core_sources_are_all_listed) fails when a core folder holds a .cpp file missing here.
set(INTRO_CORE_SOURCES
  numbers/ext.cpp
  numbers/nearest.cpp
  numbers/rounded_forms.cpp
  numbers/soft.cpp
  numbers/trig.cpp
  display/blit.cpp
  display/buffers.cpp
  display/pixels.cpp
  display/vga.cpp
  assets/data_files.cpp
  text/bitmap_text.cpp
  text/title_card.cpp
  text/wave_scroller.cpp
  scenes/dot_grid.cpp
  scenes/orbit_feedback.cpp
  scenes/palette_cycle.cpp
  scenes/point_light.cpp
  scenes/zoom.cpp
  show/run.cpp
  show/show_sequence.cpp)
list(TRANSFORM INTRO_CORE_SOURCES PREPEND ${INTRO_ROOT_DIR}/)

# A static library of the core (plain C++ that links nothing but the standard library) with the
# two built-in pictures embedded; COMPILE_OPTIONS and LINK_OPTIONS are the build's own (threads,
# exceptions), PUBLIC so that what links the core is built the same way; PRIVATE_OPTIONS are for
# the core's own files alone (instrumentation).
function(intro_add_core name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMPILE_OPTIONS;LINK_OPTIONS;PRIVATE_OPTIONS")
  set(pictures ${CMAKE_CURRENT_BINARY_DIR}/${name}_pictures.cpp)
  embed_binary(OUTPUT ${pictures}
    NAMESPACE assets
    FILES ${INTRO_ROOT_DIR}/assets/cloud_picture.bin kCloudPictureBytes
          ${INTRO_ROOT_DIR}/assets/logo_image.bin kLogoImageBytes)
  add_library(${name}_headers INTERFACE)
  target_include_directories(${name}_headers INTERFACE ${INTRO_ROOT_DIR})
  target_compile_features(${name}_headers INTERFACE cxx_std_20)
  target_link_libraries(${name}_headers INTERFACE intro_determinism)
  if(INTRO_SOFT_EXTENDED)
    target_compile_definitions(${name}_headers INTERFACE INTRO_SOFT_EXTENDED=1)
  endif()
  if(arg_COMPILE_OPTIONS)
    target_compile_options(${name}_headers INTERFACE ${arg_COMPILE_OPTIONS})
  endif()
  add_library(${name} STATIC ${INTRO_CORE_SOURCES} ${pictures})
  target_link_libraries(${name} PUBLIC ${name}_headers PRIVATE intro_warnings)
  if(arg_LINK_OPTIONS)
    target_link_options(${name} PUBLIC ${arg_LINK_OPTIONS})
  endif()
  if(arg_PRIVATE_OPTIONS)
    target_compile_options(${name} PRIVATE ${arg_PRIVATE_OPTIONS})
  endif()
endfunction()
