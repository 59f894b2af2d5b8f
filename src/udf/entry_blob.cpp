// Entry point of the BLOB settings lookup. The server passes its blob record by
// reference; for an SQL NULL BLOB the record's reader and handle are null.
#include "udf/udf.h"
#include "udf/ib_string.h"
#include "udf/server_types.h"
#include "blob/blob_field.h"

#include <cstddef>
#include <memory_resource>
#include <string>

namespace {
// Enough for the read buffer of segments up to about 1.5 KiB and a short value.
constexpr std::size_t kStackArenaBytes = 2048;
}  // namespace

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
    // The read buffer and the value of a short settings BLOB fit in a small
    // arena on the stack, so the usual call makes no heap allocation; larger
    // ones go on to the heap, and everything is released on return.
    alignas(std::max_align_t) std::byte arena[kStackArenaBytes];
    std::pmr::monotonic_buffer_resource memory(arena, sizeof arena, std::pmr::new_delete_resource());
    std::pmr::string value(&memory);
    return velmo::StringToIBStr(velmo::LookUpBlobField(source, velmo::ArgText(name), value));
  });
}
