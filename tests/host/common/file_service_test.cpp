// The real program given data files that are missing, cut short, too long, huge, or not files at
// all. Whatever it finds, the show runs to its end with exit code 0, one warning names the file
// that could not be used in full, and the pictures are exactly those that the tables' contents
// imply: the bytes that could be read, zero for the rest. The expected pictures come from a run in
// this process through an in-memory file service holding exactly those table bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "assets/data_files.hpp"
#include "tests/support/capture_digest.hpp"
#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

struct DataFile {
  const char* label;
  std::string_view name;
  std::size_t tableBytes;
};

const DataFile kDataFiles[] = {
    {"font", assets::kFontFileName, assets::kFontBytes},
    {"wave", assets::kWaveFileName, assets::kWaveBytes},
};

using Bytes = std::vector<std::uint8_t>;

struct DataCase {
  const char* label;
  // Puts something at `path`, given the real file's bytes; returns the bytes a reader of the
  // path gets, or nothing when there is no readable file.
  std::function<std::optional<Bytes>(const std::string& path, const Bytes& real)> prepare;
  // What the one warning line says, besides the file's name and folder; nullptr: no warning.
  const char* warning;
  bool needsPermissions = false;
};

Bytes firstOf(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
}

void makeSymlink(const std::string& target, const std::string& path) {
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

const DataCase kDataCases[] = {
    {"missing", [](const std::string&, const Bytes&) -> std::optional<Bytes> { return {}; },
     "was not found"},
    {"empty",
     [](const std::string& p, const Bytes&) -> std::optional<Bytes> {
       writeFile(p, {});
       return Bytes{};
     },
     "holds 0 bytes"},
    {"one_byte",
     [](const std::string& p, const Bytes& real) -> std::optional<Bytes> {
       writeFile(p, firstOf(real, 1));
       return firstOf(real, 1);
     },
     "holds 1 byte,"},
    {"short_by_one",
     [](const std::string& p, const Bytes& real) -> std::optional<Bytes> {
       const Bytes b = firstOf(real, real.size() - 1);
       writeFile(p, b);
       return b;
     },
     "bytes, fewer than the"},
    {"cut_inside_a_glyph_or_entry",
     [](const std::string& p, const Bytes& real) -> std::optional<Bytes> {
       // Inside the glyph of 'e' (row 7), or inside the high byte of wave entry 100: both are
       // on screen, so the zeros after the cut show.
       const Bytes b =
           firstOf(real, real.size() == assets::kFontBytes ? 16 * 'e' + 7 : 2 * 100 + 1);
       writeFile(p, b);
       return b;
     },
     "bytes, fewer than the"},
    {"exact",
     [](const std::string& p, const Bytes& real) -> std::optional<Bytes> {
       writeFile(p, real);
       return real;
     },
     nullptr},
    {"one_byte_long",
     [](const std::string& p, const Bytes& real) -> std::optional<Bytes> {
       Bytes b = real;
       b.push_back(0xA5);
       writeFile(p, b);
       return b;
     },
     nullptr},
    {"sparse_1GiB",
     [](const std::string& p, const Bytes& real) -> std::optional<Bytes> {
       writeFile(p, real);
       EXPECT_EQ(::truncate(p.c_str(), off_t{1} << 30), 0);
       return real;  // and then zeros that are never read
     },
     nullptr},
    {"directory",
     [](const std::string& p, const Bytes&) -> std::optional<Bytes> {
       EXPECT_EQ(::mkdir(p.c_str(), 0755), 0);
       return {};
     },
     "is a directory"},
    {"unreadable",
     [](const std::string& p, const Bytes& real) -> std::optional<Bytes> {
       writeFile(p, real);
       EXPECT_EQ(::chmod(p.c_str(), 0), 0);
       return {};
     },
     "Permission denied", true},
    {"fifo_without_writer",
     [](const std::string& p, const Bytes&) -> std::optional<Bytes> {
       EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
       return {};
     },
     "is not a regular file"},
    {"symlink_loop",
     [](const std::string& p, const Bytes&) -> std::optional<Bytes> {
       makeSymlink(p + ".other", p);
       makeSymlink(p, p + ".other");
       return {};
     },
     "Too many levels of symbolic links"},
    {"dangling_symlink",
     [](const std::string& p, const Bytes&) -> std::optional<Bytes> {
       makeSymlink(p + ".gone", p);
       return {};
     },
     "was not found"},
    {"symlink_to_file",
     [](const std::string& p, const Bytes& real) -> std::optional<Bytes> {
       writeFile(p + ".real", real);
       makeSymlink(p + ".real", p);
       return real;
     },
     nullptr},
};

// The table receives the first bytes of what can be read, zero for the rest.
Bytes tableBytes(const std::optional<Bytes>& readable, std::size_t size) {
  Bytes t(size, 0);
  if (readable) std::copy_n(readable->begin(), std::min(size, readable->size()), t.begin());
  return t;
}

// Test names say which case ran; ctest shows these instead of the parameters' raw bytes.
void PrintTo(const DataFile& f, std::ostream* os) {
  *os << f.name;
}
void PrintTo(const DataCase& c, std::ostream* os) {
  *os << c.label;
}

class BadDataFile : public ::testing::TestWithParam<std::tuple<DataFile, DataCase>> {};

TEST_P(BadDataFile, ShowRunsToTheEndWithThePicturesTheTablesImply) {
  const auto& [file, dataCase] = GetParam();
  const Bytes realFont = readFile(sourceDir() + "/data/font.fnt");
  const Bytes realWave = readFile(sourceDir() + "/data/off.sin");
  ASSERT_EQ(realFont.size(), assets::kFontBytes);
  ASSERT_EQ(realWave.size(), assets::kWaveBytes);
  const bool isFont = file.name == assets::kFontFileName;

  Launch launch;
  if (dataCase.needsPermissions && ::geteuid() == 0) {
    // Root reads any file whatever its permission bits: run the program as an ordinary user.
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "running as root and there is no user \"nobody\"";
    launch.uid = nobody->pw_uid;
    launch.gid = nobody->pw_gid;
    Launch probe = launchOf({programPath(), "--version"});
    probe.uid = launch.uid;
    probe.gid = launch.gid;
    if (run(probe).exitCode != 0)
      GTEST_SKIP() << "running as root, and the user \"nobody\" cannot run " << programPath()
                   << " (a folder on its path is closed to other users)";
  }
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string target = dir / std::string(file.name);
  writeFile(dir / std::string(isFont ? assets::kWaveFileName : assets::kFontFileName),
            isFont ? realWave : realFont);
  const std::optional<Bytes> readable = dataCase.prepare(target, isFont ? realFont : realWave);
  if (dataCase.needsPermissions && !launch.uid) {
    const int fd = ::open(target.c_str(), O_RDONLY);
    if (fd >= 0) {
      ::close(fd);
      GTEST_SKIP() << "this user reads files whatever their permission bits";
    }
  }

  const Bytes font = isFont ? tableBytes(readable, file.tableBytes) : realFont;
  const Bytes wave = isFont ? realWave : tableBytes(readable, file.tableBytes);
  const auto expected = referenceRecords(font, wave);
  ASSERT_EQ(expected.size(), 4229U);

  StreamDigest digest;
  launch.argv = {programPath(), "--capture", "-", "--data", dir.path()};
  launch.stdoutSink = [&](const char* d, std::size_t n) { digest.add(d, n); };
  const Outcome outcome = run(launch);

  ASSERT_FALSE(outcome.killedByWatchdog) << "the program hung";
  EXPECT_EQ(outcome.termSignal, 0);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(firstDifference(expected, digest), "");
  const auto lines = outcome.errLines();
  if (dataCase.warning == nullptr) {
    EXPECT_EQ(outcome.err, "");
  } else {
    ASSERT_EQ(lines.size(), 1U) << outcome.err;
    EXPECT_NE(lines[0].find("\"" + std::string(file.name) + "\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(dir.path()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(dataCase.warning), std::string::npos) << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(EachFileEachFault, BadDataFile,
                         ::testing::Combine(::testing::ValuesIn(kDataFiles),
                                            ::testing::ValuesIn(kDataCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) + "_" +
                                  std::get<1>(info.param).label;
                         });

// The two files differ: what one of them holds never reaches the other's table. Changing a byte
// of each file changes the pictures, so the comparisons above would see a table mix-up.
TEST(BadDataFile, EachFileReachesItsOwnTable) {
  Bytes font = readFile(sourceDir() + "/data/font.fnt");
  Bytes wave = readFile(sourceDir() + "/data/off.sin");
  const auto base = referenceRecords(font, wave);
  const auto noFont = referenceRecords(Bytes(assets::kFontBytes, 0), wave);
  const auto noWave = referenceRecords(font, Bytes(assets::kWaveBytes, 0));
  EXPECT_NE(firstDifference(base, noFont), "");
  EXPECT_NE(firstDifference(base, noWave), "");
  EXPECT_NE(firstDifference(noFont, noWave), "");
}

}  // namespace
}  // namespace hardening
