// The data files of the real program: where "font.fnt" and "off.sin" are looked for, how they are
// read from disk, and what is said when one cannot be used. They are read once, before the show
// starts, into the value that every show of the run reads them from.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/data_files.hpp"

namespace host {

// The places tried for a data file, in order: `dataDir` alone when one is given; otherwise the
// current directory, then beside the executable (as in the build tree), then the installed data
// folder found from the executable's place (bin/../share/intro); a folder already listed is not
// listed again.
std::vector<std::filesystem::path> dataFilePlaces(
    std::string_view name, const std::optional<std::filesystem::path>& dataDir);

// Reads "font.fnt", then "off.sin", each from the first of its places where the name exists. Only
// regular files are read (opened without blocking, so a FIFO or device never hangs the show); at
// most the table's size is read. Every problem is one warning line on `warnings` (nothing when it
// is null) that names the file and the places tried; the value then holds what could be read, and
// the show goes on with zeros in the rest of the table. Running out of descriptors is no problem
// of a file's: it throws host::UserError, naming the limit.
assets::DataFiles readDataFiles(const std::optional<std::filesystem::path>& dataDir,
                                std::FILE* warnings = stderr);

// The directory that holds the running executable, if the system tells.
std::optional<std::filesystem::path> executableDirectory();

}  // namespace host
