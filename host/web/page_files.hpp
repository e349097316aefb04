// The data files as the page fetched them, read from WebAssembly: `Module.introFiles` maps each
// file's name to { url, bytes } or, when it could not be had, { url, bytes: null, problem }. The
// page's and the worker's WebAssembly both read them this way (the page hands the worker a copy).
#pragma once

#include <string_view>

#include "host/web/fetched_files.hpp"

namespace web {

FetchedFile fetchedFromPage(std::string_view name);

}  // namespace web
