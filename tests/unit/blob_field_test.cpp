// The BLOB settings lookup, driven through a fake blob record whose reader has
// the server's own signature and plays a scripted list of calls.
#include "udf/server_types.h"
#include "blob/blob_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

// One call of the reader: its result, the bytes it writes into the buffer and
// the length it reports (by default the number of bytes written).
struct Step {
  short result;
  std::string bytes;
  int reported = -1;
};

// A blob record as the server hands it over, with a reader that plays `steps`
// (and then returns 0 for ever) and records the buffer length of each call.
class FakeBlob {
 public:
  explicit FakeBlob(std::vector<Step> steps, std::int32_t max_segment = -2) : steps_(std::move(steps)) {
    std::int32_t longest = 0;
    for (const auto& s : steps_) longest = std::max<std::int32_t>(longest, static_cast<std::int32_t>(s.bytes.size()));
    record.GetSegment = &Read;
    record.BlobHandle = this;
    record.SegmentCount = static_cast<std::int32_t>(steps_.size());
    record.MaxSegmentLength = max_segment == -2 ? longest : max_segment;
    record.TotalLength = 0;
    record.PutSegment = nullptr;
  }

  FakeBlob(const FakeBlob&) = delete;
  FakeBlob& operator=(const FakeBlob&) = delete;

  // What the entry point takes from the record.
  velmo::BlobSource Source() const {
    return {record.GetSegment, record.BlobHandle, record.MaxSegmentLength, record.TotalLength};
  }

  velmo::tBLOB record{};
  std::vector<unsigned short> buffer_lengths;  // one per call

