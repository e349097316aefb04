// The messages of output files: the errors a user can cause and their one line each, the
// system's text for an error with the limit that was reached, and what a directory given as an
// output is told.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace host {

// An error the user can cause: the message says what and where.
class UserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A signal asked the program to stop while it waited on its output (a FIFO without a reader yet,
// a full pipe), or the work stopped for one. The caller stops as it would at its next step
// (interruptSignal() says which) and says what is left at the target.
class Interrupted : public std::exception {
 public:
  explicit Interrupted(const char* left = "nothing was written") : left_(left) {}
  const char* what() const noexcept override { return "interrupted"; }
  // What the interruption leaves, for the message: "no file was left behind", "nothing was
  // written" or "what was written is incomplete" (OutputFile::leftBehind()).
  const char* left() const noexcept { return left_; }

 private:
  const char* left_;
};

// The system's text for `err`, with the limit that was reached where it is one (the file-size
// limit for EFBIG, the open-file limit for EMFILE).
std::string describeError(int err);

// Texts that go to standard output only (the help, the version, the flash check's report): once
// printed, `exitCode`; a standard output that could not take them all (closed, a full device) is
// one line on stderr naming `what` and exit code 1, as for any output that is lost. errno is
// cleared before the text is printed, so that a failure while printing is the one seen.
int printedToStandardOutput(int exitCode, const char* what);

// When `path` names a directory rather than a file (one that exists, or a link to one, or a name
// that ends in "/", "/." or "/.."): why it cannot be the output, with a file in it named
// `exampleFile` as the example ("it is a directory; name a file in it, such as clips/show.mp4").
// Otherwise empty.
std::string whyADirectory(const std::string& path, const std::string& exampleFile);

// "cannot write TARGET: WHY" ("to standard output" for "-"), as every failure of an output says it.
UserError cannotWrite(const std::string& target, const std::string& why);

}  // namespace host
