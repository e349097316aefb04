/*
 * Copies a file the page holds in JavaScript into a FetchedFile in WebAssembly memory: its length
 * is asked first, then a vector of that size is filled.
 */
#include "host/web/page_files.hpp"

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// clang-format off
EM_JS(int, introFileLength, (const char* name), {
  const f = Module.introFiles[UTF8ToString(name)];
  return f && f.bytes ? f.bytes.length : -1;
});
// Checks nothing: the file must have bytes, and the destination room for all of them.
EM_JS(void, introFileCopy, (const char* name, std::uint8_t* destination), {
  HEAPU8.set(Module.introFiles[UTF8ToString(name)].bytes, destination);
});
// which = 0: where the file was fetched from; 1: why it could not be.
EM_JS(void, introFileText, (const char* name, int which, char* out, int capacity), {
  const f = Module.introFiles[UTF8ToString(name)] || {};
  stringToUTF8(String((which === 0 ? f.url : f.problem) || ""), out, capacity);
});
// clang-format on

namespace web {
namespace {

std::string fileText(const char* name, int which) {
  std::array<char, 1024> buffer{};
  introFileText(name, which, buffer.data(), static_cast<int>(buffer.size()));
  // The text ends at its zero byte, so at most 1023 bytes are kept.
  return buffer.data();
}

}  // namespace

FetchedFile fetchedFromPage(std::string_view name) {
  const std::string n(name);
  const int length = introFileLength(n.c_str());
  // A negative length covers both an unknown name and null bytes; 0 is a file that was obtained
  // but is empty.
  if (length < 0) return FetchedFile::missing(fileText(n.c_str(), 1));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (length > 0) introFileCopy(n.c_str(), bytes.data());
  return FetchedFile::provided(fileText(n.c_str(), 0), std::move(bytes));
}

}  // namespace web
