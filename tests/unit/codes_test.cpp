#include "codes/error_log.h"
#include "codes/keys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- Key series -------------------------------------------------------

TEST(GetKeyGen, DecodesTheSeriesFromPositionsTwoToEight) {
  struct Case {
    const char* key;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"00000000", 101},     // positions 2, 4, 7, 8
      {"99999999", 18},      // positions 3, 6
      {"11111111", 75},      // positions 2, 3, 5, 8
      {"abcdefgh", 0},       // no letter is in any set
      {"x0000000", 101},     // the first byte never matters
      {"90000000", 101},
      {"00000000999", 101},  // nor do bytes after the eighth
      {"00121234", 127},     // every position in its set
      {"z0121234", 127},
      {"55555555", 74},      // 5 is in the sets of positions 3, 5, 8
      {"", -1},
      {"0000000", -1},       // 7 bytes
      {"0", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::GetKeyGen(c.key), c.expected) << '"' << c.key << '"';
  }
  EXPECT_EQ(velmo::GetKeyGen(nullptr), -1);
}

TEST(GetKeyGen, EachPositionCarriesItsOwnBit) {
  // For every position and digit: the key "0" + seven letters with that one
  // digit put in gives the position's bit exactly when the digit is in its set.
  for (int p = 2; p <= 8; ++p) {
    for (char d = '0'; d <= '9'; ++d) {
      char key[] = "zzzzzzzz";
      key[p - 1] = d;
      const bool in_set = std::strchr(velmo::LIMITATIONS[p - 1], d) != nullptr;
      EXPECT_EQ(velmo::GetKeyGen(key), in_set ? (1 << (p - 2)) : 0) << key;
    }
  }
}

TEST(GetKeyGen, ReadsNoFurtherThanTheEighthByte) {
  // Eight digits that end right before an inaccessible page: the decoder
  // needs only these eight bytes and must not go on measuring a long key.
  const long page = ::sysconf(_SC_PAGESIZE);
  void* map = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* const base = static_cast<char*>(map);
  ASSERT_EQ(::mprotect(base + page, page, PROT_NONE), 0);
  char* const key = base + page - 8;
  std::memcpy(key, "00121234", 8);
  EXPECT_EQ(velmo::GetKeyGen(key), 127);
  ::munmap(map, 2 * page);
}

TEST(YieldPassword, WritesMivtInPlaceForFourOrMoreCharacters) {
  char three[] = "abc";
  EXPECT_EQ(velmo::YieldPassword(three), three);
  EXPECT_STREQ(three, "");
  EXPECT_EQ(three[1], 'b');  // only the first byte is cleared

  char four[] = "abcd";
  EXPECT_EQ(velmo::YieldPassword(four), four);
  EXPECT_STREQ(four, "mivt");

  char eight[] = "ABCDEFGH";
  EXPECT_EQ(velmo::YieldPassword(eight), eight);
  EXPECT_EQ(std::memcmp(eight, "mivt\0FGH", 9), 0);  // bytes from the sixth on keep their values

  char empty[] = "";
  EXPECT_EQ(velmo::YieldPassword(empty), empty);
  EXPECT_STREQ(empty, "");

  EXPECT_EQ(velmo::YieldPassword(nullptr), nullptr);
}

// ---- Error log: pure pieces ------------------------------------------

std::string Stamp(const velmo::LogTime& t) {
  char out[velmo::kLogTimestampLength];
  velmo::FormatLogTimestamp(t, out);
  return std::string(out, sizeof out);
}

TEST(FormatLogTimestamp, PadsEveryFieldToItsWidth) {
  struct Case {
    velmo::LogTime t;
    const char* expected;
  };
  const Case cases[] = {
      {{2026, 12, 8, 6, 45, 12, 345}, "08.12.26 06:45:12:345"},
      {{2009, 2, 1, 9, 5, 3, 7}, "01.02.09 09:05:03:007"},
      {{2000, 1, 1, 0, 0, 0, 0}, "01.01.00 00:00:00:000"},
      {{1999, 12, 31, 23, 59, 59, 999}, "31.12.99 23:59:59:999"},
      {{2105, 10, 10, 10, 10, 10, 10}, "10.10.05 10:10:10:010"},
      {{-1, 3, 4, 5, 6, 7, 80}, "04.03.99 05:06:07:080"},  // year -1 modulo 100
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Stamp(c.t), c.expected);
  }
}

