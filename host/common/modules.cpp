#include "host/common/modules.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/common/file_service.hpp"
#include "host/common/module_build.hpp"
#include "host/common/output_file.hpp"

namespace host {
namespace {

// ---- The module file, checked before it is loaded ----------------------------------------------
//
// The loader maps a module's segments as its program headers describe them; a file cut short (an
// install or an upgrade that did not finish) is mapped past its end, and the first touch of the
// missing part ends the program by SIGBUS. So the file is read first: an ELF shared object of this
// program's class, byte order and machine, every segment and table inside the file, and the build
// identifier of this program in its note.

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kMachine = EM_RISCV;
#else
constexpr int kMachine = EM_NONE;  // not checked: the loader says it
#endif

constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

constexpr const char* kReinstall = "; install the program again";

// `size` bytes at `offset`, or fewer where the file ends there.
std::string readAt(int fd, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, bytes.data() + got, size - got, off_t(offset + got));
    if (n > 0) {
      got += std::size_t(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  bytes.resize(got);
  return bytes;
}

std::string bytesText(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The build identifier in the notes of the segment [offset, offset + size), or nothing.
std::optional<std::string> buildIdentifierIn(const std::string& notes) {
  std::size_t at = 0;
  auto padded = [](std::uint64_t n) { return (n + 3) / 4 * 4; };
  while (at + 12 <= notes.size()) {
    std::uint32_t nameBytes = 0, descBytes = 0, type = 0;
    std::memcpy(&nameBytes, notes.data() + at, 4);
    std::memcpy(&descBytes, notes.data() + at + 4, 4);
    std::memcpy(&type, notes.data() + at + 8, 4);
    const std::uint64_t name = at + 12;
    const std::uint64_t desc = name + padded(nameBytes);
    const std::uint64_t next = desc + padded(descBytes);
    if (next > notes.size()) return std::nullopt;
    if (type == kModuleBuildNoteType && nameBytes == sizeof kModuleBuildNoteName &&
        std::memcmp(notes.data() + name, kModuleBuildNoteName, sizeof kModuleBuildNoteName) == 0) {
      std::string identifier = notes.substr(desc, descBytes);
      if (!identifier.empty() && identifier.back() == '\0') identifier.pop_back();
      return identifier;
    }
    at = next;
  }
  return std::nullopt;
}

// Throws BrokenModule, saying what is wrong with the file at `place`, unless it is a module that
// this program can load.
void checkModuleFile(const char* what, const std::filesystem::path& place) {
  const std::string where = std::string("the ") + what + " module " + place.string();
  auto broken = [&](const std::string& why) { return BrokenModule(where + " " + why); };
  const int fd = ::open(place.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw broken(std::string("cannot be read: ") + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw broken(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw broken("is not a regular file" + std::string(kReinstall));
  const auto size = std::uint64_t(st.st_size);
  if (size == 0)
    throw broken("is empty (an install that did not finish?)" + std::string(kReinstall));
  const std::string head = readAt(fd, 0, sizeof(ElfW(Ehdr)));
  if (head.size() < SELFMAG || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0)
    throw broken("is not a module: not an ELF file" + std::string(kReinstall));
  auto cutShort = [&](std::uint64_t needed) {
    return broken("is cut short: it holds " + bytesText(size) + " of at least " +
                  bytesText(needed) + " (an install or an upgrade that did not finish?)" +
                  kReinstall);
  };
  if (head.size() > EI_CLASS && static_cast<unsigned char>(head[EI_CLASS]) != kClass)
    throw broken(std::string("is a ") +
                 (static_cast<unsigned char>(head[EI_CLASS]) == ELFCLASS32 ? "32-bit" : "64-bit") +
                 " file; this program is " + (kClass == ELFCLASS64 ? "64-bit" : "32-bit") +
                 kReinstall);
  if (head.size() > EI_DATA && static_cast<unsigned char>(head[EI_DATA]) != kByteOrder)
    throw broken("is for the other byte order" + std::string(kReinstall));
  if (head.size() < sizeof(ElfW(Ehdr))) throw cutShort(sizeof(ElfW(Ehdr)));
  ElfW(Ehdr) header;
  std::memcpy(&header, head.data(), sizeof header);
  if (kMachine != EM_NONE && header.e_machine != kMachine)
    throw broken("is for another kind of processor (ELF machine " +
                 std::to_string(header.e_machine) + ", this program's is " +
                 std::to_string(kMachine) + ")" + kReinstall);
  if (header.e_type != ET_DYN) throw broken("is not a shared object" + std::string(kReinstall));
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0)
    throw broken("has no program headers the loader can read" + std::string(kReinstall));
  // Everything the file says it holds must be inside it.
  std::uint64_t needed =
      std::uint64_t(header.e_phoff) + std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr));
  if (header.e_shoff != 0)
    needed = std::max(
        needed, std::uint64_t(header.e_shoff) + std::uint64_t(header.e_shnum) * header.e_shentsize);
  if (needed > size) throw cutShort(needed);
  const std::string table =
      readAt(fd, header.e_phoff, std::size_t(header.e_phnum) * sizeof(ElfW(Phdr)));
  std::optional<std::string> identifier;
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, table.data() + i * sizeof segment, sizeof segment);
    needed = std::max(needed, std::uint64_t(segment.p_offset) + segment.p_filesz);
    if (needed > size) continue;
    if (segment.p_type == PT_NOTE && !identifier && segment.p_filesz <= 1U << 20)
      identifier = buildIdentifierIn(readAt(fd, segment.p_offset, segment.p_filesz));
  }
  if (needed > size) throw cutShort(needed);
  if (!identifier)
    throw broken("is not a module of this program: it has no build identifier (this is " +
                 moduleBuildIdentifier() + ")" + kReinstall);
  if (*identifier != moduleBuildIdentifier())
    throw broken("belongs to another build of the program (" + *identifier + "; this is " +
                 moduleBuildIdentifier() + ")" + kReinstall);
}

// ---- Finding and loading ------------------------------------------------------------------------

// The places a module file is looked for, in order.
std::vector<std::filesystem::path> modulePlaces(const std::string& file) {
  std::vector<std::filesystem::path> places;
  if (const auto dir = executableDirectory()) {
    places.push_back((*dir / INTRO_MODULE_DIR / file).lexically_normal());
    places.push_back(*dir / file);
  }
  return places;
}

// Loads `file` from the first place that has it and returns its entry table `symbol`.
const void* load(const char* what, const std::string& file, const char* symbol) {
  const auto places = modulePlaces(file);
  for (const auto& place : places) {
    std::error_code ec;
    if (!std::filesystem::exists(place, ec)) continue;
    checkModuleFile(what, place);
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
      throw BrokenModule(std::string("cannot load the ") + what + " module " + place.string() +
                         ": " + ::dlerror());
    // The module stays loaded until the program ends.
    if (const void* entry = ::dlsym(module, symbol)) return entry;
    throw BrokenModule(std::string("the ") + what + " module " + place.string() + " has no " +
                       symbol + " (it belongs to another build of the program)");
  }
  std::string tried;
  for (const auto& place : places) tried += (tried.empty() ? "" : ", ") + place.string();
  throw UserError(std::string("this build has no ") + what + " module: " + file +
                  " is not installed (looked for " + (tried.empty() ? file : tried) + ")");
}

}  // namespace

std::string moduleBuildIdentifier() {
  return INTRO_MODULE_BUILD;
}

const WindowModule& windowModule() {
  static const auto* entry =
      static_cast<const WindowModule*>(load("window", "intro-window.so", "intro_window_module"));
  return *entry;
}

const ExportModule& exportModule() {
  static const auto* entry =
      static_cast<const ExportModule*>(load("export", "intro-export.so", "intro_export_module"));
  return *entry;
}

}  // namespace host
