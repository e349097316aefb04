// Output targets that are links: a symbolic link is followed, however it is written (beside,
// into another folder, through a chain, dangling), and the file it leads to gets the output while
// the link stays as it was; a loop or a link to a folder is refused in one line. A hard link keeps
// sharing the new content with its other names. A name that stands for one of the program's own
// descriptors (/dev/stdout, /dev/fd/1, /proc/self/fd/1) is written to that descriptor, whatever
// it is open on, and /dev/stdout itself is never replaced: that case runs in a private mount
// namespace with a /dev of its own, so that a failure cannot harm the machine's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/capture_digest.hpp"
#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kOldContent = {'o', 'l', 'd', '\n'};

// Every path under `dir`, relative to it, sorted; links are listed and not followed.
std::vector<std::string> listTree(const std::string& dir) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    paths.push_back(it->path().lexically_relative(dir).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The user "nobody", when this test runs as root and can start the program as someone else.
std::optional<passwd> nobody() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* p = ::getpwnam("nobody");
  if (p == nullptr) return std::nullopt;
  return *p;
}

struct LinkSite {
  std::vector<std::string> command;          // the whole command line
  std::string written;                       // the file that holds the output afterwards
  std::map<std::string, std::string> links;  // links that must still be links, to these
  std::vector<std::string> tree;             // everything under the folder afterwards
  std::string error;                         // a refusal: part of its one line
  bool video = false;                        // an .mp4 rather than the picture stream
  int stdoutFile = -1;                       // the program's stdout, when it is a file
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
  std::string skip;
};

std::vector<std::string> capture(const std::string& target) {
  return {programPath(), "--capture", target};
}

void makeLink(const std::string& to, const std::string& at) {
  ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
}

void makeFolders(const TempDir& dir) {
  ASSERT_EQ(::mkdir((dir / "a").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "b").c_str(), 0755), 0);
}