TEST(LogTimeFromClock, ConvertsTheClockToALocalCalendarTime) {
  struct Case {
    std::int64_t seconds;
    std::int32_t microseconds;
    std::int64_t offset;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, 0, "01.01.70 00:00:00:000"},
      {1796712312, 345999, 0, "08.12.26 06:45:12:345"},      // microseconds round down
      {1796712312 - 7200, 345678, 7200, "08.12.26 06:45:12:345"},  // UTC+2
      {1233479103, 7000, 0, "01.02.09 09:05:03:007"},
      {951782400, 0, 0, "29.02.00 00:00:00:000"},            // leap day of 2000
      {1709164800, 0, 0, "29.02.24 00:00:00:000"},
      {1709164799, 999999, 0, "28.02.24 23:59:59:999"},
      {0, 0, -1, "31.12.69 23:59:59:000"},                   // before the epoch
      {-86400 * 365, 0, 0, "01.01.69 00:00:00:000"},
      {4102444800, 0, 0, "01.01.00 00:00:00:000"},           // 2100, past 2038
      {2147483647, 0, 3600, "19.01.38 04:14:07:000"},        // 32-bit limit plus an hour
      {0, 0, -5 * 3600 - 30 * 60, "31.12.69 18:30:00:000"},  // UTC-5:30
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Stamp(velmo::LogTimeFromClock(c.seconds, c.microseconds, c.offset)), c.expected)
        << c.seconds << " + " << c.offset;
  }
}

TEST(LogDirectory, KeepsEverythingUpToTheLastSeparator) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/db/bin/server", "/opt/db/bin/"},
      {"/usr/bin/isql-fb", "/usr/bin/"},
      {"/server", "/"},
      {"/opt/db/", "/opt/db/"},
      {"C:\\fb\\bin\\fbserver.exe", "C:\\fb\\bin\\"},
      {"C:fbserver", "C:"},
      {"/a\\b:c/d", "/a\\b:c/"},
      {"server", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::LogDirectory(c.path), c.expected) << c.path;
  }
}

// ---- Error log: files -------------------------------------------------

// A fresh directory under the temporary folder, removed with its files.
class LogDir {
 public:
  LogDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmo-log.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = std::string(buf.data()) + "/";
  }
  ~LogDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  LogDir(const LogDir&) = delete;
  LogDir& operator=(const LogDir&) = delete;

  const std::string& dir() const { return path_; }
  std::string log() const { return path_ + "dbErrors.log"; }

 private:
  std::string path_;
};

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line feed";
  return lines;
}

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d) != nullptr) ++n;
    ::closedir(d);
  }
  return n;
}

constexpr std::string_view kStamp = "08.12.26 06:45:12:345";

