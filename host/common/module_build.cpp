// The build identifier of a module (host/common/module_build.hpp), compiled into every module as
// an ELF note: the linker gathers the allocated note sections into a PT_NOTE segment, which the
// program finds through the program headers alone, before it loads the file.
#include "host/common/module_build.hpp"

namespace {

constexpr char kIdentifier[] = INTRO_MODULE_BUILD;

// An ELF note: the sizes and the type, then the name and the identifier, each padded to 4 bytes.
struct BuildNote {
  std::uint32_t nameBytes;
  std::uint32_t identifierBytes;
  std::uint32_t type;
  char name[(sizeof host::kModuleBuildNoteName + 3) / 4 * 4];
  char identifier[(sizeof kIdentifier + 3) / 4 * 4];
};

[[gnu::used, gnu::section(".note.intro.build"), gnu::aligned(4)]] const BuildNote kBuildNote = {
    sizeof host::kModuleBuildNoteName, sizeof kIdentifier, host::kModuleBuildNoteType, "intro",
    INTRO_MODULE_BUILD};

}  // namespace
