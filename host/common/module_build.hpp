// The build a module belongs to. Each module carries the identifier of the build that made it in
// an ELF note (name "intro", type kModuleBuildNoteType), which the program reads from the file and
// compares with its own before it loads the module: a module from another build (an upgrade half
// done, a copy from another build tree) is refused before any of its code runs, since it would
// call into a program whose functions and data it does not know.
//
// The identifier is the version, the commit (and a digest of its local changes, if any), the build
// type, the compiler and whether the sanitizers are in: what changes the code a module calls.
#pragma once

#include <cstdint>

#include "generated/build_info.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define INTRO_MODULE_BUILD_SANITIZED ", with the address sanitizer"
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INTRO_MODULE_BUILD_SANITIZED ", with the address sanitizer"
#endif
#endif
#ifndef INTRO_MODULE_BUILD_SANITIZED
#define INTRO_MODULE_BUILD_SANITIZED ""
#endif

#if INTRO_BUILD_MODIFIED
#define INTRO_MODULE_BUILD_CHANGES " and local changes " INTRO_BUILD_CHANGES
#else
#define INTRO_MODULE_BUILD_CHANGES ""
#endif

#if defined(__clang__)
#define INTRO_MODULE_BUILD_COMPILER "Clang " __clang_version__
#elif defined(__GNUC__)
#define INTRO_MODULE_BUILD_COMPILER "GCC " __VERSION__
#else
#define INTRO_MODULE_BUILD_COMPILER "an unknown compiler"
#endif

// Needs INTRO_VERSION and INTRO_BUILD_TYPE, as the build defines them for host_common and for
// the modules' note.
#define INTRO_MODULE_BUILD                                                         \
  "intro " INTRO_VERSION ", commit " INTRO_BUILD_COMMIT INTRO_MODULE_BUILD_CHANGES \
  ", " INTRO_BUILD_TYPE " build, " INTRO_MODULE_BUILD_COMPILER INTRO_MODULE_BUILD_SANITIZED

namespace host {

// The note's name and type.
inline constexpr char kModuleBuildNoteName[] = "intro";
inline constexpr std::uint32_t kModuleBuildNoteType = 1;

}  // namespace host