// The program's stdout is the file stdout.cap in `dir`, which then holds the output and is all
// there is.
void stdoutIntoAFile(const TempDir& dir, LinkSite& s) {
  s.written = dir / "stdout.cap";
  s.stdoutFile = ::open(s.written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  s.tree = {"stdout.cap"};
}

struct LinkCase {
  const char* label;
  std::function<LinkSite(const TempDir& dir)> make;
};

const LinkCase kLinkCases[] = {
    {"link_to_a_file_beside_it",
     [](const TempDir& dir) {
       writeFile(dir / "real.cap", kOldContent);
       makeLink("real.cap", dir / "out.cap");
       LinkSite s;
       s.command = capture(dir / "out.cap");
       s.written = dir / "real.cap";
       s.links = {{dir / "out.cap", "real.cap"}};
       s.tree = {"out.cap", "real.cap"};
       return s;
     }},
    {"link_into_another_folder",
     [](const TempDir& dir) {
       makeFolders(dir);
       writeFile(dir / "b/real.cap", kOldContent);
       makeLink("../b/real.cap", dir / "a/out.cap");
       LinkSite s;
       s.command = capture(dir / "a/out.cap");
       s.written = dir / "b/real.cap";
       s.links = {{dir / "a/out.cap", "../b/real.cap"}};
       s.tree = {"a", "a/out.cap", "b", "b/real.cap"};
       return s;
     }},
    {"absolute_link_into_another_folder",
     [](const TempDir& dir) {
       makeFolders(dir);
       writeFile(dir / "b/real.cap", kOldContent);
       makeLink(dir / "b/real.cap", dir / "a/out.cap");
       LinkSite s;
       s.command = capture(dir / "a/out.cap");
       s.written = dir / "b/real.cap";
       s.links = {{dir / "a/out.cap", dir / "b/real.cap"}};
       s.tree = {"a", "a/out.cap", "b", "b/real.cap"};
       return s;
     }},
    {"dangling_link",
     [](const TempDir& dir) {
       makeFolders(dir);
       makeLink("../b/new.cap", dir / "a/out.cap");
       LinkSite s;
       s.command = capture(dir / "a/out.cap");
       s.written = dir / "b/new.cap";
       s.links = {{dir / "a/out.cap", "../b/new.cap"}};
       s.tree = {"a", "a/out.cap", "b", "b/new.cap"};
       return s;
     }},
    {"chain_of_links",
     [](const TempDir& dir) {
       makeFolders(dir);
       writeFile(dir / "b/real.cap", kOldContent);
       makeLink("../b/step.cap", dir / "a/out.cap");
       makeLink("real.cap", dir / "b/step.cap");
       LinkSite s;
       s.command = capture(dir / "a/out.cap");
       s.written = dir / "b/real.cap";
       s.links = {{dir / "a/out.cap", "../b/step.cap"}, {dir / "b/step.cap", "real.cap"}};
       s.tree = {"a", "a/out.cap", "b", "b/real.cap", "b/step.cap"};
       return s;
     }},
    {"video_through_a_link",
     [](const TempDir& dir) {
       writeFile(dir / "real.mp4", kOldContent);
       makeLink("real.mp4", dir / "out.mp4");
       LinkSite s;
       s.command = {programPath(), "--record", dir / "out.mp4", "--scale", "1"};
       s.written = dir / "real.mp4";
       s.links = {{dir / "out.mp4", "real.mp4"}};
       s.tree = {"out.mp4", "real.mp4"};
       s.video = true;
       return s;
     }},
    {"hard_link",
     [](const TempDir& dir) {
       writeFile(dir / "real.cap", kOldContent);
       EXPECT_EQ(::link((dir / "real.cap").c_str(), (dir / "other.cap").c_str()), 0);
       LinkSite s;
       s.command = capture(dir / "real.cap");
       s.written = dir / "other.cap";  // the other name sees the new content
       s.tree = {"other.cap", "real.cap"};
       return s;
     }},
    {"loop_of_links",
     [](const TempDir& dir) {
       makeLink("two.cap", dir / "one.cap");
       makeLink("one.cap", dir / "two.cap");
       LinkSite s;
       s.command = capture(dir / "one.cap");
       s.links = {{dir / "one.cap", "two.cap"}, {dir / "two.cap", "one.cap"}};
       s.tree = {"one.cap", "two.cap"};
       s.error = "Too many levels of symbolic links";
       return s;
     }},
    {"link_to_a_folder",
     [](const TempDir& dir) {
       makeFolders(dir);
       makeLink("b", dir / "out.cap");
       LinkSite s;
       s.command = capture(dir / "out.cap");
       s.links = {{dir / "out.cap", "b"}};
       s.tree = {"a", "b", "out.cap"};
       s.error = "is a directory";
       return s;
     }},
    {"proc_self_fd_1_on_a_file",
     [](const TempDir& dir) {
       LinkSite s;
       stdoutIntoAFile(dir, s);
       s.command = capture("/proc/self/fd/1");
       return s;
     }},
    {"dev_fd_1_on_a_file",
     [](const TempDir& dir) {
       LinkSite s;
       stdoutIntoAFile(dir, s);
       s.command = capture("/dev/fd/1");
       return s;
     }},
    {"dev_stdout_for_a_user_who_cannot_write_dev",
     [](const TempDir& dir) {
       LinkSite s;
       if (const auto user = nobody()) {
         s.uid = user->pw_uid;
         s.gid = user->pw_gid;
       } else if (::access("/dev", W_OK) == 0) {
         s.skip = "runs as a user who may write in /dev, and there is no \"nobody\" to run as";
         return s;
       }
       stdoutIntoAFile(dir, s);
       s.command = capture("/dev/stdout");
       return s;
     }},
    {"dev_stdout_as_root_in_a_private_dev",
     [](const TempDir& dir) {
       LinkSite s;
       if (::geteuid() != 0) {
         s.skip = "needs root, for a private mount namespace";
         return s;
       }
       const Outcome probe = run(launchOf({"/usr/bin/unshare", "-m", "/bin/true"}));
       if (probe.exitCode != 0) {
         s.skip = "cannot make a private mount namespace: " + probe.err;
         return s;
       }
       // A /dev of its own with /dev/stdout the usual link; afterwards it must still be one.
       s.command = {"/usr/bin/unshare",
                    "-m",
                    "/bin/sh",
                    "-c",
                    "mount -t tmpfs intro-test /dev && ln -s /proc/self/fd/1 /dev/stdout && "
                    "\"$0\" --capture /dev/stdout; code=$?; "
                    "[ -L /dev/stdout ] || echo \"test: /dev/stdout was replaced\" >&2; exit $code",
                    programPath()};
       stdoutIntoAFile(dir, s);
       return s;
     }},
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.label;
}

class LinkTarget : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTarget, TheOutputGoesWhereTheLinkLeadsAndTheLinkStays) {
  const auto& c = GetParam();
  TempDir dir;
  // Another user may be the program: it needs to reach the files.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  }
  const LinkSite s = c.make(dir);
  if (!s.skip.empty()) GTEST_SKIP() << s.skip;
  Launch launch = launchOf(s.command);
  if (s.stdoutFile >= 0) launch.stdoutFd = s.stdoutFile;
  launch.uid = s.uid;
  launch.gid = s.gid;
  const Outcome o = run(launch);
  if (s.stdoutFile >= 0) ::close(s.stdoutFile);
  EXPECT_EQ(o.termSignal, 0) << o.err;
  if (!s.error.empty()) {
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(oneLineSaying(o, {s.command[2], s.error}), "");
  } else {
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // A video says in one line what it wrote, under the name given; the picture stream says
    // nothing.
    if (s.video)
      EXPECT_EQ(oneLineSaying(o, {"intro: wrote " + s.command[2] + ": "}), "");
    else
      EXPECT_EQ(o.err, "");
    if (s.video) {
      const auto bytes = readFile(s.written);
      ASSERT_GT(bytes.size(), 8U);
      EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "ftyp");
    } else {
      const StreamDigest digest = fileDigest(s.written);
      EXPECT_EQ(firstDifference(realShowRecords(), digest), "");
    }
  }
  for (const auto& [link, to] : s.links) {
    std::error_code ec;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link, ec))) << link << " is no longer a link";
    EXPECT_EQ(fs::read_symlink(link, ec).string(), to);
  }
  EXPECT_EQ(listTree(dir.path()), s.tree);
}

