// The records the server hands to the library, laid out as the server lays them out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo {

// The server's date and timestamp record: a day number counted from
// 17 November 1858 and the time of day in units of 1/10000 second.
struct IscQuad {
  std::int32_t date;
  std::int32_t time;
};
static_assert(sizeof(IscQuad) == 8);

// Units of `IscQuad::time` in a whole day.
inline constexpr std::int32_t kTimeUnitsPerDay = 864'000'000;
// `IscQuad::date` of 30 December 1899, day 0 of the floating day count.
inline constexpr std::int32_t kDayCountEpoch = 15018;

// The server's segment reader for a BLOB argument. The buffer length is read as
// 16 bits and only 16 bits of the length are written. Result: 1 for a whole
// segment, -1 for a fragment (the buffer was too small), 0 at the end.
using BlobGetSegment = short (*)(void* handle, unsigned char* buffer, unsigned short buffer_length,
                                 unsigned short* result_length);
using BlobPutSegment = void (*)(void* handle, const unsigned char* buffer, unsigned short length);
using BlobSeek = std::int32_t (*)(void* handle, unsigned short mode, std::int32_t offset);

// The server's blob control record (`struct blobcallback` of ibase.h), passed
// by reference for a BLOB argument. The library only reads it, and only the
// fields up to PutSegment; the server's record ends with a seek function after
// them. On i386 the record is read as 24 bytes of 4-byte fields. On x86-64 the
// pointers are 8 bytes, so the three counts sit between two pointers and
// PutSegment is pushed to the next 8-byte boundary; there the record is
// declared whole, seek function included, so that its size can be checked
// against the server's 48 bytes.
struct tBLOB {
  BlobGetSegment GetSegment;
  void* BlobHandle;
  std::int32_t SegmentCount;
  std::int32_t MaxSegmentLength;
  std::int32_t TotalLength;
  BlobPutSegment PutSegment;
#if defined(__x86_64__)
  // Initialised, so that records built with the six fields above (the tests'
  // fake BLOBs) need not name it.
  BlobSeek Seek = nullptr;
#endif
};

#if defined(__i386__)
static_assert(sizeof(tBLOB) == 24, "the server's record is 24 bytes on i386");
static_assert(offsetof(tBLOB, BlobHandle) == 4 && offsetof(tBLOB, SegmentCount) == 8 &&
                  offsetof(tBLOB, MaxSegmentLength) == 12 && offsetof(tBLOB, TotalLength) == 16 &&
                  offsetof(tBLOB, PutSegment) == 20,
              "the server's i386 record");
#elif defined(__x86_64__)
static_assert(sizeof(tBLOB) == 48, "the server's record is 48 bytes on x86-64");
static_assert(offsetof(tBLOB, BlobHandle) == 8 && offsetof(tBLOB, SegmentCount) == 16 &&
                  offsetof(tBLOB, MaxSegmentLength) == 20 && offsetof(tBLOB, TotalLength) == 24 &&
                  offsetof(tBLOB, PutSegment) == 32 && offsetof(tBLOB, Seek) == 40,
              "the server's x86-64 record");
#else
#error "the server's BLOB record is known for i386 and x86-64 only"
#endif

}  // namespace velmo
