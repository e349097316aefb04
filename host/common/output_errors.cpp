/*
 * Words the failures of outputs and settles whether text sent to standard output arrived. The
 * system's text for an errno value is composed in one place, which the check of standard output
 * uses for its own message too. Errors are returned to the caller to throw; only the check of
 * standard output prints.
 */
#include "host/common/output_errors.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "host/common/startup.hpp"

namespace host {

namespace fs = std::filesystem;

UserError cannotWrite(const std::string& target, const std::string& why) {
  // "-" is the user's word for standard output, not a name.
  return UserError("cannot write " + (target == "-" ? std::string("to standard output") : target) +
                   ": " + why);
}

std::string describeError(int err) {
  std::string text = std::strerror(err);
  rlimit limit{};
  // An unlimited setting adds nothing, since the error then has another cause.
  if (err == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    text += " (the limit on the size of a file is " + std::to_string(limit.rlim_cur) +
            " bytes: ulimit -f)";
  if (err == EMFILE && ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    text += " (the limit on open files is " + std::to_string(limit.rlim_cur) + ": ulimit -n)";
  return text;
}

int printedToStandardOutput(int exitCode, const char* what) {
  // cout goes first because, while synchronised with stdio, its text passes through stdout's
  // buffer.
  std::cout.flush();
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && std::cout.good()) return exitCode;
  const int err = errno;
  if (err == EPIPE && !ignoredAtStart(SIGPIPE)) endByBrokenPipe();
  // The stream can be marked failed while errno is 0; EIO then stands in, so the message does not
  // report success.
  const std::string why = closedAtStart(STDOUT_FILENO)
                              ? std::string("it was closed when the program started")
                              : describeError(err != 0 ? err : EIO);
  std::fprintf(stderr, "intro: cannot write %s to standard output: %s\n", what, why.c_str());
  return 1;
}

std::string whyADirectory(const std::string& path, const std::string& exampleFile) {
  if (path.empty()) return "";
  const fs::path p(path);
  const std::string last = p.filename().string();
  const std::string example = ", such as " + (p / exampleFile).lexically_normal().string();
  std::error_code ec;
  // A failed lookup counts as no directory instead of throwing, so a missing "clips/" is still
  // caught below by its empty last part.
  if (fs::is_directory(p, ec)) return "it is a directory; name a file in it" + example;
  if (last.empty() || last == "." || last == "..")
    return "the name is a directory's (it ends in \"" + (last.empty() ? std::string("/") : last) +
           "\"); name a file in it" + example;
  return "";
}

}  // namespace host