INSTANTIATE_TEST_SUITE_P(EachKindOfLink, LinkTarget, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.label); });

// /proc/self/fd/1 on a pipe: the stream arrives through the pipe, whole.
TEST(LinkTargetOnAPipe, ProcSelfFdOneIsThePipe) {
  StreamDigest digest;
  Launch launch = launchOf(capture("/proc/self/fd/1"));
  launch.stdoutSink = [&](const char* d, std::size_t n) { digest.add(d, n); };
  const Outcome o = run(launch);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(firstDifference(realShowRecords(), digest), "");
}

// Links in a folder with the sticky bit that anyone may write in (/tmp): the kernel follows such
// a link only for its owner or when it belongs to the folder's owner (fs.protected_symlinks), so
// that nobody can plant a link under a name another user is about to write and have that user
// overwrite a file of the link's choosing. The program, which follows its targets' links itself,
// keeps the same rule (whatever the setting): a planted link is refused in one line and the file
// it leads to keeps its content; the links the rule allows are followed as before.
namespace planted {

const std::vector<std::uint8_t> kVictim = {'i', 'm', 'p', 'o', 'r', 't', 'a', 'n', 't', '\n'};

struct PlantedCase {
  const char* label;
  mode_t folderMode;             // of the folder that holds the link
  bool folderOwnedByNobody;      // else by the test's user
  bool linkOwnedByNobody;        // else by the test's user
  bool runAsNobody;              // else as the test's user
  bool dangling;                 // the link leads to a name that is not there
  std::vector<std::string> how;  // the command before the name
  std::string name;              // the link's name, in the shared folder (the program runs there)
  bool followed;                 // the rule allows it
};

const std::vector<std::string> kCapture = {"--capture"};
const std::vector<std::string> kScreenshot = {"--screenshot", "0"};

const PlantedCase kPlantedCases[] = {
    // The shell, cp and the kernel refuse these.
    {"capture_through_another_users_link", 01777, false, true, false, false, kCapture, "out.cap",
     false},
    {"screenshot_through_another_users_link", 01777, false, true, false, false, kScreenshot,
     "shot.png", false},
    // The name F12 gives the window's screenshot of retrace 0, in the current folder; the window
    // writes it through the same output file as --screenshot.
    {"the_window_screenshots_name", 01777, false, true, false, false, kScreenshot,
     "intro-retrace-00000.png", false},
    {"video_through_another_users_link",
     01777,
     false,
     true,
     false,
     false,
     {"--to", "1", "--record"},
     "out.mkv",
     false},
    {"dangling_link_of_another_user", 01777, false, true, false, true, kCapture, "out.cap", false},
    {"sticky_folder_writable_by_its_group_and_others", 01773, false, true, false, false, kCapture,
     "out.cap", false},
    // The rule allows these, as the kernel does.
    {"own_link_in_a_shared_folder", 01777, false, false, false, false, kCapture, "out.cap", true},
    {"link_of_the_folders_owner", 01777, true, true, false, false, kCapture, "out.cap", true},
    {"link_followed_by_its_owner", 01777, false, true, true, false, kCapture, "out.cap", true},
    {"world_writable_folder_without_the_sticky_bit", 0777, false, true, false, false, kCapture,
     "out.cap", true},
    {"sticky_folder_only_its_owner_writes", 01755, false, true, false, false, kCapture, "out.cap",
     true},
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
  *os << c.label;
}

class PlantedLink : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedLink, IsFollowedOnlyAsTheKernelWouldFollowIt) {
  const auto& c = GetParam();
  const auto user = nobody();
  if (!user) GTEST_SKIP() << "needs root, to make files of another user (\"nobody\")";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // The victim's file, in a folder of its own, writable by whoever runs the program.
  const std::string victims = dir / "victim";
  ASSERT_EQ(::mkdir(victims.c_str(), 0755), 0);
  const std::string victim = victims + "/important.txt";
  if (!c.dangling) {
    writeFile(victim, kVictim);
    ASSERT_EQ(::chmod(victim.c_str(), 0666), 0);
  }
  ASSERT_EQ(::chmod(victims.c_str(), 0777), 0);
  const std::string shared = dir / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  if (c.folderOwnedByNobody) {
    ASSERT_EQ(::chown(shared.c_str(), user->pw_uid, user->pw_gid), 0);
  }
  ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
  const std::string link = shared + "/" + c.name;
  makeLink(victim, link);
  if (c.linkOwnedByNobody) {
    ASSERT_EQ(::lchown(link.c_str(), user->pw_uid, user->pw_gid), 0);
  }

