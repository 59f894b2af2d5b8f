#include "udr/blob_reading.h"

namespace velmo::udr {

namespace {

// The BLOB parameter buffer: the text as stored. Without it the engine would
// transliterate a text BLOB into the connection's character set while it is
// read; the UDF edition's blob callback hands over the stored bytes.
constexpr unsigned char kStoredBytes[] = {isc_bpb_version1, isc_bpb_target_interp, 1, 0 /* NONE */};

// The value of a little-endian integer item of `length` bytes (1 to 4).
std::uint32_t ReadItemValue(const unsigned char* p, unsigned length) noexcept {
  std::uint32_t value = 0;
  for (unsigned i = length; i > 0; --i) value = (value << 8) | p[i - 1];
  return value;
}

}  // namespace

BlobReading::BlobReading(const Status& status, Firebird::IExternalContext* context, ISC_QUAD id)
    : status_(status) {
  Firebird::CheckStatusWrapper* st = status.get();
  attachment_.reset(context->getAttachment(st));
  status.Check();
  transaction_.reset(context->getTransaction(st));
  status.Check();
  if (attachment_.get() == nullptr || transaction_.get() == nullptr) {
    const std::intptr_t errors[] = {isc_arg_gds, isc_random, isc_arg_string,
                                    reinterpret_cast<std::intptr_t>("no attachment or transaction to read the BLOB"),
                                    isc_arg_end};
    status.Raise(errors);
  }
  blob_.reset(attachment_->openBlob(st, transaction_.get(), &id, sizeof kStoredBytes, kStoredBytes));
  status.Check();

  const unsigned char items[] = {isc_info_blob_max_segment, isc_info_end};
  unsigned char info[16] = {};
  blob_->getInfo(st, sizeof items, items, sizeof info, info);
  status.Check();
  if (info[0] == isc_info_blob_max_segment) {
    const unsigned length = info[1] | (info[2] << 8);
    if (length >= 1 && length <= 4) {
      const std::uint32_t value = ReadItemValue(info + 3, length);
      if (value <= static_cast<std::uint32_t>(kMaxSegmentLength)) {
        max_segment_ = static_cast<std::int32_t>(value);
      }
    }
  }
}

BlobSource BlobReading::Source() noexcept {
  return BlobSource{&BlobReading::ReadSegment, this, max_segment_, 0};
}

void BlobReading::Check() const {
  if (failed_) throw Raised{};
}

short BlobReading::ReadSegment(void* handle, unsigned char* buffer, unsigned short buffer_length,
                               unsigned short* result_length) noexcept {
  auto& self = *static_cast<BlobReading*>(handle);
  *result_length = 0;
  if (self.failed_) return 0;
  unsigned length = 0;
  const int result = self.blob_->getSegment(self.status_.get(), buffer_length, buffer, &length);
  if (self.status_.Failed()) {
    // The error stays in the status until Check raises it.
    self.failed_ = true;
    return 0;
  }
  *result_length = static_cast<unsigned short>(length < buffer_length ? length : buffer_length);
  switch (result) {
    case Firebird::IStatus::RESULT_OK: return 1;
    case Firebird::IStatus::RESULT_SEGMENT: return -1;
    default: return 0;
  }
}

}  // namespace velmo::udr
