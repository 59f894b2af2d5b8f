// GetBlobField through a fake BLOB whose segment reader has the server's real
// signature and plays a script from the fuzz input: whole segments,
// fragments, zero-length segments, result codes other than 1/-1/0, lengths
// that lie (larger than what was written, larger than the buffer), a reader
// stuck on "fragment, length 0", an immediate end, and record fields out of
// range. The result must equal the documented lookup on the documented
// joined text, and the reader must only ever be asked for the buffer length
// the record implies.
#include "udf/velmo_udf.h"
#include "fuzz_support.h"
#include "udf/server_types.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Step {
  short result = 1;
  std::uint16_t reported = 0;  // the length the reader claims
  std::string bytes;           // what it really writes (cut at the buffer length)
  bool stuck = false;          // answer "fragment, length 0" for ever from here on
};

struct FakeBlob {
  std::vector<Step> steps;
  std::size_t next = 0;
  long calls = 0;
  long calls_after_end = 0;
  bool ended = false;
  long wrong_buffer_length = 0;
  unsigned expected_buffer_length = 0;
};

short GetSegment(void* handle, unsigned char* buffer, unsigned short buffer_length,
                 unsigned short* result_length) {
  auto& blob = *static_cast<FakeBlob*>(handle);
  ++blob.calls;
  if (blob.ended) ++blob.calls_after_end;
  if (buffer_length != blob.expected_buffer_length) ++blob.wrong_buffer_length;
  if (blob.next >= blob.steps.size()) {
    blob.ended = true;
    *result_length = 0;
    return 0;
  }
  const Step& step = blob.steps[blob.next];
  if (step.stuck) {
    *result_length = 0;
    return -1;
  }
  ++blob.next;
  if ((step.result & 0xFF) == 0) blob.ended = true;
  // Like the server: never more than the buffer holds. What the claimed
  // length covers beyond the real bytes is filled with 'z'.
  const std::size_t written = std::min<std::size_t>(step.bytes.size(), buffer_length);
  std::memcpy(buffer, step.bytes.data(), written);
  const std::size_t claimed = std::min<std::size_t>(step.reported, buffer_length);
  if (claimed > written) std::memset(buffer + written, 'z', claimed - written);
  *result_length = step.reported;
  return step.result;
}

// The joined text by the documented reading rule, or false when the reader got
// stuck; `text` then holds what was joined before that.
bool JoinedText(const FakeBlob& blob, std::int32_t max_segment_length, std::string& text) {
  if (max_segment_length < 0 || max_segment_length > 65535) return false;
  const std::size_t buffer_length = std::min<std::int32_t>(max_segment_length + 16, 65535);
  long zero_calls = 0;
  for (const Step& step : blob.steps) {
    if (step.stuck) {
      // 0-length answers until the limit; the whole read gives nothing.
      return false;
    }
    if ((step.result & 0xFF) == 0) return true;
    const std::size_t claimed = std::min<std::size_t>(step.reported, buffer_length);
    if (claimed == 0) {
      if (++zero_calls >= 65536) return false;
      continue;
    }
    zero_calls = 0;
    std::string delivered = step.bytes.substr(0, std::min(step.bytes.size(), buffer_length));
    delivered.resize(claimed, 'z');
    text.append(delivered.substr(0, delivered.find('\0')));
  }
  return true;
}

unsigned char Fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  const bool upper = (b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xD6) || (b >= 0xD8 && b <= 0xDE);
  return static_cast<unsigned char>(upper ? b + 0x20 : b);
}

// The value of the first name=value line whose name folds equal to `name`.
std::string LookUp(std::string_view text, std::string_view name) {
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = p;
    while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
    const std::string_view line = text.substr(p, e - p);
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && eq > 0 && eq == name.size() &&
        std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) { return Fold(a) == Fold(b); })) {
      return std::string(line.substr(eq + 1));
    }
    p = e;
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
  }
  return {};
}