  Launch launch = launchOf({programPath()});
  for (const auto& a : c.how) launch.argv.push_back(a);
  launch.argv.push_back(c.name);
  launch.workingDir = shared;
  if (c.runAsNobody) {
    launch.uid = user->pw_uid;
    launch.gid = user->pw_gid;
  }
  const Outcome o = run(launch);
  if (o.err.find("this build has no") != std::string::npos) GTEST_SKIP() << o.err;
  EXPECT_EQ(o.termSignal, 0) << o.err;
  std::error_code ec;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link, ec))) << link << " is no longer a link";
  EXPECT_EQ(listDir(shared), std::vector<std::string>{c.name}) << "something was left beside it";
  if (!c.followed) {
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(oneLineSaying(o, {c.name, "symbolic link", "not followed"}), "");
    if (c.dangling) {
      EXPECT_FALSE(fs::exists(victim)) << "the link's file was made";
    } else {
      EXPECT_EQ(readFile(victim), kVictim) << "the victim's file was written";
    }
    return;
  }
  EXPECT_EQ(o.exitCode, 0) << o.err;
  const StreamDigest digest = fileDigest(victim);
  EXPECT_EQ(firstDifference(realShowRecords(), digest), "");
}

INSTANTIATE_TEST_SUITE_P(EachFolderAndOwner, PlantedLink, ::testing::ValuesIn(kPlantedCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace planted

}  // namespace
}  // namespace hardening
