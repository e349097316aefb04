// What the page asks the show's module about its links (web/links.js): the record a link opens,
// or why it opens none, and the link to the record on screen.
#include <emscripten.h>

#include <string>

#include "host/web/links.hpp"

extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_read_link(const char* fragment) {
  static std::string answer;
  answer = web::readLinkJson(fragment == nullptr ? "" : fragment);
  return answer.c_str();
}

// The link to the moment on screen: `record`, at `clockMs` on the show's clock (which says how
// much of the closing delay has gone).
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_link_to_moment(int record, double clockMs) {
  static std::string answer;
  answer = web::linkToMoment(static_cast<std::uint32_t>(record < 0 ? 0 : record),
                             clockMs <= 0 ? 0 : static_cast<std::uint64_t>(clockMs * 1e6 + 0.5));
  return answer.c_str();
}