// LookUp on a text whose reading did not end: only a matching line that a line
// break already closes counts (the lookup can stop there without reading more).
std::string LookUpCompleted(std::string_view text, std::string_view name) {
  const std::size_t last_break = text.find_last_of("\r\n");
  if (last_break == std::string_view::npos) return {};
  // Lines wholly before the last break are complete; a CR at the very end may
  // still pair with an LF to come, which does not change the line before it.
  const std::string value = LookUp(text.substr(0, last_break + 1), name);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t shape = in.Byte();
  const std::int32_t raw_max = in.Int32();
  const std::int32_t raw_total = in.Int32();
  const std::string name = in.CString();

  FakeBlob blob;
  std::size_t longest = 0, total = 0;
  while (in.Remaining() > 0 && blob.steps.size() < 512) {
    const std::uint8_t op = in.Byte();
    Step step;
    static constexpr short kResults[] = {1, 1, 1, -1, -1, 0, 2, 256, 0x101, -256};
    step.result = kResults[op % 10];
    step.bytes = in.Bytes(in.Byte() * ((op & 0x80) ? 4u : 1u));
    step.reported = (op & 0x40) ? in.UInt16() : static_cast<std::uint16_t>(step.bytes.size());
    step.stuck = (op & 0x3F) == 0x3F;
    longest = std::max(longest, step.bytes.size());
    total += step.bytes.size();
    blob.steps.push_back(std::move(step));
  }

  // The record's sizes: mostly what the segments say, sometimes too small,
  // out of range, or the 16-bit extremes.
  std::int32_t max_segment_length = static_cast<std::int32_t>(longest);
  switch (shape % 8) {
    case 1: max_segment_length = raw_max & 0x3F; break;
    case 2: max_segment_length = raw_max; break;
    case 3: max_segment_length = 65535; break;
    case 4: max_segment_length = 65520; break;
    default: break;
  }
  const std::int32_t total_length = (shape & 0x10) ? (raw_total & 0xFFFFF) - 1000 : static_cast<std::int32_t>(total);
  blob.expected_buffer_length =
      static_cast<unsigned>(std::min<std::int64_t>(std::int64_t{max_segment_length} + 16, 65535));

  std::string text;
  const bool readable = JoinedText(blob, max_segment_length, text);
  const bool name_can_match = !name.empty() && name.find_first_of("=\r\n") == std::string::npos;
  // Reading stops once the matching line's value is complete (a line break
  // follows it), so a reader that gets stuck after that point is never
  // reached: the value found before it is the answer.
  std::string expected;
  if (name_can_match) {
    if (readable) {
      expected = LookUp(text, name);
    } else {
      expected = LookUpCompleted(text, name);
    }
  }

  velmo::tBLOB record{GetSegment, &blob, static_cast<std::int32_t>(blob.steps.size()), max_segment_length,
                      total_length, nullptr};
  bool is_null = false;
  const int before = fuzz::Allocated().calls;
  const std::string got = fuzz::TakeResult(GetBlobField(name.c_str(), &record), before, is_null);
  FUZZ_CHECK(is_null == expected.empty(), "GetBlobField is null exactly for an empty or missing value");
  FUZZ_CHECK(got == expected, "GetBlobField gives the value of the first matching line");
  FUZZ_CHECK(blob.calls_after_end == 0, "the reader is never called after the end");
  FUZZ_CHECK(blob.wrong_buffer_length == 0, "the reader is asked for the record's buffer length");
  FUZZ_CHECK(name_can_match || blob.calls == 0, "a name that cannot match reads nothing");

  // No BLOB at all: a null record, a null reader (SQL NULL), a null name.
  FUZZ_CHECK(GetBlobField(name.c_str(), nullptr) == nullptr, "a null record gives null");
  velmo::tBLOB no_reader{nullptr, nullptr, 0, max_segment_length, total_length, nullptr};
  FUZZ_CHECK(GetBlobField(name.c_str(), &no_reader) == nullptr, "a null reader gives null");
  blob.next = 0;
  blob.ended = false;
  blob.calls = 0;
  FUZZ_CHECK(GetBlobField(nullptr, &record) == nullptr && blob.calls == 0, "a null name gives null unread");
  return 0;
}
