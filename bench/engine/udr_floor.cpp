// The UDR floor for the in-engine benchmark: a UDR module with the same 26
// entry points as libvelmo_udr.so, each an empty UDR function. Declared by
// sql/velmo_udr.sql itself with only the SQL names and the module changed, it
// measures what the engine spends on one UDR call: building the input
// message from the arguments, the call, and reading the result back. It
// reads where its result lies from the declared metadata once per instance,
// as any UDR function must, and each call writes a zero or an empty text
// there and marks it not NULL.
//
// Besides the 26, three helpers of the benchmark:
//   ReadBlobOnly  (name, BLOB): what BLOB_PARAM must ask of the engine,
//                 and nothing else: the call's attachment and transaction,
//                 the BLOB opened with its stored bytes, read to its end
//                 in 4 KiB pieces, released; an empty result.
//   ReadBlobAndInfo  the same, and between opening and reading asks the
//                 BLOB's longest segment, as BLOB_PARAM does to read whole
//                 segments as the UDF edition receives them.
//   AppendOnly    (message): what LOG_ERROR must ask of the system: open a
//                 file beside the executable for appending, write one line
//                 as long as LOG_ERROR's, close it.
//   ThreadCpuNs   (): the CPU time of the calling thread in nanoseconds, the
//                 benchmark's clock (clock_gettime, exact to the nanosecond
//                 where the scheduler's own counters advance per tick).
// Built only with -DVELMO_BENCH=ON; never installed.
#include <firebird/Interface.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

using Firebird::CheckStatusWrapper;
using Firebird::IExternalContext;
using Firebird::IMessageMetadata;
using Firebird::IRoutineMetadata;

namespace {

constexpr std::int16_t kNotNull = 0;
constexpr std::int16_t kNull = -1;

void SetFlag(unsigned char* message, unsigned offset, std::int16_t flag) {
  std::memcpy(message + offset, &flag, sizeof flag);
}

// Where one field of a message lies.
struct Field {
  unsigned type = 0, offset = 0, null_offset = 0;
};

Field ReadField(CheckStatusWrapper* status, IMessageMetadata* metadata, unsigned index) {
  Field f;
  f.type = metadata->getType(status, index) & ~1u;
  f.offset = metadata->getOffset(status, index);
  f.null_offset = metadata->getNullOffset(status, index);
  return f;
}

// The result field of a routine's declaration; false when the engine failed.
bool ReadResult(CheckStatusWrapper* status, IRoutineMetadata* metadata, Field& result) {
  IMessageMetadata* out = metadata->getOutputMetadata(status);
  if (out == nullptr) return false;
  result = ReadField(status, out, 0);
  out->release();
  return !(status->getState() & Firebird::IStatus::STATE_ERRORS);
}

// A zero INTEGER, BIGINT, DOUBLE PRECISION or VARCHAR length, not NULL.
void WriteZero(unsigned char* out, const Field& result) {
  const unsigned width = result.type == SQL_DOUBLE || result.type == SQL_INT64 ? 8
                         : result.type == SQL_VARYING                          ? 2
                                                                               : 4;
  std::memset(out + result.offset, 0, width);
  SetFlag(out, result.null_offset, kNotNull);
}

template <class Self>
class Function : public Firebird::IExternalFunctionImpl<Self, CheckStatusWrapper> {
 public:
  void dispose() override { delete static_cast<Self*>(this); }
  void getCharSet(CheckStatusWrapper*, IExternalContext*, char*, unsigned) override {}
};

class Empty final : public Function<Empty> {
 public:
  explicit Empty(const Field& result) : result_(result) {}
  void execute(CheckStatusWrapper*, IExternalContext*, void*, void* out) override {
    WriteZero(static_cast<unsigned char*>(out), result_);
  }

 private:
  Field result_;
};

class ThreadCpuNs final : public Function<ThreadCpuNs> {
 public:
  explicit ThreadCpuNs(const Field& result) : result_(result) {}
  void execute(CheckStatusWrapper*, IExternalContext*, void*, void* out) override {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    const std::int64_t ns = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    auto* message = static_cast<unsigned char*>(out);
    std::memcpy(message + result_.offset, &ns, sizeof ns);
    SetFlag(message, result_.null_offset, kNotNull);
  }

 private:
  Field result_;
};

// Releases an engine interface at the end of a scope.
template <class T>
struct Released {
  T* p;
  ~Released() {
    if (p != nullptr) p->release();
  }
};

class ReadBlobOnly final : public Function<ReadBlobOnly> {
 public:
  ReadBlobOnly(const Field& blob, const Field& result, bool ask_max_segment)
      : blob_(blob), result_(result), ask_max_segment_(ask_max_segment) {}
  void execute(CheckStatusWrapper* status, IExternalContext* context, void* in, void* out) override {
    const auto* input = static_cast<const unsigned char*>(in);
    std::int16_t blob_null;
    std::memcpy(&blob_null, input + blob_.null_offset, sizeof blob_null);
    if (blob_null == kNotNull) {
      ISC_QUAD id;
      std::memcpy(&id, input + blob_.offset, sizeof id);
      // The same parameter buffer as BLOB_PARAM's: the stored bytes.
      static constexpr unsigned char kStoredBytes[] = {isc_bpb_version1, isc_bpb_target_interp, 1, 0};
      Released<Firebird::IAttachment> attachment{context->getAttachment(status)};
      Released<Firebird::ITransaction> transaction{context->getTransaction(status)};
      if (attachment.p == nullptr || transaction.p == nullptr) return;
      Released<Firebird::IBlob> blob{attachment.p->openBlob(status, transaction.p, &id,
                                                             sizeof kStoredBytes, kStoredBytes)};
      if (blob.p == nullptr) return;
      if (ask_max_segment_) {
        const unsigned char items[] = {isc_info_blob_max_segment, isc_info_end};
        unsigned char info[16] = {};
        blob.p->getInfo(status, sizeof items, items, sizeof info, info);
      }
      unsigned char buffer[4096];
      unsigned length = 0;
      while (true) {
        const int result = blob.p->getSegment(status, sizeof buffer, buffer, &length);
        if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT) break;
      }
      // Released without close(), as BLOB_PARAM does: that closes a BLOB
      // opened for reading.
    }
    WriteZero(static_cast<unsigned char*>(out), result_);
  }

