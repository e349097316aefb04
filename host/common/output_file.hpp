// Writing an output file so that a failure or an interruption never leaves a partial file that
// looks complete: a regular target is written to a temporary file beside it and renamed over it
// at the end; a device or FIFO target (/dev/null, a pipe) is written in place; "-" is stdout.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace host {

// An error the user can cause: the message says what and where.
class UserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SIGINT and SIGTERM set this flag instead of killing the program, so that long runs can stop
// cleanly at the next retrace.
void installInterruptHandlers();
bool interruptRequested();
int interruptSignal();  // the signal that was received, 0 if none

class OutputFile {
 public:
  // Opens the target or its temporary; throws UserError when that cannot be done.
  explicit OutputFile(std::string target);
  ~OutputFile();  // removes the temporary when commit() was not reached
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks, before any work, that the target can be written. Throws UserError.
  static void checkWritable(const std::string& target);

  void write(const void* data, std::size_t size);  // throws UserError
  // Flushes and closes; renames the temporary over the target. Throws UserError.
  void commit();
  // Removes the temporary (if any) without committing.
  void abandon();

  const std::string& target() const { return target_; }
  // Where the bytes go before commit() (the temporary, the target itself, or "-").
  const std::string& writingPath() const { return path_; }
  int fd() const { return fd_; }

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool temporary_ = false;
  bool done_ = false;
};

}  // namespace host