TEST(AppendLogLine, CreatesTheFileThenAppends) {
  LogDir d;
  const mode_t old_mask = ::umask(022);
  EXPECT_TRUE(velmo::AppendLogLine(d.dir(), kStamp, "abc"));
  ::umask(old_mask);
  EXPECT_EQ(ReadAll(d.log()), "08.12.26 06:45:12:345:abc\n");
  struct stat st{};
  ASSERT_EQ(::stat(d.log().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // 0666 less the umask

  EXPECT_TRUE(velmo::AppendLogLine(d.dir(), "01.02.09 09:05:03:007", "second"));
  EXPECT_EQ(ReadAll(d.log()), "08.12.26 06:45:12:345:abc\n01.02.09 09:05:03:007:second\n");
}

TEST(AppendLogLine, WritesMessagesAsTheyAre) {
  LogDir d;
  const std::string long_message(5000, 'x');  // longer than the stack buffer
  EXPECT_TRUE(velmo::AppendLogLine(d.dir(), kStamp, ""));
  EXPECT_TRUE(velmo::AppendLogLine(d.dir(), kStamp, nullptr));
  EXPECT_TRUE(velmo::AppendLogLine(d.dir(), kStamp, "one\ntwo\r\n\xE0\xFF"));
  EXPECT_TRUE(velmo::AppendLogLine(d.dir(), kStamp, long_message.c_str()));
  const std::string text = ReadAll(d.log());
  EXPECT_EQ(text, std::string(kStamp) + ":\n" + std::string(kStamp) + ":\n" +
                      std::string(kStamp) + ":one\ntwo\r\n\xE0\xFF\n" + std::string(kStamp) +
                      ":" + long_message + "\n");
  EXPECT_EQ(text.find('\n'), 22u);  // an empty message: exactly the 22-character prefix
}

TEST(AppendLogLine, EmptyDirectoryMeansTheWorkingDirectory) {
  LogDir d;
  char old_cwd[4096];
  ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(::chdir(d.dir().c_str()), 0);
  // An executable path that could not be read was recorded as empty.
  const bool written = velmo::AppendLogLine(velmo::LogDirectory(""), kStamp, "here");
  ASSERT_EQ(::chdir(old_cwd), 0);
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadAll(d.log()), std::string(kStamp) + ":here\n");
}

TEST(AppendLogLine, FailsSilentlyAndLeavesNothingOpen) {
  LogDir d;
  // A directory component that is a regular file fails even for root.
  std::ofstream(d.dir() + "plain") << "x";
  // A link to a device that is always full: not a regular file, so nothing
  // is written to it.
  ASSERT_EQ(::mkdir((d.dir() + "full").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("/dev/full", (d.dir() + "full/dbErrors.log").c_str()), 0);
  // A write that fails on a regular file: the log is a link to an in-memory
  // file sealed against growing, so every append is refused.
  const int sealed = ::memfd_create("sealed-log", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(sealed, 0);
  ASSERT_EQ(::fcntl(sealed, F_ADD_SEALS, F_SEAL_GROW), 0);
  ASSERT_EQ(::mkdir((d.dir() + "sealed").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(("/proc/self/fd/" + std::to_string(sealed)).c_str(),
                      (d.dir() + "sealed/dbErrors.log").c_str()),
            0);
  // A directory where the file should be.
  ASSERT_EQ(::mkdir((d.dir() + "taken").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((d.dir() + "taken/dbErrors.log").c_str(), 0755), 0);
  // A FIFO with no reader must not block the caller.
  ASSERT_EQ(::mkdir((d.dir() + "fifo").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((d.dir() + "fifo/dbErrors.log").c_str(), 0666), 0);

  const int before = OpenDescriptors();
  EXPECT_FALSE(velmo::AppendLogLine(d.dir() + "plain/", kStamp, "lost"));
  EXPECT_FALSE(velmo::AppendLogLine(d.dir() + "missing/", kStamp, "lost"));
  EXPECT_FALSE(velmo::AppendLogLine(d.dir() + "full/", kStamp, "lost"));
  EXPECT_FALSE(velmo::AppendLogLine(d.dir() + "sealed/", kStamp, "lost"));
  EXPECT_FALSE(velmo::AppendLogLine(d.dir() + "taken/", kStamp, "lost"));
  EXPECT_FALSE(velmo::AppendLogLine(d.dir() + "fifo/", kStamp, "lost"));
  EXPECT_FALSE(velmo::AppendLogLine(std::string(600, 'd') + "/", kStamp, "lost"));
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_FALSE(Exists(d.dir() + "missing"));
  EXPECT_FALSE(Exists(d.dir() + "plain/dbErrors.log"));
  struct stat st{};
  ASSERT_EQ(::fstat(sealed, &st), 0);
  EXPECT_EQ(st.st_size, 0);
  ::close(sealed);
}

// Runs `body` in a forked child and expects the child to exit normally with
// status 0 (a signal such as SIGXFSZ or SIGPIPE ending it fails the test). The
// child's exit status is the number of the first check that failed in it.
void ExpectChildExitsCleanly(int (*body)(const std::string&), const std::string& dir) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    ::_exit(body(dir));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_FALSE(WIFSIGNALED(status)) << "child killed by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "check number " << WEXITSTATUS(status) << " failed";
}

off_t FileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(AppendLogLine, NeverWritesPastTheFileSizeLimit) {
  LogDir d;
  ExpectChildExitsCleanly(
      [](const std::string& dir) {
        const std::string log = dir + "dbErrors.log";
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
        limit.rlim_cur = 4096;  // the soft limit only, in this child only
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        // Each line is the 21-character stamp, ':', the message and LF.
        if (!velmo::AppendLogLine(dir, kStamp, std::string(4000 - 23, 'a').c_str())) return 3;
        if (FileSize(log) != 4000) return 4;
        // 100 bytes would cross the limit: refused whole, not cut at it.
        if (velmo::AppendLogLine(dir, kStamp, std::string(100 - 23, 'b').c_str())) return 5;
        if (FileSize(log) != 4000) return 6;
        // 96 bytes reach it exactly.
        if (!velmo::AppendLogLine(dir, kStamp, std::string(96 - 23, 'c').c_str())) return 7;
        if (FileSize(log) != 4096) return 8;
        // At the limit even the shortest line is refused.
        if (velmo::AppendLogLine(dir, kStamp, "")) return 9;
        if (FileSize(log) != 4096) return 10;
        return 0;
      },
      d.dir());
}

TEST(AppendLogLine, WritesNothingToAFifo) {
  LogDir d;
  ASSERT_EQ(::mkfifo(d.log().c_str(), 0666), 0);
  ExpectChildExitsCleanly(
      [](const std::string& dir) {
        const std::string log = dir + "dbErrors.log";
        // With a reader the open succeeds, but a FIFO is no log.
        const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0) return 1;
        if (velmo::AppendLogLine(dir, kStamp, "lost")) return 2;
        char byte;
        if (::read(reader, &byte, 1) > 0) return 3;  // nothing arrived
        // A reader that keeps coming and going: one that closes between the
        // open and a write would raise SIGPIPE.
        std::atomic<bool> stop{false};
        std::thread flicker([&] {
          while (!stop.load()) {
            const int fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
          }
        });
        int written = 0;
        for (int i = 0; i < 20000; ++i) written += velmo::AppendLogLine(dir, kStamp, "lost");
        stop = true;
        flicker.join();
        ::close(reader);
        return written == 0 ? 0 : 4;
      },
      d.dir());
}

std::regex LinePattern() {
  return std::regex(R"(\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d:\d\d\d:(\w+)-(\d+)-(x*))");
}

// Checks that `lines` are exactly writers x per_writer intact lines, each
// message "<writer>-<i>-" plus its padding, none lost and none split.
void ExpectAllLines(const std::vector<std::string>& lines, const std::vector<std::string>& writers,
                    int per_writer, std::size_t padding) {
  ASSERT_EQ(lines.size(), writers.size() * static_cast<std::size_t>(per_writer));
  const std::regex pattern = LinePattern();
  std::set<std::string> seen;
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, pattern)) << line.substr(0, 80);
    EXPECT_EQ(m[3].length(), static_cast<long>(padding));
    EXPECT_TRUE(seen.insert(m[1].str() + "-" + m[2].str()).second) << "duplicate " << m[0];
  }
  for (const auto& w : writers) {
    for (int i = 0; i < per_writer; ++i) {
      EXPECT_EQ(seen.count(w + "-" + std::to_string(i)), 1u) << w << "-" << i;
    }
  }
}

void WriteLines(const std::string& dir, const std::string& writer, int count,
                std::size_t padding) {
  const std::string pad(padding, 'x');
  for (int i = 0; i < count; ++i) {
    const std::string message = writer + "-" + std::to_string(i) + "-" + pad;
    velmo::AppendLogLine(dir, kStamp, message.c_str());
  }
}

TEST(AppendLogLine, ThreadsNeverLoseOrInterleaveLines) {
  LogDir d;
  std::vector<std::string> writers;
  std::vector<std::thread> threads;
  for (const char* w : {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"}) writers.emplace_back(w);
  for (const auto& w : writers) threads.emplace_back(WriteLines, d.dir(), w, 1000, 300);
  for (auto& t : threads) t.join();
  ExpectAllLines(Lines(ReadAll(d.log())), writers, 1000, 300);
}

TEST(AppendLogLine, ProcessesAppendingAtOnceLoseNoLines) {
  // No lock is shared between processes: only append mode and whole-line
  // writes keep them apart. Long lines, started together, make a split or
  // overwritten line visible.
  LogDir d;
  const std::vector<std::string> writers{"p0", "p1", "p2", "p3"};
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (const auto& w : writers) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char c;
      while (::read(start[0], &c, 1) < 0 && errno == EINTR) {
      }
      WriteLines(d.dir(), w, 1000, 4000);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);  // all children start now
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectAllLines(Lines(ReadAll(d.log())), writers, 1000, 4000);
}

TEST(AppendLogLine, NeverTruncatesAFileThatAppearedMeanwhile) {
  // The file exists already (another process just created it): its lines stay.
  LogDir d;
  std::ofstream(d.log(), std::ios::binary) << "earlier line\n";
  EXPECT_TRUE(velmo::AppendLogLine(d.dir(), kStamp, "later"));
  EXPECT_EQ(ReadAll(d.log()), "earlier line\n" + std::string(kStamp) + ":later\n");
}

}  // namespace