 private:
  static short Read(void* handle, unsigned char* buffer, unsigned short buffer_length,
                    unsigned short* result_length) {
    auto* self = static_cast<FakeBlob*>(handle);
    self->buffer_lengths.push_back(buffer_length);
    if (self->next_ == self->steps_.size()) {
      *result_length = 0;
      return 0;
    }
    const Step& s = self->steps_[self->next_++];
    // Never write past the buffer, whatever the step claims.
    std::memcpy(buffer, s.bytes.data(), std::min<std::size_t>(s.bytes.size(), buffer_length));
    *result_length = static_cast<unsigned short>(s.reported >= 0 ? s.reported : s.bytes.size());
    return s.result;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// Joins what the reader hands on: the BLOB's text.
class Joiner final : public velmo::SegmentSink {
 public:
  bool Take(const char* bytes, std::size_t size) override {
    EXPECT_NE(size, 0u);
    text.append(bytes, size);
    return true;
  }
  std::string text;
};

bool ReadAll(const velmo::BlobSource& blob, std::string& text) {
  Joiner joiner;
  const bool read = velmo::ReadBlobSegments(blob, std::pmr::new_delete_resource(), joiner);
  text = joiner.text;
  return read;
}

std::string Read(FakeBlob& blob) {
  std::string text;
  EXPECT_TRUE(ReadAll(blob.Source(), text));
  return text;
}

std::string LookUp(FakeBlob& blob, std::string_view name) {
  std::pmr::string value;
  return std::string(velmo::LookUpBlobField(blob.Source(), name, value));
}

// The lookup on `text` delivered as one segment, and as the same bytes cut
// into two segments at every place and into single bytes; all must agree.
std::string LookUpInText(std::string_view text, std::string_view name) {
  FakeBlob whole({{1, std::string(text)}});
  const std::string answer = LookUp(whole, name);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    FakeBlob two({{1, std::string(text.substr(0, cut))}, {-1, std::string(text.substr(cut))}});
    EXPECT_EQ(LookUp(two, name), answer) << "cut at " << cut;
  }
  std::vector<Step> bytes;
  for (const char c : text) bytes.push_back({1, std::string(1, c)});
  FakeBlob single(bytes);
  EXPECT_EQ(LookUp(single, name), answer) << "one byte per segment";
  return answer;
}

// ---- Finding the line --------------------------------------------------------

TEST(LookUpBlobField, FirstLineWhoseFoldedNameMatches) {
  struct Case {
    std::string text, name, expected;
  };
  const Case cases[] = {
      {"a=1\r\nb=2\r\n", "b", "2"},
      {"a=1\r\nb=2\r\n", "B", "2"},
      {"a=1\r\nb=2\r\n", "c", ""},
      {"a=1\r\nb=2\r\n", "a", "1"},
      {"a=1\nA=2", "A", "1"},               // first match wins
      {"a = 1", "a", ""},                   // the name is "a " with its blank
      {"a = 1", "a ", " 1"},                // nothing trimmed
      {"a=", "a", ""},
      {"a==b", "a", "=b"},                  // value runs past further "="
      {"=x", "", ""},                       // an empty name never matches
      {"=x\nb=1", "=x", ""},                // a name holding "=" never matches
      {"a=1\n\rb=2", "b", "2"},             // LF CR: two breaks
      {"a=1\rb=2", "b", "2"},               // lone CR
      {"x\na=1\r\r\n\nb=2\n", "b", "2"},    // empty lines and lines without "="
      {"ab=1\na=2", "a", "2"},              // a longer name is not a match
      {"a=1\nab=2", "ab", "2"},
      {"a", "a", ""},                       // no "=" at all
      {"", "a", ""},
      {"k=v with spaces \t", "K", "v with spaces \t"},
      {"a=1\n", "a", "1"},                  // a break at the very end
      {"\n\r\n\ra=last", "a", "last"},
      {"n\xC1me=1", "n\xE1me", "1"},        // 0xC1 folds to 0xE1
      {"\xD7=1", "\xF7", ""},               // 0xD7 is not a letter
      {"\xDF=1", "\xFF", ""},               // 0xDF has no upper/lower pair here
      {"\xDE\xC0\xD6\xD8=1", "\xFE\xE0\xF6\xF8", "1"},  // both ends of both ranges
      {"\x40=1\n\x5B=2\n\xBF=3", "\x60", ""},           // just outside A-Z
      {"\x5B=1", "\x7B", ""},
      {"\xBF=1", "\xDF", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LookUpInText(c.text, c.name), c.expected) << "text [" << c.text << "] name [" << c.name << "]";
  }
}

TEST(LookUpBlobField, ValueIsAViewIntoTheValueString) {
  FakeBlob blob({{1, "a=1\nkey=va"}, {1, "lue\n"}});
  std::pmr::string value = "left over";
  const auto v = velmo::LookUpBlobField(blob.Source(), "KEY", value);
  EXPECT_EQ(v.data(), value.data());
  EXPECT_EQ(v.size(), 5u);
  EXPECT_EQ(value, "value");
}

// ---- Reading the segments ---------------------------------------------------

TEST(ReadBlobSegments, JoinsWhatEachCallDelivers) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string expected;
  };
  const Case cases[] = {
      {"split name", {{1, "na"}, {1, "me=v"}}, "name=v"},
      {"NUL cuts its own segment only", {{1, "a=1\0xyz"s}, {1, "\nb=2"}}, "a=1\nb=2"},
      {"NUL first", {{1, "\0abc"s}, {1, "q"}}, "q"},
      {"zero-length segments", {{1, ""}, {1, "a"}, {1, ""}, {1, ""}, {1, "b"}}, "ab"},
      {"fragments", {{-1, "ab"}, {-1, "cd"}, {1, "e"}, {-1, "f"}}, "abcdef"},
      {"other non-zero results deliver", {{2, "x"}, {0x7F01, "y"}}, "xy"},
      {"reported 0 appends nothing", {{1, "abc", 0}, {1, "d"}}, "d"},
      {"reported less than written", {{1, "abcdef", 2}}, "ab"},
      {"empty BLOB", {{1, ""}}, ""},
      {"nothing at all", {}, ""},
  };
  for (const auto& c : cases) {
    FakeBlob blob(c.steps);
    EXPECT_EQ(Read(blob), c.expected) << c.what;
  }
}

TEST(ReadBlobSegments, EndResultStopsReadingEvenWithALength) {
  // The low 8 bits carry the answer: 0x0100 is "end", and its length is ignored.
  FakeBlob blob({{1, "a=1"}, {0x0100, "zzz"}, {1, "never"}});
  EXPECT_EQ(Read(blob), "a=1");
  EXPECT_EQ(blob.buffer_lengths.size(), 2u);
}

TEST(ReadBlobSegments, CrAndLfInDifferentSegmentsMakeOneBreak) {
  FakeBlob blob({{1, "a=1\r"}, {1, "\nb=2"}});
  EXPECT_EQ(LookUp(blob, "b"), "2");
  FakeBlob lf_cr({{1, "a=1\n"}, {1, "\rb=2"}});
  EXPECT_EQ(LookUp(lf_cr, "b"), "2");
}

