// A BLOB argument read the way the UDF edition's blob callback reads it, for
// the BLOB body (blob/blob_field.h): opened through the attachment and
// transaction of the call, with its stored bytes (no transliteration into the
// connection's character set) and whole segments per read.
#pragma once

#include "blob/blob_field.h"
#include "udr/firebird.h"
#include "udr/held.h"
#include "udr/status.h"

#include <cstdint>

namespace velmo::udr {

class BlobReading {
 public:
  // Opens the BLOB `id`; an error of the engine (no such BLOB, no access, ...)
  // is raised as the engine gave it.
  BlobReading(const Status& status, Firebird::IExternalContext* context, ISC_QUAD id);
  BlobReading(const BlobReading&) = delete;
  BlobReading& operator=(const BlobReading&) = delete;

  // The reader for ReadBlobSegments and LookUpBlobField: IBlob::getSegment
  // behind the UDF's segment reader (1 a whole segment, -1 a fragment, 0 the
  // end), with the BLOB's longest segment for the size of the read buffer.
  // A read that fails ends the BLOB for the body; Check then raises it.
  BlobSource Source() noexcept;

  // Raises the error of a read that failed, as the engine gave it.
  void Check() const;

  // The BLOB's longest segment from its information items, or 65535 when
  // the engine gave none (every segment still fits the read buffer).
  std::int32_t max_segment() const noexcept { return max_segment_; }

 private:
  static short ReadSegment(void* handle, unsigned char* buffer, unsigned short buffer_length,
                           unsigned short* result_length) noexcept;

  const Status& status_;
  // Released in the reverse order: the BLOB first (release() of a BLOB still
  // open for reading closes it, and the rest is never read), then the
  // transaction and the attachment.
  Held<Firebird::IAttachment> attachment_;
  Held<Firebird::ITransaction> transaction_;
  Held<Firebird::IBlob> blob_;
  std::int32_t max_segment_ = kMaxSegmentLength;
  bool failed_ = false;
};

}  // namespace velmo::udr