 private:
  Field blob_, result_;
  bool ask_max_segment_;
};

// The folder of the process's executable, where LOG_ERROR writes its log.
std::string FolderOfExecutable() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string folder(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  const auto slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

class AppendOnly final : public Function<AppendOnly> {
 public:
  AppendOnly(const Field& message, const Field& result)
      : message_(message), result_(result), path_(FolderOfExecutable() + "floor.log") {}
  void execute(CheckStatusWrapper*, IExternalContext*, void* in, void* out) override {
    const auto* input = static_cast<const unsigned char*>(in);
    std::uint16_t length = 0;
    std::int16_t null_flag;
    std::memcpy(&null_flag, input + message_.null_offset, sizeof null_flag);
    if (null_flag == kNotNull) std::memcpy(&length, input + message_.offset, sizeof length);
    // A line as long as LOG_ERROR's: a 21-character time stamp, ':', the
    // message, a line feed.
    char line[22 + 32768];
    std::memset(line, ' ', 21);
    line[21] = ':';
    std::memcpy(line + 22, input + message_.offset + 2, length);
    line[22 + length] = '\n';
    const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (write(fd, line, 23 + length) < 0) {
        // Nothing to do: the benchmark only times the attempt.
      }
      close(fd);
    }
    WriteZero(static_cast<unsigned char*>(out), result_);
  }

 private:
  Field message_, result_;
  std::string path_;
};

enum class What { kEmpty, kThreadCpuNs, kReadBlobOnly, kReadBlobAndInfo, kAppendOnly };

class Factory final : public Firebird::IUdrFunctionFactoryImpl<Factory, CheckStatusWrapper> {
 public:
  explicit Factory(What what) : what_(what) {}
  void dispose() override {}
  void setup(CheckStatusWrapper*, IExternalContext*, IRoutineMetadata*, Firebird::IMetadataBuilder*,
             Firebird::IMetadataBuilder*) override {}
  Firebird::IExternalFunction* newItem(CheckStatusWrapper* status, IExternalContext*,
                                       IRoutineMetadata* metadata) override {
    Field result;
    if (!ReadResult(status, metadata, result)) return nullptr;
    try {
      switch (what_) {
        case What::kEmpty: return new Empty(result);
        case What::kThreadCpuNs: return new ThreadCpuNs(result);
        case What::kReadBlobOnly:
        case What::kReadBlobAndInfo:
        case What::kAppendOnly: {
          IMessageMetadata* in = metadata->getInputMetadata(status);
          if (in == nullptr) return nullptr;
          const Field arg = ReadField(status, in, what_ == What::kAppendOnly ? 0 : 1);
          in->release();
          if (what_ == What::kAppendOnly) return new AppendOnly(arg, result);
          return new ReadBlobOnly(arg, result, what_ == What::kReadBlobAndInfo);
        }
      }
    } catch (...) {
      const ISC_STATUS errors[] = {isc_arg_gds, isc_virmemexh, isc_arg_end};
      status->setErrors(errors);
    }
    return nullptr;
  }

 private:
  What what_;
};

Factory empty_factory(What::kEmpty);
Factory clock_factory(What::kThreadCpuNs);
Factory blob_factory(What::kReadBlobOnly);
Factory blob_info_factory(What::kReadBlobAndInfo);
Factory append_factory(What::kAppendOnly);
FB_BOOLEAN unloaded = FB_FALSE;

const char* const kEntryPoints[] = {
    "BIN_AND", "BIN_OR", "GetBits", "BIN_BIT", "Trunc", "Round", "Trunc_flt", "GetFracMult",
    "GetDate", "GetTime", "DayOfWeek", "GetNumMonths", "StrLength", "SubStr", "GetPostfix",
    "UpperCase", "LowerCase", "Koi8ToWin1251", "Win1251ToKoi8", "GetCommaText", "IsInclude",
    "IsKeyGenInStr", "GetBlobField", "GetKeyGen", "YieldPassword", "ProtError"};

}  // namespace

extern "C" FB_DLL_EXPORT FB_BOOLEAN* firebird_udr_plugin(Firebird::IStatus* status, FB_BOOLEAN*,
                                                         Firebird::IUdrPlugin* plugin) {
  CheckStatusWrapper checked(status);
  for (const char* name : kEntryPoints) plugin->registerFunction(&checked, name, &empty_factory);
  plugin->registerFunction(&checked, "ThreadCpuNs", &clock_factory);
  plugin->registerFunction(&checked, "ReadBlobOnly", &blob_factory);
  plugin->registerFunction(&checked, "ReadBlobAndInfo", &blob_info_factory);
  plugin->registerFunction(&checked, "AppendOnly", &append_factory);
  return &unloaded;
}
