// Replacing a file that is there: it keeps its mode and its owner, whether the program can put a
// new file in its place (its own file in its own folder) or has to write into the old one (another
// user's file that it may write, in a folder with the sticky bit or one it may not write). A file
// it may not write is refused in one line before any work is done, so that no temporary ever
// appears. A new file's mode follows the umask as the shell's ">" gives it.
//
// Most cases need two users: they run as root, with the program started as "nobody".
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/capture_digest.hpp"
#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

const std::vector<std::uint8_t> kOldContent = {'o', 'l', 'd', '\n'};

struct PermissionSite {
  std::string target;
  std::optional<uid_t> uid;  // the program runs as this user
  std::optional<gid_t> gid;
  std::optional<mode_t> umask;
  std::string error;  // a refusal: part of its one line; otherwise the stream must be written
  mode_t mode = 0;    // the target's mode afterwards
  uid_t owner = 0;    // and its owner
  std::string skip;
};

// The user "nobody", when this test runs as root.
std::optional<passwd> nobody() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* p = ::getpwnam("nobody");
  if (p == nullptr) return std::nullopt;
  return *p;
}

// The folder `dir` given `mode`, and in it "show.cap" with the old content, `fileMode` and owner.
void oldFile(const TempDir& dir, mode_t mode, mode_t fileMode, uid_t owner, gid_t group) {
  writeFile(dir / "show.cap", kOldContent);
  ASSERT_EQ(::chown((dir / "show.cap").c_str(), owner, group), 0);
  ASSERT_EQ(::chmod((dir / "show.cap").c_str(), fileMode), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), mode), 0);
}

PermissionSite asNobody(const TempDir& dir, std::string error, mode_t mode, uid_t owner) {
  PermissionSite s;
  const auto user = nobody();
  s.target = dir / "show.cap";
  s.uid = user->pw_uid;
  s.gid = user->pw_gid;
  s.error = std::move(error);
  s.mode = mode;
  s.owner = owner;
  return s;
}

struct PermissionCase {
  const char* label;
  bool needsTwoUsers;
  std::function<PermissionSite(const TempDir& dir)> make;
};

const PermissionCase kPermissionCases[] = {
    {"own_file_keeps_its_mode", false,
     [](const TempDir& dir) {
       oldFile(dir, 0755, 0640, ::geteuid(), ::getegid());
       PermissionSite s;
       s.target = dir / "show.cap";
       s.mode = 0640;
       s.owner = ::geteuid();
       return s;
     }},
    {"new_file_takes_the_umask", false,
     [](const TempDir& dir) {
       PermissionSite s;
       s.target = dir / "show.cap";
       s.umask = 007;
       s.mode = 0660;
       s.owner = ::geteuid();
       return s;
     }},
    {"another_users_file_keeps_its_owner", true,
     [](const TempDir& dir) {
       const auto user = nobody();
       oldFile(dir, 0755, 0604, user->pw_uid, user->pw_gid);
       PermissionSite s;
       s.target = dir / "show.cap";
       s.mode = 0604;
       s.owner = user->pw_uid;
       return s;
     }},
    {"sticky_folder_another_users_writable_file", true,
     [](const TempDir& dir) {
       oldFile(dir, 01777, 0666, 0, 0);
       return asNobody(dir, "", 0666, 0);
     }},
    {"sticky_folder_another_users_read_only_file", true,
     [](const TempDir& dir) {
       oldFile(dir, 01777, 0644, 0, 0);
       return asNobody(dir, "Permission denied", 0644, 0);
     }},
    {"read_only_folder_writable_file", true,
     [](const TempDir& dir) {
       oldFile(dir, 0555, 0666, 0, 0);
       return asNobody(dir, "", 0666, 0);
     }},
    {"own_read_only_file", true,
     [](const TempDir& dir) {
       const auto user = nobody();
       oldFile(dir, 0777, 0444, user->pw_uid, user->pw_gid);
       return asNobody(dir, "Permission denied", 0444, user->pw_uid);
     }},
};

void PrintTo(const PermissionCase& c, std::ostream* os) {
  *os << c.label;
}

class ReplacedFile : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(ReplacedFile, KeepsModeAndOwnerOrIsRefusedBeforeAnyWork) {
  const auto& c = GetParam();
  if (c.needsTwoUsers && !nobody()) GTEST_SKIP() << "needs root, to run the program as \"nobody\"";
  TempDir dir;
  const PermissionSite s = c.make(dir);
  if (!s.skip.empty()) GTEST_SKIP() << s.skip;
  Launch launch = launchOf({programPath(), "--capture", s.target});
  launch.uid = s.uid;
  launch.gid = s.gid;
  launch.umask = s.umask;
  bool temporarySeen = false;
  launch.whileRunning = [&](pid_t pid) {
    if (temporaryBytes(pid, dir.path(), "show.cap") >= 0) temporarySeen = true;
    return temporarySeen;
  };
  const Outcome o = run(launch);
  EXPECT_EQ(o.termSignal, 0) << o.err;
  struct stat st {};
  ASSERT_EQ(::stat(s.target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, s.mode) << std::oct << (st.st_mode & 07777);
  EXPECT_EQ(st.st_uid, s.owner);
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"show.cap"});
  if (!s.error.empty()) {
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(oneLineSaying(o, {s.target, s.error}), "");
    EXPECT_FALSE(temporarySeen) << "the refusal came after the work had begun";
    EXPECT_EQ(readFile(s.target), kOldContent);
    return;
  }
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const StreamDigest digest = fileDigest(s.target);
  EXPECT_EQ(firstDifference(realShowRecords(), digest), "");
}

INSTANTIATE_TEST_SUITE_P(EachFolderAndOwner, ReplacedFile, ::testing::ValuesIn(kPermissionCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hardening
