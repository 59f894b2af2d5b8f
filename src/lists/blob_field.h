// name=value settings in a text BLOB: reading the BLOB through the server's
// segment reader, and finding the value of a named line in the joined text.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>

namespace velmo {

// The server's segment reader, with the server's own signature: it fills
// `buffer` with at most `buffer_length` bytes (a 16-bit count) and stores how
// many it wrote in `*result_length` (16 bits). Result, read from its low 8
// bits: 1 = a whole segment, -1 (0xFF) = a fragment (more of the same segment
// or stream follows), 0 = nothing more. Any other non-zero value counts as a
// whole segment.
using SegmentReader = short (*)(void* handle, unsigned char* buffer, unsigned short buffer_length,
                                unsigned short* result_length);

// What the library takes from the server's blob record.
struct BlobSource {
  SegmentReader get_segment;       // null: no BLOB (SQL NULL)
  void* handle;                    // handed back to get_segment
  std::int32_t max_segment_length; // the longest segment, sizes the read buffer
  std::int32_t total_length;       // only a hint for reserving the text
};

// Segment lengths are 16-bit in the server, so no real record reports more.
inline constexpr std::int32_t kMaxSegmentLength = 65535;
// The read buffer is the longest segment plus this slack...
inline constexpr std::int32_t kReadBufferSlack = 16;
// ...but never longer than a 16-bit buffer length can say: the reader reads
// the length modulo 65536, so 65536 would be seen as 0 (and 65520 + 16 is 0).
inline constexpr std::int32_t kMaxReadBuffer = 65535;
// Calls in a row that report a length of 0 before reading is given up. The
// real reader does that forever when it sees a buffer length of 0.
inline constexpr std::int32_t kZeroLengthCallLimit = 65536;
// At most this much of the record's total length is reserved up front; a
// longer text grows geometrically.
inline constexpr std::int32_t kMaxReserve = 16 * 1024 * 1024;

// The buffer length passed to the reader: max_segment_length + 16, at most
// 65535. 0 when the record's max_segment_length is negative or above 65535
// (no real record says that: nothing is read then).
std::int32_t ReadBufferLength(std::int32_t max_segment_length) noexcept;

// Reads the whole BLOB into `text` (which is cleared first): each call's bytes,
// as many as it reports but never more than the buffer holds, cut short before
// the first NUL among them, appended in order. The read buffer comes from the
// same memory resource as `text` and is released on every path.
// Returns false, with nothing more to read into `text`, when there is no BLOB
// to read: a null reader, a max_segment_length below 0 or above 65535, or a
// reader that reports a length of 0 on kZeroLengthCallLimit calls in a row.
// Throws std::bad_alloc when memory runs out (nothing stays allocated but
// what `text` holds).
bool ReadBlobText(const BlobSource& blob, std::pmr::string& text);

// The value of the first line of `text` whose name matches `name`, as a view
// into `text`; empty when no line matches.
// Lines end at CR, LF or CR LF (LF CR is two breaks); a line's name is what
// stands before its first "=", and an empty name or a line without "=" never
// matches. Names compare through the name fold (A-Z, C0-D6, D8-DE become
// their lower-case bytes). The value is everything after the first "=",
// untrimmed. One pass, no allocation.
std::string_view FindBlobField(std::string_view text, std::string_view name) noexcept;

// GetBlobField's body: the value of `name` in the BLOB, as a view into `text`,
// which holds the BLOB's text afterwards. Empty (SQL NULL) when there is no
// BLOB to read (see ReadBlobText) or no line matches. A name that cannot match
// any line (empty, or containing "=") gives empty without reading the BLOB.
// Throws std::bad_alloc when memory runs out.
std::string_view LookUpBlobField(const BlobSource& blob, std::string_view name,
                                 std::pmr::string& text);

}  // namespace velmo