TEST(ReadBlobSegments, PassesTheLongestSegmentPlus16CappedAt65535) {
  struct Case {
    std::int32_t max_segment;
    unsigned short passed;
  };
  const Case cases[] = {{0, 16},          {7, 23},          {256, 272},       {32000, 32016},
                        {65519, 65535},   {65520, 65535},   {65521, 65535},   {65535, 65535}};
  for (const auto& c : cases) {
    FakeBlob blob({{1, "a=1"}}, c.max_segment);
    EXPECT_EQ(LookUp(blob, "a"), "1") << c.max_segment;
    ASSERT_EQ(blob.buffer_lengths.size(), 2u);
    EXPECT_EQ(blob.buffer_lengths[0], c.passed) << c.max_segment;
    EXPECT_EQ(blob.buffer_lengths[1], c.passed) << c.max_segment;
  }
}

TEST(ReadBlobSegments, SegmentsOf65520And65535BytesArriveWhole) {
  for (const std::size_t size : {65520u, 65535u}) {
    std::string first(size, 'x'), second(size, 'y');
    first.replace(size - 6, 6, "\nk=abc");
    second.replace(0, 3, "def");
    second[3] = '\n';
    FakeBlob blob({{1, first}, {1, second}});
    EXPECT_EQ(LookUp(blob, "k"), "abcdef") << size;
    // One call per segment; the break after the value ends the reading.
    EXPECT_EQ(blob.buffer_lengths.size(), 2u) << size;
    // A name that is not there: both segments and the end, one call each.
    FakeBlob missing({{1, first}, {1, second}});
    EXPECT_EQ(LookUp(missing, "q"), "") << size;
    EXPECT_EQ(missing.buffer_lengths.size(), 3u) << size;
  }
}

TEST(ReadBlobSegments, ALengthBeyondTheBufferIsClampedToIt) {
  // The record says 4, so the buffer holds 20; the reader claims 65535 bytes.
  const std::string full = "k=0123456789abcdefgh";  // exactly 20 bytes
  FakeBlob blob({{1, full + "-never-read", 65535}, {1, "\nz=1"}}, 4);
  EXPECT_EQ(Read(blob), full + "\nz=1");
  EXPECT_EQ(blob.buffer_lengths[0], 20);
}

TEST(ReadBlobSegments, UnusableRecordsReadNothing) {
  struct Case {
    const char* what;
    std::int32_t max_segment;
  };
  const Case cases[] = {{"negative", -1},          {"most negative", INT32_MIN},
                        {"beyond 16 bits", 65536}, {"huge", INT32_MAX},
                        {"huge minus 16", INT32_MAX - 16}};
  for (const auto& c : cases) {
    FakeBlob blob({{1, "a=1"}}, c.max_segment);
    std::string text;
    EXPECT_FALSE(ReadAll(blob.Source(), text)) << c.what;
    EXPECT_EQ(LookUp(blob, "a"), "") << c.what;
    EXPECT_TRUE(blob.buffer_lengths.empty()) << c.what;
  }
  // An SQL NULL BLOB: the server passes a record with a null reader and handle.
  const velmo::BlobSource null_blob{nullptr, nullptr, 0, 0};
  std::string text;
  EXPECT_FALSE(ReadAll(null_blob, text));
  std::pmr::string value;
  EXPECT_EQ(velmo::LookUpBlobField(null_blob, "a", value), "");
}

TEST(ReadBlobSegments, GivesUpOnAReaderThatNeverMovesOn) {
  // What the real reader does when it sees a buffer length of 0: "fragment,
  // length 0" for ever.
  struct Stuck {
    static short Read(void* handle, unsigned char*, unsigned short, unsigned short* length) {
      ++*static_cast<std::int32_t*>(handle);
      *length = 0;
      return -1;
    }
  };
  std::int32_t calls = 0;
  const velmo::BlobSource stuck{&Stuck::Read, &calls, 10, 0};
  std::string text;
  EXPECT_FALSE(ReadAll(stuck, text));
  EXPECT_EQ(calls, velmo::kZeroLengthCallLimit);
  std::pmr::string value;
  EXPECT_EQ(velmo::LookUpBlobField(stuck, "a", value), "");

  // Zero-length calls interleaved with progress are fine, however many there are.
  std::vector<Step> steps;
  for (int i = 0; i < 3; ++i) {
    steps.insert(steps.end(), velmo::kZeroLengthCallLimit - 1, Step{-1, ""});
    steps.push_back({1, "x"});
  }
  steps.push_back({1, "=1"});
  FakeBlob slow(steps);
  EXPECT_EQ(LookUp(slow, "xxx"), "1");
}

