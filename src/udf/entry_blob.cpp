// Entry point of the BLOB settings lookup. The server passes its blob record by
// reference; for an SQL NULL BLOB the record's reader and handle are null.
#include "udf/udf.h"
#include "udf/ib_string.h"
#include "udf/server_types.h"
#include "blob/blob_field.h"

#include <string_view>

// The value of the first name=value line of the BLOB whose name matches
// `name`, in a new server buffer; a null pointer (SQL NULL) when the value is
// empty or missing, for a null record, a null reader or a record whose longest
// segment is out of range, and when memory runs out (everything is released).
// Reading stops once the value is complete; the server closes the BLOB.
VELMO_EXPORT char* GetBlobField(const char* name, const velmo::tBLOB* blob) {
  if (blob == nullptr) {
    return nullptr;
  }
  return velmo::NoThrow<char*>(nullptr, [&] {
    const velmo::BlobSource source{blob->GetSegment, blob->BlobHandle, blob->MaxSegmentLength,
                                   blob->TotalLength};
    return velmo::WithBlobField(source, velmo::ArgText(name),
                                [](std::string_view value) { return velmo::StringToIBStr(value); });
  });
}
