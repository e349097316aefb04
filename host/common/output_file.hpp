// Writing an output file so that a failure or an interruption never leaves a partial file that
// looks complete, and never changes what the name given stands for.
//
// The target is resolved first. Symbolic links are followed to the file they lead to (a dangling
// link to the file it names, which is created), so that a link stays a link and its file gets the
// output; the temporary goes beside that file. A link in a folder with the sticky bit that anyone
// may write in (/tmp) is followed only when it belongs to the user or to the folder's owner, the
// kernel's rule for such folders (fs.protected_symlinks), whatever the setting. Then, by what the
// target is:
// - "-", or a name of one of the program's own descriptors (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N): that descriptor is written, whatever it is open on;
// - a device or a FIFO: written in place (opening a FIFO waits for its reader);
// - a new file: written to a temporary beside it and renamed into place. The temporary is an
//   unnamed file (O_TMPFILE) where the file system makes one, given its name only when complete
//   (linkat), so that nothing of it remains whatever ends the program; elsewhere it is
//   ".NAME.part-XXXXXX", locked while it is written, and a later run that writes NAME names each
//   such file that no run holds in a warning (it may be the only copy of an output: see commit());
// - an existing regular file, which must be writable: when a new file in its place can have its
//   mode and its owner and be its only name, the temporary is given them and renamed over it, so
//   that a reader sees the old file or the whole new one. Otherwise (it has other hard links or
//   extended attributes, it belongs to someone the program cannot give a file to, or it lies in a
//   folder with the sticky bit that lets only its owner replace it) the whole temporary is copied
//   into it when complete, so that it keeps its inode, its owner, its mode and all its names; the
//   room for the whole new content is reserved first, so that a disk too full for it leaves the
//   old file as it was. A
//   writable file in a folder that takes no new file is filled the same way from a temporary in
//   the temporary folder ($TMPDIR, else /tmp).
//
// Writes go on through interruptions that do not ask the program to stop, wait while a
// non-blocking descriptor is full, and end with Interrupted when a signal asks the program to
// stop while it waits. A reader that went away (EPIPE) ends the program by SIGPIPE, quietly, as any
// filter ends (or, when the program was started with SIGPIPE ignored, is an error).
//
// The files, one job each: output_target.* (what a name leads to), output_file.cpp (the way
// chosen, the descriptor and in-place writers, the writes), output_temporary.cpp (the temporary,
// its rename or copy), output_errors.* (the messages); the signals are the start-up's
// (startup.hpp).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The errors and messages of outputs, and the interrupt flag, which callers of OutputFile use.
#include "host/common/output_errors.hpp"
#include "host/common/startup.hpp"

namespace host {

// The first of NAME, NAME-2, NAME-3, ... (the number before the extension) that no file has, in
// a folder that can take a new file. Throws UserError when the folder cannot be looked into or
// written, or every name is taken.
std::string firstFreeName(const std::string& wanted);

class OutputFile {
 public:
  // What to do when the name is taken at the end: replace the file (the target named by the
  // user), or keep it and take the next free name, NAME-2.EXT, NAME-3.EXT, ... (a name the
  // program chose itself).
  enum class Existing { replace, keep };

  // Opens the target (or its temporary); throws UserError when that cannot be done, or
  // Interrupted when a signal came while it waited for a FIFO's reader.
  explicit OutputFile(std::string target, Existing existing = Existing::replace);
  ~OutputFile();  // removes the temporary when commit() was not reached
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks, before any work, that the target can be written as described above. Throws
  // UserError.
  static void checkWritable(const std::string& target);
  // Whether the output will be a file that can be gone back into and read again (not a pipe, a
  // device or a descriptor). Throws UserError as checkWritable does.
  static bool willBeSeekable(const std::string& target);

  void write(const void* data, std::size_t size);  // throws UserError, Interrupted
  // Moves within a seekable output (lseek's arguments); the new offset, or -errno.
  std::int64_t seek(std::int64_t offset, int whence);
  // Reads back what a seekable output holds at `offset`, without moving the write position; the
  // bytes read, or -errno. (FFmpeg's .mp4 muxer reads its file again to move the index to the
  // front: it does so through this, on the same descriptor.)
  std::int64_t readAt(void* data, std::size_t size, std::int64_t offset) const;
  std::int64_t size() const;  // of a seekable output, or -errno
  // Completes the target from what was written. Throws UserError (a copy into an existing file
  // that fails part-way keeps the whole output in a named temporary and says where).
  void commit();
  // Removes the temporary (if any) without committing; returns leftBehind().
  const char* abandon();
  // What an output given up now leaves at the target, in words for a message: "no file was left
  // behind" (a temporary, removed), "nothing was written" or "what was written is incomplete" (a
  // pipe, a device or a descriptor, which the reader may already hold part of).
  const char* leftBehind() const;

  // The name given; after commit(), the name written (another one with Existing::keep).
  const std::string& target() const { return target_; }
  // Where the bytes go before commit(): the temporary (empty when it is unnamed), the file or
  // device itself, or "-".
  const std::string& writingPath() const { return writingPath_; }
  bool seekable() const;
  // Whether the bytes reach the target as they are written, so that an unfinished output leaves
  // part of them there (a pipe, a device, a descriptor).
  bool writesInPlace() const;
  std::uint64_t bytesWritten() const { return written_; }

 private:
  enum class Way { descriptor, inPlace, rename, copyInto };

  // Beside the target, or in `elsewhere` when that is given.
  void createTemporary(mode_t mode, const std::string& elsewhere = {});
  // Gives an unnamed temporary the name `name`; false with errno set when that fails (EEXIST:
  // the name is taken).
  bool linkTemporary(const std::string& name);
  // Gives an unnamed temporary a free ".NAME.part-XXXXXX" name in its folder. Throws UserError.
  void nameTemporary();
  void placeUnnamed();
  void openTargetToCopyInto();
  void copyIntoTarget();
  void renameKeepingOthers();

  std::string target_;
  std::string path_;             // the file the target resolves to
  std::string writingPath_;      // the temporary, path_, or "-"; empty for an unnamed temporary
  std::string temporaryFolder_;  // where the temporary is
  bool unnamed_ = false;         // the temporary is an O_TMPFILE file
  Way way_ = Way::rename;
  Existing existing_;
  int fd_ = -1;
  int targetFd_ = -1;  // Way::copyInto: the existing file, open for writing
  mode_t finalMode_ = 0;
  bool setMode_ = false;
  bool done_ = false;
  std::uint64_t written_ = 0;
};

}  // namespace host
