// The BLOB settings lookup, driven through a fake blob record whose reader has
// the server's own signature and plays a scripted list of calls.
#include "host/server_types.h"
#include "lists/blob_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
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

std::string Read(FakeBlob& blob) {
  std::pmr::string text;
  EXPECT_TRUE(velmo::ReadBlobText(blob.Source(), text));
  return std::string(text);
}

std::string LookUp(FakeBlob& blob, std::string_view name) {
  std::pmr::string text;
  return std::string(velmo::LookUpBlobField(blob.Source(), name, text));
}

// ---- Finding the line --------------------------------------------------------

TEST(FindBlobField, FirstLineWhoseFoldedNameMatches) {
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
    EXPECT_EQ(velmo::FindBlobField(c.text, c.name), c.expected) << "text [" << c.text << "] name [" << c.name << "]";
  }
}

TEST(FindBlobField, ValueIsAViewIntoTheText) {
  const std::string text = "a=1\nkey=value\n";
  const auto v = velmo::FindBlobField(text, "KEY");
  EXPECT_EQ(v.data(), text.data() + 8);
  EXPECT_EQ(v.size(), 5u);
}

// ---- Reading the segments ---------------------------------------------------

TEST(ReadBlobText, JoinsWhatEachCallDelivers) {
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

TEST(ReadBlobText, EndResultStopsReadingEvenWithALength) {
  // The low 8 bits carry the answer: 0x0100 is "end", and its length is ignored.
  FakeBlob blob({{1, "a=1"}, {0x0100, "zzz"}, {1, "never"}});
  EXPECT_EQ(Read(blob), "a=1");
  EXPECT_EQ(blob.buffer_lengths.size(), 2u);
}

TEST(ReadBlobText, CrAndLfInDifferentSegmentsMakeOneBreak) {
  FakeBlob blob({{1, "a=1\r"}, {1, "\nb=2"}});
  EXPECT_EQ(LookUp(blob, "b"), "2");
  FakeBlob lf_cr({{1, "a=1\n"}, {1, "\rb=2"}});
  EXPECT_EQ(LookUp(lf_cr, "b"), "2");
}

TEST(ReadBlobText, PassesTheLongestSegmentPlus16CappedAt65535) {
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

TEST(ReadBlobText, SegmentsOf65520And65535BytesArriveWhole) {
  for (const std::size_t size : {65520u, 65535u}) {
    std::string first(size, 'x'), second(size, 'y');
    first.replace(size - 6, 6, "\nk=abc");
    second.replace(0, 3, "def");
    second[3] = '\n';
    FakeBlob blob({{1, first}, {1, second}});
    EXPECT_EQ(LookUp(blob, "k"), "abcdef") << size;
    EXPECT_EQ(blob.buffer_lengths.size(), 3u) << size;
  }
}

TEST(ReadBlobText, ALengthBeyondTheBufferIsClampedToIt) {
  // The record says 4, so the buffer holds 20; the reader claims 65535 bytes.
  const std::string full = "k=0123456789abcdefgh";  // exactly 20 bytes
  FakeBlob blob({{1, full + "-never-read", 65535}, {1, "\nz=1"}}, 4);
  EXPECT_EQ(Read(blob), full + "\nz=1");
  EXPECT_EQ(blob.buffer_lengths[0], 20);
}

TEST(ReadBlobText, UnusableRecordsReadNothing) {
  struct Case {
    const char* what;
    std::int32_t max_segment;
  };
  const Case cases[] = {{"negative", -1},          {"most negative", INT32_MIN},
                        {"beyond 16 bits", 65536}, {"huge", INT32_MAX},
                        {"huge minus 16", INT32_MAX - 16}};
  for (const auto& c : cases) {
    FakeBlob blob({{1, "a=1"}}, c.max_segment);
    std::pmr::string text;
    EXPECT_FALSE(velmo::ReadBlobText(blob.Source(), text)) << c.what;
    EXPECT_EQ(LookUp(blob, "a"), "") << c.what;
    EXPECT_TRUE(blob.buffer_lengths.empty()) << c.what;
  }
  // An SQL NULL BLOB: the server passes a record with a null reader and handle.
  const velmo::BlobSource null_blob{nullptr, nullptr, 0, 0};
  std::pmr::string text;
  EXPECT_FALSE(velmo::ReadBlobText(null_blob, text));
  EXPECT_EQ(velmo::LookUpBlobField(null_blob, "a", text), "");
}

TEST(ReadBlobText, GivesUpOnAReaderThatNeverMovesOn) {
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
  std::pmr::string text;
  EXPECT_FALSE(velmo::ReadBlobText(stuck, text));
  EXPECT_EQ(calls, velmo::kZeroLengthCallLimit);
  EXPECT_EQ(velmo::LookUpBlobField(stuck, "a", text), "");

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
  for (const std::string_view name : {"", "=", "a=b"}) {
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
  std::vector<Step> steps;
  for (int i = 0; i < 300; ++i) steps.push_back({1, std::string(255, 'x') + "\n"});
  steps.push_back({1, "k=v"});
  int failures = 0;
  for (int fail_at = 0;; ++fail_at) {
    FakeBlob blob(steps);
    FailingMemory memory(fail_at);
    bool threw = false;
    {
      std::pmr::string text(&memory);
      try {
        EXPECT_EQ(velmo::LookUpBlobField(blob.Source(), "k", text), "v");
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    EXPECT_EQ(memory.outstanding, 0u) << "allocation " << fail_at;
    if (!threw) break;
    ++failures;
  }
  EXPECT_GE(failures, 3);  // the read buffer and several regrowths of the text
}

}  // namespace