TEST(LookUpBlobField, NamesThatCannotMatchDoNotReadTheBlob) {
  for (const std::string_view name : {"", "=", "a=b", "a\r", "\na"}) {
    FakeBlob blob({{1, "a=b=c\n==x"}});
    EXPECT_EQ(LookUp(blob, name), "") << name;
    EXPECT_TRUE(blob.buffer_lengths.empty()) << name;
  }
}

TEST(LookUpBlobField, ManySmallSegmentsWithBreaksSplitAcrossThem) {
  // Hundreds of 256-byte segments, as PSQL concatenation writes them.
  std::string all;
  for (int i = 0; i < 2000; ++i) all += "name" + std::to_string(i) + "=value" + std::to_string(i) + "\r\n";
  std::vector<Step> steps;
  for (std::size_t at = 0; at < all.size(); at += 256) steps.push_back({1, all.substr(at, 256)});
  for (const int i : {0, 17, 1000, 1999}) {
    FakeBlob blob(steps);
    EXPECT_EQ(blob.record.MaxSegmentLength, 256);
    EXPECT_EQ(LookUp(blob, "NAME" + std::to_string(i)), "value" + std::to_string(i));
  }
}

TEST(LookUpBlobField, StopsReadingOnceTheValueIsComplete) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string name, expected;
    std::size_t calls;  // of the reader, the end included
  };
  const Case cases[] = {
      {"break in the value's segment", {{1, "a=1\nb=2\n"}, {1, "c=3"}}, "a", "1", 1},
      {"break in the next segment", {{1, "a=1"}, {1, "2\r"}, {1, "\n"}, {1, "c=3"}}, "a", "12", 2},
      {"an empty value is complete too", {{1, "a=\n"}, {1, "a=2"}}, "a", "", 1},
      {"no break: read to the end", {{1, "x=0\n"}, {1, "a=1"}, {1, "23"}}, "a", "123", 4},
      {"no match: read to the end", {{1, "a=1\n"}, {1, "b=2\n"}}, "c", "", 3},
  };
  for (const auto& c : cases) {
    FakeBlob blob(c.steps);
    EXPECT_EQ(LookUp(blob, c.name), c.expected) << c.what;
    EXPECT_EQ(blob.buffer_lengths.size(), c.calls) << c.what;
  }
  // A reader that would go on for ever is not asked again once the value is complete.
  struct Endless {
    static short Read(void* handle, unsigned char* buffer, unsigned short, unsigned short* length) {
      const char* line = ++*static_cast<int*>(handle) == 5 ? "key=v\n" : "filler\n";
      std::memcpy(buffer, line, std::strlen(line));
      *length = static_cast<unsigned short>(std::strlen(line));
      return 1;
    }
  };
  int calls = 0;
  std::pmr::string value;
  EXPECT_EQ(velmo::LookUpBlobField({&Endless::Read, &calls, 8, 0}, "KEY", value), "v");
  EXPECT_EQ(calls, 5);
}

// ---- The streaming walk against a plain reference ----------------------------

// The rule written out plainly: join every call's bytes (as many as reported,
// cut before a NUL), cut the text into lines, take the first line whose name
// folds equal to the name.
std::string ReferenceLookUp(const std::vector<Step>& steps, std::string_view name) {
  const auto fold = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) {
      const auto b = static_cast<unsigned char>(c);
      if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) c = static_cast<char>(b + 0x20);
    }
    return out;
  };
  std::string text;
  for (const Step& step : steps) {
    std::string delivered = step.bytes.substr(0, step.reported >= 0 ? static_cast<std::size_t>(step.reported)
                                                                     : step.bytes.size());
    text += delivered.substr(0, delivered.find('\0'));
  }
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t end = text.find_first_of("\r\n", p);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(p, end - p));
    p = end;
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
  }
  for (const std::string& line : lines) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    if (fold(line.substr(0, eq)) == fold(name)) return line.substr(eq + 1);
  }
  return "";
}

