// The records the server hands to the library, laid out as the server lays them out.
#pragma once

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

// The server's blob control record, passed by reference for a BLOB argument.
struct tBLOB {
  BlobGetSegment GetSegment;
  void* BlobHandle;
  std::int32_t SegmentCount;
  std::int32_t MaxSegmentLength;
  std::int32_t TotalLength;
  BlobPutSegment PutSegment;
};
static_assert(sizeof(void*) != 4 || sizeof(tBLOB) == 24, "the server's record is 24 bytes on i386");

}  // namespace velmo
