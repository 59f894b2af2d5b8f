// BLOB_PARAM: the BLOB is opened through the call's attachment and
// transaction and read by the same body as in the UDF edition, segment by
// segment, stopping once the value is complete. A NULL name reads as ''; a
// NULL BLOB, a missing name and an empty value give NULL.
#include "blob/blob_field.h"
#include "udr/blob_reading.h"
#include "udr/call.h"
#include "udr/definition.h"

namespace velmo::udr {

namespace {

void GetBlobField(Call& c) {
  if (c.IsNull(1)) return c.ReturnNull();
  BlobReading blob(c.status(), c.context(), c.BlobId(1));
  WithBlobField(blob.Source(), c.Text(0), [&](std::string_view value) {
    blob.Check();
    c.ReturnTextOrNull(value);
  });
}

constexpr Definition kBlob[] = {
    Define("GetBlobField", Kind::kText, {Kind::kText, Kind::kBlob}, &GetBlobField),
};

}  // namespace

std::span<const Definition> BlobDefinitions() noexcept { return kBlob; }

}  // namespace velmo::udr