TEST(LookUpBlobField, AgreesWithThePlainRuleOnRandomSegmentScripts) {
  std::mt19937 rng(20240611);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // Names that fold alike in various cases, and near misses (0xD7/0xF7 and
  // 0xDF/0xFF are not case pairs).
  const std::vector<std::string> names = {"a",         "key",         "ab",        "k\xC1\xDE",
                                          "\xD7x",     "\xDFy",       "a b",       "name\xD8"};
  const auto vary_case = [&](std::string name) {
    for (char& c : name) {
      const auto b = static_cast<unsigned char>(c);
      const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                          (b >= 0xC0 && b <= 0xFE && b != 0xD7 && b != 0xF7 && b != 0xDF);
      if (letter && below(2) == 0) c = static_cast<char>(b ^ 0x20);
      if ((b == 0xD7 || b == 0xF7 || b == 0xDF || b == 0xFF) && below(4) == 0) c = static_cast<char>(b ^ 0x20);
    }
    return name;
  };
  // The pieces a text is made of, with line breaks, NULs and "=" heavy.
  const auto piece = [&]() -> std::string {
    switch (below(14)) {
      case 12: return "\n" + vary_case(names[below(names.size())]) + "=";
      case 13: return "\r" + vary_case(names[below(names.size())]) + "=";
      case 0: return "\r";
      case 1: return "\n";
      case 2: return "\r\n";
      case 3: return "\n\r";
      case 4: return std::string(1, '\0');
      case 5: return "=";
      case 6: return vary_case(names[below(names.size())]) + "=";
      case 7: return vary_case(names[below(names.size())]);
      case 8: return " ";
      case 9: return std::string(1, static_cast<char>(1 + below(255)));
      default: return std::string(1 + below(3), 'v');
    }
  };
  int matched = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string all;
    const std::size_t pieces = below(40);
    for (std::size_t i = 0; i < pieces; ++i) all += piece();
    // Cut the bytes into segments at random places, with fragments, other
    // "more" results, empty calls and calls that report less than they wrote.
    std::vector<Step> steps;
    std::size_t at = 0;
    while (at < all.size() || below(4) == 0) {
      const std::size_t n = std::min(all.size() - at, below(4) == 0 ? below(30) : below(6));
      Step step{static_cast<short>(below(3) == 0 ? -1 : below(10) == 0 ? 2 : 1), all.substr(at, n)};
      at += n;
      if (below(10) == 0 && n > 0) step.reported = static_cast<int>(below(n));
      steps.push_back(step);
    }
    const std::string name = vary_case(names[below(names.size())]);
    const std::string expected = ReferenceLookUp(steps, name);
    if (!expected.empty()) ++matched;
    FakeBlob blob(steps);
    ASSERT_EQ(LookUp(blob, name), expected) << "round " << round;
    EXPECT_LE(blob.buffer_lengths.size(), steps.size() + 1) << "never called after the end";
  }
  EXPECT_GT(matched, 2000) << matched;  // the scripts do find values, not only misses
}

// ---- Running out of memory --------------------------------------------------

// A memory resource that fails its n-th allocation and tracks what is out.
class FailingMemory : public std::pmr::memory_resource {
 public:
  explicit FailingMemory(int fail_at) : fail_at_(fail_at) {}
  std::size_t outstanding = 0;
  int allocations = 0;

 private:
  void* do_allocate(std::size_t bytes, std::size_t align) override {
    if (allocations++ == fail_at_) throw std::bad_alloc();
    outstanding += bytes;
    return std::pmr::new_delete_resource()->allocate(bytes, align);
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t align) override {
    outstanding -= bytes;
    std::pmr::new_delete_resource()->deallocate(p, bytes, align);
  }
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
  int fail_at_;
};

TEST(LookUpBlobField, RunningOutOfMemoryReleasesEverything) {
  // Only the value is kept, so it is long enough to regrow several times.
  std::vector<Step> steps;
  for (int i = 0; i < 300; ++i) steps.push_back({1, std::string(255, 'x') + "\n"});
  steps.push_back({1, "k="});
  for (int i = 0; i < 40; ++i) steps.push_back({1, std::string(255, 'v')});
  const std::string expected(40 * 255, 'v');
  int failures = 0;
  for (int fail_at = 0;; ++fail_at) {
    FakeBlob blob(steps);
    FailingMemory memory(fail_at);
    bool threw = false;
    {
      std::pmr::string value(&memory);
      try {
        EXPECT_EQ(velmo::LookUpBlobField(blob.Source(), "k", value), expected);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    EXPECT_EQ(memory.outstanding, 0u) << "allocation " << fail_at;
    if (!threw) break;
    ++failures;
  }
  EXPECT_GE(failures, 3);  // the read buffer and several regrowths of the value
}

}  // namespace
