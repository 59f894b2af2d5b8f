// Key series, password and error log entry points called as the server calls
// them: the key and message by reference, the password written into the
// caller's own buffer and the same pointer returned, nothing allocated.
#include "abi_support.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {


TEST(CodesEntries, KeySeries) {
  const auto get_key_gen = VELMO_ENTRY(GetKeyGen);
  EXPECT_EQ(get_key_gen("00000000"), 101);
  EXPECT_EQ(get_key_gen("x0121234999"), 127);
  EXPECT_EQ(get_key_gen("0000000"), -1);
  EXPECT_EQ(get_key_gen(nullptr), -1);
}

TEST(CodesEntries, PasswordInTheCallersBuffer) {
  const auto yield_password = VELMO_ENTRY(YieldPassword);
  so::ResetAllocations();
  char long_text[] = "ABCDEFGH";
  EXPECT_EQ(yield_password(long_text), long_text);
  EXPECT_EQ(std::memcmp(long_text, "mivt\0FGH", 9), 0);
  char short_text[] = "abc";
  EXPECT_EQ(yield_password(short_text), short_text);
  EXPECT_STREQ(short_text, "");
  EXPECT_EQ(yield_password(nullptr), nullptr);
  EXPECT_EQ(so::Allocations().calls, 0);
}

std::string ExecutableDirectory() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  const std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d) != nullptr) ++n;
    ::closedir(d);
  }
  return n;
}

TEST(CodesEntries, LogLineLandsBesideTheExecutable) {
  // The library recorded this test program's path at load, so the log is
  // dbErrors.log in the program's folder. Whatever this test adds there is
  // taken away again: the file is removed, or cut back to its old length.
  const auto prot_error = VELMO_ENTRY(ProtError);
  const std::string log = ExecutableDirectory() + "dbErrors.log";
  ASSERT_NE(log, "dbErrors.log");
  const bool existed = ::access(log.c_str(), F_OK) == 0;
  std::ifstream before_in(log, std::ios::binary | std::ios::ate);
  const auto old_size = existed ? static_cast<long>(before_in.tellg()) : 0L;
  before_in.close();

  const int fds = OpenDescriptors();
  const std::string message = "abi test " + std::to_string(::getpid()) + "\nsecond line";
  EXPECT_EQ(prot_error(message.c_str()), 0);
  EXPECT_EQ(prot_error(nullptr), 0);
  EXPECT_EQ(prot_error(""), 0);
  EXPECT_EQ(OpenDescriptors(), fds);

  std::ifstream in(log, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  in.close();
  const std::string added = s.str().substr(static_cast<std::size_t>(old_size));
  if (existed) {
    EXPECT_EQ(::truncate(log.c_str(), old_size), 0);
  } else {
    EXPECT_EQ(::unlink(log.c_str()), 0);
  }
  const std::string stamp = R"(\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d:\d\d\d:)";
  EXPECT_TRUE(std::regex_match(added, std::regex(stamp + "abi test \\d+\nsecond line\n" + stamp +
                                                 "\n" + stamp + "\n")))
      << added;
}

TEST(CodesEntries, LogTimestampIsTheLocalTimeNow) {
  // The timestamp is local time to the millisecond: compare with the clock
  // read by the C library just before and after (same second, or the next).
  const auto prot_error = VELMO_ENTRY(ProtError);
  const std::string log = ExecutableDirectory() + "dbErrors.log";
  const bool existed = ::access(log.c_str(), F_OK) == 0;
  if (existed) GTEST_SKIP() << "a log is already there: " << log;
  const auto local_now = [](std::time_t t, char (&out)[32]) {
    std::tm local{};
    ::localtime_r(&t, &local);
    std::strftime(out, sizeof out, "%d.%m.%y %H:%M:%S", &local);
  };
  char before[32], after[32];
  local_now(std::time(nullptr), before);
  EXPECT_EQ(prot_error("now"), 0);
  local_now(std::time(nullptr), after);
  std::ifstream in(log, std::ios::binary);
  std::string line;
  std::getline(in, line);
  in.close();
  EXPECT_EQ(::unlink(log.c_str()), 0);
  ASSERT_EQ(line.size(), 25u) << line;
  EXPECT_TRUE(line.compare(0, 17, before) == 0 || line.compare(0, 17, after) == 0)
      << line << " vs " << before;
  EXPECT_EQ(line.substr(21), ":now");
}

}  // namespace
