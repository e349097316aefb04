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

}  // namespace
}  // namespace hardening
