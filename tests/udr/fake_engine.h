// A small stand-in for the Firebird engine's side of the UDR interfaces, so
// that the UDR front end can be driven through the same cloop interfaces the
// engine uses: a status that keeps its errors in fixed storage (it never
// allocates, so a test can make every allocation of the module fail), message
// metadata with any layout, routine metadata, a context, an attachment and
// transaction, and BLOBs of given segments that can fail on request. Every
// reference-counted object counts its live references, so a test can check
// that the module released all it took.
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake {

using Firebird::CheckStatusWrapper;

// ---- Status -----------------------------------------------------------------

class Status final : public Firebird::IStatusImpl<Status, CheckStatusWrapper> {
 public:
  void dispose() override {}
  void init() override;
  unsigned getState() const override;
  void setErrors2(unsigned length, const intptr_t* value) override;
  void setWarnings2(unsigned, const intptr_t*) override {}
  void setErrors(const intptr_t* value) override;
  void setWarnings(const intptr_t*) override {}
  const intptr_t* getErrors() const override { return errors_; }
  const intptr_t* getWarnings() const override { return clean_; }
  IStatus* clone() const override { return nullptr; }

  bool failed() const { return errors_[1] != 0; }
  // The error codes (isc_arg_gds values) and numbers in order.
  std::vector<std::intptr_t> codes() const;
  // The string arguments joined with " | ".
  std::string text() const;

 private:
  intptr_t errors_[64] = {isc_arg_gds, 0, isc_arg_end};
  intptr_t clean_[3] = {isc_arg_gds, 0, isc_arg_end};
  char strings_[1024] = {};
};

// ---- References --------------------------------------------------------------

// Live references of every fake object, so that a leak shows. The objects
// themselves belong to the test (none is freed by its last release).
extern long live_references;

// ---- Messages -----------------------------------------------------------------

struct Field {
  unsigned type;  // SQL_LONG, SQL_VARYING, ...
  int scale = 0;
  unsigned length = 0;  // bytes (a VARCHAR's without its length word)
  unsigned char_set = 0;
  unsigned offset = 0;
  unsigned null_offset = 0;
};

Field Integer();
Field Double();
Field Timestamp();
Field Blob();
Field Varchar(unsigned bytes, unsigned char_set = 0);
Field Char(unsigned bytes);

class Message final : public Firebird::IMessageMetadataImpl<Message, CheckStatusWrapper> {
 public:
  // The fields laid out one after the other, each value `gap` bytes after the
  // end of the one before it (4-byte aligned when `gap` is 0, as the engine
  // aligns), its null flag right behind it.
  Message(std::vector<Field> fields, unsigned gap = 0);

  void addRef() override;
  int release() override;
  unsigned getCount(CheckStatusWrapper*) override { return static_cast<unsigned>(fields.size()); }
  const char* getField(CheckStatusWrapper*, unsigned) override { return ""; }
  const char* getRelation(CheckStatusWrapper*, unsigned) override { return ""; }
  const char* getOwner(CheckStatusWrapper*, unsigned) override { return ""; }
  const char* getAlias(CheckStatusWrapper*, unsigned) override { return ""; }
  unsigned getType(CheckStatusWrapper*, unsigned i) override { return fields.at(i).type | 1; }
  FB_BOOLEAN isNullable(CheckStatusWrapper*, unsigned) override { return FB_TRUE; }
  int getSubType(CheckStatusWrapper*, unsigned) override { return 0; }
  unsigned getLength(CheckStatusWrapper*, unsigned i) override { return fields.at(i).length; }
  int getScale(CheckStatusWrapper*, unsigned i) override { return fields.at(i).scale; }
  unsigned getCharSet(CheckStatusWrapper*, unsigned i) override { return fields.at(i).char_set; }
  unsigned getOffset(CheckStatusWrapper*, unsigned i) override { return fields.at(i).offset; }
  unsigned getNullOffset(CheckStatusWrapper*, unsigned i) override { return fields.at(i).null_offset; }
  Firebird::IMetadataBuilder* getBuilder(CheckStatusWrapper*) override { return nullptr; }
  unsigned getMessageLength(CheckStatusWrapper*) override { return length; }

  std::vector<Field> fields;
  unsigned length = 0;

 private:
  int references_ = 1;
};

class Routine final : public Firebird::IRoutineMetadataImpl<Routine, CheckStatusWrapper> {
 public:
  Routine(std::string name, std::string entry_point, Message* in, Message* out)
      : name_(std::move(name)), entry_point_(std::move(entry_point)), in_(in), out_(out) {}

  const char* getPackage(CheckStatusWrapper*) const override { return ""; }
  const char* getName(CheckStatusWrapper*) const override { return name_.c_str(); }
  const char* getEntryPoint(CheckStatusWrapper*) const override { return entry_point_.c_str(); }
  const char* getBody(CheckStatusWrapper*) const override { return ""; }
  Firebird::IMessageMetadata* getInputMetadata(CheckStatusWrapper*) const override;
  Firebird::IMessageMetadata* getOutputMetadata(CheckStatusWrapper*) const override;
  Firebird::IMessageMetadata* getTriggerMetadata(CheckStatusWrapper*) const override { return nullptr; }
  const char* getTriggerTable(CheckStatusWrapper*) const override { return ""; }
  unsigned getTriggerType(CheckStatusWrapper*) const override { return 0; }

 private:
  std::string name_;
  std::string entry_point_;
  Message* in_;
  Message* out_;
};

// ---- BLOBs, the attachment and the context -----------------------------------

struct StoredBlob {
  std::vector<std::string> segments;
  bool stream = false;          // every piece a fragment, as a stream BLOB reads
  long fail_at_read = -1;       // the getSegment call (0-based) that fails
  bool give_max_segment = true; // answer isc_info_blob_max_segment
};

class ReadBlob final : public Firebird::IBlobImpl<ReadBlob, CheckStatusWrapper> {
 public:
  explicit ReadBlob(const StoredBlob& stored);
  void addRef() override;
  int release() override;
  void getInfo(CheckStatusWrapper* status, unsigned items_length, const unsigned char* items,
               unsigned buffer_length, unsigned char* buffer) override;
  int getSegment(CheckStatusWrapper* status, unsigned buffer_length, void* buffer, unsigned* length) override;
  void putSegment(CheckStatusWrapper* status, unsigned, const void*) override;
  void cancel(CheckStatusWrapper*) override {}
  void close(CheckStatusWrapper*) override {}
  int seek(CheckStatusWrapper* status, int, int) override;

  const StoredBlob& stored;
  std::size_t segment = 0;  // the segment being read
  std::size_t offset = 0;   // bytes of it already read
  long reads = 0;
  unsigned first_buffer_length = 0;  // what the first getSegment call was given

 private:
  int references_ = 1;
};

class Transaction final : public Firebird::ITransactionImpl<Transaction, CheckStatusWrapper> {
 public:
  void addRef() override;
  int release() override;
  void getInfo(CheckStatusWrapper*, unsigned, const unsigned char*, unsigned, unsigned char*) override {}
  void prepare(CheckStatusWrapper*, unsigned, const unsigned char*) override {}
  void commit(CheckStatusWrapper*) override {}
  void commitRetaining(CheckStatusWrapper*) override {}
  void rollback(CheckStatusWrapper*) override {}
  void rollbackRetaining(CheckStatusWrapper*) override {}
  void disconnect(CheckStatusWrapper*) override {}
  ITransaction* join(CheckStatusWrapper*, ITransaction*) override { return nullptr; }
  ITransaction* validate(CheckStatusWrapper*, Firebird::IAttachment*) override { return nullptr; }
  ITransaction* enterDtc(CheckStatusWrapper*) override { return nullptr; }

 private:
  int references_ = 1;
};

class Attachment final : public Firebird::IAttachmentImpl<Attachment, CheckStatusWrapper> {
 public:
  void addRef() override;
  int release() override;
  // BLOB ids are indexes into `blobs`; any other id fails to open.
  Firebird::IBlob* openBlob(CheckStatusWrapper* status, Firebird::ITransaction* transaction, ISC_QUAD* id,
                            unsigned bpb_length, const unsigned char* bpb) override;

  void getInfo(CheckStatusWrapper*, unsigned, const unsigned char*, unsigned, unsigned char*) override {}
  Firebird::ITransaction* startTransaction(CheckStatusWrapper*, unsigned, const unsigned char*) override;
  Firebird::ITransaction* reconnectTransaction(CheckStatusWrapper*, unsigned, const unsigned char*) override;
  Firebird::IRequest* compileRequest(CheckStatusWrapper*, unsigned, const unsigned char*) override;
  void transactRequest(CheckStatusWrapper*, Firebird::ITransaction*, unsigned, const unsigned char*, unsigned,
                       const unsigned char*, unsigned, unsigned char*) override {}
  Firebird::IBlob* createBlob(CheckStatusWrapper*, Firebird::ITransaction*, ISC_QUAD*, unsigned,
                              const unsigned char*) override;
  int getSlice(CheckStatusWrapper*, Firebird::ITransaction*, ISC_QUAD*, unsigned, const unsigned char*, unsigned,
               const unsigned char*, int, unsigned char*) override { return 0; }
  void putSlice(CheckStatusWrapper*, Firebird::ITransaction*, ISC_QUAD*, unsigned, const unsigned char*, unsigned,
                const unsigned char*, int, unsigned char*) override {}
  void executeDyn(CheckStatusWrapper*, Firebird::ITransaction*, unsigned, const unsigned char*) override {}
  Firebird::IStatement* prepare(CheckStatusWrapper*, Firebird::ITransaction*, unsigned, const char*, unsigned,
                                unsigned) override;
  Firebird::ITransaction* execute(CheckStatusWrapper*, Firebird::ITransaction*, unsigned, const char*, unsigned,
                                  Firebird::IMessageMetadata*, void*, Firebird::IMessageMetadata*, void*) override;
  Firebird::IResultSet* openCursor(CheckStatusWrapper*, Firebird::ITransaction*, unsigned, const char*, unsigned,
                                   Firebird::IMessageMetadata*, void*, Firebird::IMessageMetadata*, const char*,
                                   unsigned) override;
  Firebird::IEvents* queEvents(CheckStatusWrapper*, Firebird::IEventCallback*, unsigned,
                               const unsigned char*) override;
  void cancelOperation(CheckStatusWrapper*, int) override {}
  void ping(CheckStatusWrapper*) override {}
  void detach(CheckStatusWrapper*) override {}
  void dropDatabase(CheckStatusWrapper*) override {}

  std::vector<StoredBlob> blobs;
  std::optional<ReadBlob> last_blob;         // the BLOB opened last (made in place: no allocation)
  std::string last_bpb;                  // the parameter buffer it was opened with
  Transaction* last_transaction = nullptr;

 private:
  int references_ = 1;
};

class Context final : public Firebird::IExternalContextImpl<Context, CheckStatusWrapper> {
 public:
  Context(Attachment* attachment, Transaction* transaction) : attachment_(attachment), transaction_(transaction) {}
  Firebird::IMaster* getMaster() override { return nullptr; }
  Firebird::IExternalEngine* getEngine(CheckStatusWrapper*) override { return nullptr; }
  Firebird::IAttachment* getAttachment(CheckStatusWrapper*) override;
  Firebird::ITransaction* getTransaction(CheckStatusWrapper*) override;
  const char* getUserName() override { return "SYSDBA"; }
  const char* getDatabaseName() override { return "fake.fdb"; }
  const char* getClientCharSet() override { return "NONE"; }
  int obtainInfoCode() override { return 1; }
  void* getInfo(int) override { return nullptr; }
  void* setInfo(int, void*) override { return nullptr; }

 private:
  Attachment* attachment_;
  Transaction* transaction_;
};

// ---- The plugin's registrations ---------------------------------------------

class Plugin final : public Firebird::IUdrPluginImpl<Plugin, CheckStatusWrapper> {
 public:
  Firebird::IMaster* getMaster() override { return nullptr; }
  void registerFunction(CheckStatusWrapper*, const char* name, Firebird::IUdrFunctionFactory* factory) override {
    names.emplace_back(name);
    factories.push_back(factory);
  }
  void registerProcedure(CheckStatusWrapper*, const char*, Firebird::IUdrProcedureFactory*) override {}
  void registerTrigger(CheckStatusWrapper*, const char*, Firebird::IUdrTriggerFactory*) override {}

  std::vector<std::string> names;
  std::vector<Firebird::IUdrFunctionFactory*> factories;
};

}  // namespace fake
