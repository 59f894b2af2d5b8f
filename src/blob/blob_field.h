// name=value settings in a text BLOB: reading the BLOB through the server's
// segment reader and finding the value of a named line while the segments
// arrive, without ever holding the whole text.
#pragma once

#include <cstddef>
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
  std::int32_t total_length;       // not read: the text is never held whole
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

// The buffer length passed to the reader: max_segment_length + 16, at most
// 65535. 0 when the record's max_segment_length is negative or above 65535
// (no real record says that: nothing is read then).
std::int32_t ReadBufferLength(std::int32_t max_segment_length) noexcept;

// Receives what each call of the reader delivers.
class SegmentSink {
 public:
  // `size` (never 0) bytes of one call, in order of delivery. Returns false
  // when it needs no more: reading stops there.
  virtual bool Take(const char* bytes, std::size_t size) = 0;

 protected:
  ~SegmentSink() = default;
};

// Reads the BLOB, handing `sink` each call's bytes: as many as the call
// reports but never more than the buffer holds, cut short before the first
// NUL among them (calls left with no bytes are not handed on). Joined in
// order these make the BLOB's text. The read buffer (one per call, of
// ReadBufferLength bytes) comes from `memory` and is released on every path.
// Returns true when the reader said "nothing more" or the sink stopped the
// reading; false when there is no BLOB to read: a null reader or a
// max_segment_length below 0 or above 65535 (the reader is not called), or
// a reader that reports a length of 0 on kZeroLengthCallLimit calls in a row.
// Throws std::bad_alloc when memory runs out, and whatever the sink throws.
bool ReadBlobSegments(const BlobSource& blob, std::pmr::memory_resource* memory, SegmentSink& sink);

// GetBlobField's body: the value of the first line of the BLOB's text whose
// name matches `name`, kept in `value` (which is cleared first; its memory
// resource also gives the read buffer); the result views `value`. Empty (SQL
// NULL) when no line matches, the matching line's value is empty, or there is
// no BLOB to read (see ReadBlobSegments).
// Lines end at CR, LF or CR LF (LF CR is two breaks; a CR and an LF in
// different segments are one break). A line's name is what stands before its
// first "=": an empty name or a line without "=" never matches. Names compare
// through the name fold (A-Z, C0-D6, D8-DE become their lower-case bytes). The
// value is everything after the first "=", untrimmed.
// The text is matched as it arrives, in one pass; only the matching line's
// value is kept. Reading stops as soon as that value is complete (at the line
// break after it), so the rest of the BLOB is not read: the server closes the
// BLOB after the call. A name that cannot match any line (empty, or holding
// "=", CR or LF) gives empty without reading the BLOB.
// Throws std::bad_alloc when memory runs out (nothing stays allocated but
// what `value` holds).
std::string_view LookUpBlobField(const BlobSource& blob, std::string_view name, std::pmr::string& value);

// The stack memory WithBlobField starts from: enough for the read buffer of
// segments up to about 1.5 KiB and a short value.
inline constexpr std::size_t kBlobFieldStackBytes = 2048;

// LookUpBlobField as both front ends call it: the read buffer and the value
// of a short settings BLOB fit in an arena on the caller's stack, so the usual
// call makes no heap allocation; larger ones go on to the heap. `take` gets
// the value (empty: SQL NULL) while its memory is alive, and its answer is
// returned; everything is released on every path. Throws std::bad_alloc when
// memory runs out, and whatever the reader's side or `take` throws.
template <class Take>
decltype(auto) WithBlobField(const BlobSource& blob, std::string_view name, Take&& take) {
  alignas(std::max_align_t) std::byte arena[kBlobFieldStackBytes];
  std::pmr::monotonic_buffer_resource memory(arena, sizeof arena, std::pmr::new_delete_resource());
  std::pmr::string value(&memory);
  return take(LookUpBlobField(blob, name, value));
}

}  // namespace velmo
