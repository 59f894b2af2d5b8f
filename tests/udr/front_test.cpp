// The UDR front end driven through the engine's own interfaces by a fake
// engine (fake_engine.h): registration, reading the declared metadata,
// reading arguments and writing results at any layout, truncation, the BLOB
// reader, and memory exhaustion at every allocation the module makes. The
// SQL tests cover the answers in the real engine; these cover what the real
// engine does not let a test choose: odd layouts, declarations that do not
// fit, failing BLOB reads and failing allocations.
#include "fake_engine.h"
#include "udr/plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Firebird::CheckStatusWrapper;
using fake::Field;

// ---- Allocations that can be made to fail -----------------------------------

namespace {

// State shared by the replaced operator new and delete. Requests are counted and can be made to
// fail only while armed, and an Armed scope arms only when a test has set enabled.
struct Injector {
  bool enabled = false;     // Armed scopes count (a test enables them)
  bool armed = false;
  long requests = 0;
  // With fail_at 2, the third armed request fails. With fail_later as well, that request and every
  // one after it fail.
  long fail_at = -1;        // the 0-based request made while armed that fails
  bool fail_later = false;  // and every one after it
  // A nonzero value after a run means the module kept a block it made while armed.
  long live_blocks = 0;     // blocks made while armed and not freed yet
};
// The single instance that Allocate, Release, Armed and ExhaustEveryAllocation all read and reset.
Injector inj;

// Gives the block from malloc, or from posix_memalign when a stronger alignment is asked for.
// While armed, it returns null for the chosen request instead, without touching the heap.
void* Allocate(std::size_t size, std::size_t align = alignof(std::max_align_t)) noexcept {
  if (inj.armed) {
    // The request is counted before the failure check, so a failed request still takes its number
    // and later runs can aim at the same point.
    const long n = inj.requests++;
    if (inj.fail_at >= 0 && (n == inj.fail_at || (inj.fail_later && n > inj.fail_at))) return nullptr;
  }
  // A zero-size request becomes one byte, so every successful request gives a distinct pointer
  // that can be freed.
  if (size == 0) size = 1;
  void* p = nullptr;
  if (align <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else if (::posix_memalign(&p, align, size) != 0) {
    p = nullptr;
  }
  // Only blocks made while armed are counted, so the test's own buffers and gtest's allocations
  // never show as leaks.
  if (p != nullptr && inj.armed) ++inj.live_blocks;
  return p;
}

void Release(void* p) noexcept {
  // Only frees made while armed balance live_blocks, which matches blocks that the module makes
  // and frees within one armed call.
  if (p != nullptr && inj.armed) --inj.live_blocks;
  std::free(p);
}

// Marks the calls into the module whose allocations count, when enabled.
class Armed {
 public:
  // Arms only if the test has enabled injection, so an ordinary Call inside a test costs nothing
  // and never fails.
  Armed() noexcept { inj.armed = inj.enabled; }
  // Always disarms on leaving the scope, even when the module's call throws.
  ~Armed() { inj.armed = false; }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};

}  // namespace

// Every form of the global operator new and delete.
void* operator new(std::size_t size) {
  // Throws std::bad_alloc on failure, as the throwing form must. The array and aligned forms
  // forward here or behave the same way.
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = Allocate(size, static_cast<std::size_t>(align))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// The nothrow forms return null for an injected failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(align));
}
// Every delete form goes to Release and ignores the size and alignment, because free releases
// blocks from both malloc and posix_memalign.
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

// ---- The module, as the engine sees it ----------------------------------------

struct Registered {
  // Collects the names and factories the module registers, in the order it registers them.
  fake::Plugin plugin;
  FB_BOOLEAN their_unload_flag = FB_FALSE;
  fake::Status status;
  FB_BOOLEAN* our_unload_flag = nullptr;
  Registered() {
    // Calls the module's entry point as the engine does. It gives back the module's own unload
    // flag, or null if registration did not complete.
    our_unload_flag = firebird_udr_plugin(&status, &their_unload_flag, &plugin);
  }
  // Linear search by entry-point name. The result is null for a name the module never registered,
  // which Declared then treats as not made.
  Firebird::IUdrFunctionFactory* Factory(const std::string& entry) const {
    for (std::size_t i = 0; i < plugin.names.size(); ++i) {
      if (plugin.names[i] == entry) return plugin.factories[i];
    }
    return nullptr;
  }
};

// Registration happens once, on first use, and the same factories serve every test for the rest of
// the process.
const Registered& Module() {
  static const Registered registered;
  return registered;
}

// One argument's value as a test gives it.
struct Arg {
  bool null = false;
  std::int32_t integer = 0;
  double real = 0;
  std::int32_t date = 0, time = 0;
  std::string text;
  // Set to write a VARCHAR length word that differs from the bytes actually copied, for example
  // one larger than the declared size.
  std::optional<std::uint16_t> length_word;  // a VARCHAR length word other than the text's
  // Only its low half is used, as an index into the attachment's blobs.
  ISC_QUAD blob{};
};

Arg Int(std::int32_t v) { Arg a; a.integer = v; return a; }
Arg Real(double v) { Arg a; a.real = v; return a; }
Arg Text(std::string v) { Arg a; a.text = std::move(v); return a; }
Arg Stamp(std::int32_t date, std::int32_t time) { Arg a; a.date = date; a.time = time; return a; }
Arg BlobArg(std::uint32_t index) { Arg a; a.blob.gds_quad_low = index; return a; }
Arg Null() { Arg a; a.null = true; return a; }

struct Result {
  // Starts as NULL; Get fills in values only for INTEGER, DOUBLE and VARCHAR results.
  bool null = true;
  std::int32_t integer = 0;
  double real = 0;
  std::string text;
};

// A function as the engine makes it: setup and newItem on the factory of
// `entry`, with the declaration `in` -> `out`, laid out with `gap`.
class Declared {
 public:
  // The routine's entry point is "velmo_udr!" plus entry, and name is what the module's error
  // texts begin with. in_ and out_ are declared before routine_, so they are laid out before
  // routine_ takes their addresses.
  Declared(const std::string& entry, std::vector<Field> in, std::vector<Field> out, unsigned gap = 0,
           std::string name = "F")
      : in_(std::move(in), gap), out_(std::move(out), gap), routine_(std::move(name), "velmo_udr!" + entry, &in_, &out_) {
    factory_ = Module().Factory(entry);
    // A missing factory, or a setup that fails, leaves function_ null, so made() is false and
    // status holds setup's error.
    if (factory_ == nullptr) return;
    CheckStatusWrapper setup_status(&status);
    factory_->setup(&setup_status, &context_, &routine_, nullptr, nullptr);
    if (status.failed()) return;
    CheckStatusWrapper new_status(&status);
    // newItem reports into the same status as setup, so status.text() shows whichever of the two
    // failed.
    function_ = factory_->newItem(&new_status, &context_, &routine_);
  }
  ~Declared() {
    // Only the function instance is disposed; the factory belongs to the module.
    if (function_ != nullptr) function_->dispose();
  }
  Declared(const Declared&) = delete;
  Declared& operator=(const Declared&) = delete;

  bool made() const { return function_ != nullptr; }

  // One call; `call_status` gets the call's error.
  Result Call(const std::vector<Arg>& args, fake::Status& call_status) {
    // Filled with 0xA5, so every byte that Put does not write, padding included, is garbage the
    // module must not use.
    std::vector<unsigned char> in(in_.length, 0xA5);
    // Arguments beyond the declared fields are ignored. Fields with no argument keep the garbage,
    // null flag included.
    for (std::size_t i = 0; i < args.size() && i < in_.fields.size(); ++i) Put(in.data(), in_.fields[i], args[i]);
    // The engine starts the result as NULL; the rest is garbage.
    std::vector<unsigned char> out(out_.length, 0x5A);
    const Field& r = out_.fields.at(0);
    const std::int16_t null_flag = -1;
    // Only the first result field's null flag is set to -1; its value bytes stay 0x5A.
    std::memcpy(out.data() + r.null_offset, &null_flag, 2);
    CheckStatusWrapper wrapper(&call_status);
    {
      // Only execute is armed, so the buffers above and the reading of the result never count as
      // the module's allocations.
      const Armed armed;
      function_->execute(&wrapper, &context_, in.data(), out.data());
    }
    return Get(out.data(), r);
  }
  Result Call(const std::vector<Arg>& args) {
    fake::Status call_status;
    Result r = Call(args, call_status);
    // A call expected to succeed reports the module's error text if it failed.
    EXPECT_FALSE(call_status.failed()) << call_status.text();
    return r;
  }

  fake::Status status;  // of setup and newItem
  fake::Attachment attachment;
  fake::Transaction transaction;

 private:
  static void Put(unsigned char* message, const Field& f, const Arg& a) {
    // The value is written even for a NULL argument (as zero or empty), because Arg's defaults are
    // still copied.
    const std::int16_t flag = a.null ? -1 : 0;
    std::memcpy(message + f.null_offset, &flag, 2);
    unsigned char* p = message + f.offset;
    switch (f.type) {
      // Values are copied byte by byte with memcpy, so odd offsets from a nonzero gap are fine.
      case SQL_LONG: std::memcpy(p, &a.integer, 4); break;
      case SQL_DOUBLE: std::memcpy(p, &a.real, 8); break;
      case SQL_TIMESTAMP:
        // A timestamp is the date word followed by the time word, each 4 bytes.
        std::memcpy(p, &a.date, 4);
        std::memcpy(p + 4, &a.time, 4);
        break;
      case SQL_BLOB: std::memcpy(p, &a.blob, 8); break;
      case SQL_VARYING: {
        // At most the declared bytes are copied. The length word is the copied count unless
        // length_word overrides it, so it can claim more than was written.
        const std::size_t n = std::min<std::size_t>(a.text.size(), f.length);
        const std::uint16_t word = a.length_word.value_or(static_cast<std::uint16_t>(n));
        std::memcpy(p, &word, 2);
        std::memcpy(p + 2, a.text.data(), n);
        break;
      }
      default: break;
    }
  }
  static Result Get(const unsigned char* message, const Field& f) {
    Result r;
    std::int16_t flag;
    std::memcpy(&flag, message + f.null_offset, 2);
    // Any nonzero flag counts as NULL, and the value is then not read at all.
    r.null = flag != 0;
    if (r.null) return r;
    const unsigned char* p = message + f.offset;
    switch (f.type) {
      case SQL_LONG: std::memcpy(&r.integer, p, 4); break;
      case SQL_DOUBLE: std::memcpy(&r.real, p, 8); break;
      case SQL_VARYING: {
        std::uint16_t n;
        std::memcpy(&n, p, 2);
        // A length word over the declared size fails the test. The copy below is still cut to the
        // declared size, so it never reads past the field.
        EXPECT_LE(n, f.length);
        r.text.assign(reinterpret_cast<const char*>(p + 2), std::min<std::size_t>(n, f.length));
        break;
      }
      default: break;
    }
    return r;
  }

  fake::Message in_, out_;
  fake::Routine routine_;
  fake::Context context_{&attachment, &transaction};
  Firebird::IUdrFunctionFactory* factory_ = nullptr;
  Firebird::IExternalFunction* function_ = nullptr;
};

constexpr unsigned kNone = 0, kOctets = 1, kUtf8 = 4, kWin1251 = 52;

// ---- Registration ------------------------------------------------------------

// The UDF edition's entry points, from its version script.
std::set<std::string> UdfEntryPoints() {
  // VELMO_UDF_EXPORTS_MAP is the path of the version script, given by the build.
  std::ifstream map(VELMO_UDF_EXPORTS_MAP);
  std::stringstream all;
  all << map.rdbuf();
  const std::string text = all.str();
  // Takes the text between "global:" and "local:", where 7 is the length of "global:". For
  // "global: BIN_AND; Trunc; local: *;" the names found are BIN_AND and Trunc.
  const std::string global = text.substr(text.find("global:") + 7, text.find("local:") - text.find("global:") - 7);
  std::set<std::string> names;
  const std::regex name("[A-Za-z_][A-Za-z0-9_]*");
  for (auto it = std::sregex_iterator(global.begin(), global.end(), name); it != std::sregex_iterator(); ++it) {
    names.insert(it->str());
  }
  return names;
}

TEST(Registration, RegistersEveryUdfEntryPointOnceByItsName) {
  const Registered& m = Module();
  EXPECT_FALSE(m.status.failed()) << m.status.text();
  ASSERT_NE(m.our_unload_flag, nullptr);
  // The module leaves its own unload flag false right after registration.
  EXPECT_EQ(*m.our_unload_flag, FB_FALSE);
  const std::set<std::string> names(m.plugin.names.begin(), m.plugin.names.end());
  // The vector's size is checked on its own, because the set built from it would hide a name
  // registered twice.
  EXPECT_EQ(m.plugin.names.size(), 26u);
  EXPECT_EQ(names, UdfEntryPoints());
}

// ---- Declarations --------------------------------------------------------------

TEST(Declaration, ADeclarationThatDoesNotFitIsRefusedNamingTheFunction) {
  struct Case {
    const char* entry;
    std::vector<Field> in, out;
    const char* error;
  };
  Field numeric = fake::Integer();
  // An INTEGER with scale -2 is how a NUMERIC or DECIMAL result shows in the metadata.
  numeric.scale = -2;
  const Field date{SQL_TYPE_DATE, 0, 4};
  const Case cases[] = {
      {"BIN_AND", {fake::Integer()}, {fake::Integer()}, "F: velmo_udr!BIN_AND takes 2 arguments; the declaration has 1"},
      {"Trunc", {fake::Double(), fake::Double()}, {fake::Integer()}, "F: velmo_udr!Trunc takes 1 argument; the declaration has 2"},
      {"BIN_AND", {fake::Integer(), fake::Varchar(10)}, {fake::Integer()},
       "F: argument 2 of velmo_udr!BIN_AND is declared VARCHAR; it takes INTEGER"},
      {"UpperCase", {fake::Char(10)}, {fake::Varchar(10)}, "F: argument 1 of velmo_udr!UpperCase is declared CHAR; it takes VARCHAR"},
      {"Round", {fake::Double()}, {numeric}, "F: the result of velmo_udr!Round is declared NUMERIC or DECIMAL; it takes INTEGER"},
      {"GetDate", {date}, {fake::Double()}, "F: argument 1 of velmo_udr!GetDate is declared DATE; it takes TIMESTAMP"},
      {"GetBlobField", {fake::Varchar(10), fake::Varchar(10)}, {fake::Varchar(10)},
       "F: argument 2 of velmo_udr!GetBlobField is declared VARCHAR; it takes BLOB"},
      {"StrLength", {fake::Varchar(10)}, {}, "F: velmo_udr!StrLength returns one value; the declaration has 0"},
  };
  for (const Case& c : cases) {
    // Taken per case, so a refused setup must give back every metadata reference it took.
    const long references = fake::live_references;
    Declared f(c.entry, c.in, c.out);
    EXPECT_FALSE(f.made()) << c.error;
    EXPECT_EQ(f.status.text(), c.error);
    // The refusal carries a single isc_random code, with the text naming the routine and entry
    // point.
    EXPECT_EQ(f.status.codes(), (std::vector<std::intptr_t>{isc_random})) << c.error;
    EXPECT_EQ(fake::live_references, references) << "metadata left referenced: " << c.error;
  }
}

TEST(Declaration, AValueOutsideItsMessageIsRefused) {
  // The engine never says so; a metadata object that did must not make the
  // module read or write past the message.
  struct Shrunk : Declared {
    using Declared::Declared;
  };
  // VARCHAR(100) is laid out with its value at 0 to 101 and its null flag at 102 to 103, making
  // length 104. Cutting the length to 103 leaves the flag's last byte outside the message.
  fake::Message in({fake::Varchar(100)});
  in.length -= 1;
  fake::Message out({fake::Integer()});
  fake::Routine routine("F", "velmo_udr!StrLength", &in, &out);
  fake::Attachment attachment;
  fake::Transaction transaction;
  fake::Context context(&attachment, &transaction);
  fake::Status status;
  CheckStatusWrapper wrapper(&status);
  // setup is called directly, since a refused declaration never reaches newItem.
  Module().Factory("StrLength")->setup(&wrapper, &context, &routine, nullptr, nullptr);
  EXPECT_EQ(status.text(), "F: argument 1 of velmo_udr!StrLength lies outside its message");
}

// ---- Arguments and results -------------------------------------------------------

TEST(Messages, ValuesAreReadAndWrittenWhereTheMetadataPutsThem) {
  // Gap 0 is the engine's aligned layout; 1, 3 and 7 give odd, unaligned offsets for every value
  // and flag.
  for (const unsigned gap : {0u, 1u, 3u, 7u}) {
    SCOPED_TRACE("gap " + std::to_string(gap));
    Declared sub("SubStr", {fake::Varchar(5000, kWin1251), fake::Integer(), fake::Integer()},
                 {fake::Varchar(9, kWin1251)}, gap);
    // Start 8 (counted from 1) and length 5 take "world" out of "hello, world", and the result
    // fits the declared 9 bytes.
    EXPECT_EQ(sub.Call({Text("hello, world"), Int(8), Int(5)}).text, "world");
    Declared months("GetNumMonths", {fake::Timestamp(), fake::Timestamp()}, {fake::Integer()}, gap);
    // 17 November 1858 to 1 January 2000.
    EXPECT_EQ(months.Call({Stamp(0, 0), Stamp(51544, 0)}).integer, (2000 - 1858) * 12 + (1 - 11));
    Declared seconds("GetTime", {fake::Timestamp()}, {fake::Integer()}, gap);
    EXPECT_EQ(seconds.Call({Stamp(0, 25000)}).integer, 2);
    Declared trunc("Trunc_flt", {fake::Double()}, {fake::Double()}, gap);
    // -2.75 truncated toward zero gives -2.
    EXPECT_EQ(trunc.Call({Real(-2.75)}).real, -2.0);
    Declared bits("GetBits", {fake::Integer(), fake::Integer(), fake::Integer()}, {fake::Integer()}, gap);
    EXPECT_EQ(bits.Call({Int(0x0000F0F0), Int(15), Int(4)}).integer, 0xF0F);
  }
}

TEST(Messages, ArgumentsArriveAsTheUdfEditionReceivesThem) {
  // Built with an explicit length, so the NUL and "cd" after it are really in the argument.
  const std::string nul_in_middle("ab\0cd", 5);
  struct Case {
    const char* what;
    const char* entry;
    std::vector<Field> in;
    Field out;
    std::vector<Arg> args;
    // When both this and integer are empty, the case expects a NULL result.
    std::optional<std::string> text;       // expected text result (nullopt: NULL)
    std::optional<std::int32_t> integer;   // expected integer result
  };
  const Field t1024 = fake::Varchar(1024, kWin1251), t255 = fake::Varchar(255), t4096 = fake::Varchar(4096);
  // Each row gives a description, an entry point, the argument fields, one result field, the
  // arguments and the expected result. The texts with an embedded NUL check that the module stops
  // there; for example, "ab\0cd" has length 2.
  const Case cases[] = {
      {"a text ends at its first NUL", "StrLength", {t1024}, fake::Integer(), {Text(nul_in_middle)}, {}, 2},
      {"a NULL text reads as ''", "StrLength", {t1024}, fake::Integer(), {Null()}, {}, 0},
      {"a NULL number reads as 0", "BIN_OR", {fake::Integer(), fake::Integer()}, fake::Integer(), {Null(), Int(6)}, {}, 6},
      {"a NULL double reads as 0", "GetFracMult", {fake::Double()}, fake::Integer(), {Null()}, {}, 100},
      {"in place: converted up to the NUL", "UpperCase", {t1024}, t1024, {Text(nul_in_middle)}, "AB", {}},
      {"in place: NULL gives ''", "LowerCase", {t1024}, t1024, {Null()}, "", {}},
      {"code page: NUL cut", "Koi8ToWin1251", {fake::Varchar(10, kOctets)}, fake::Varchar(10, kOctets),
       {Text(std::string("\xC1\0\xC1", 3))}, "\xE0", {}},
      {"SUB_STR of NULL is NULL (start beyond '')", "SubStr", {t1024, fake::Integer(), fake::Integer()}, t1024,
       {Null(), Int(1), Int(1)}, std::nullopt, {}},
      {"SUB_STR of an empty piece is ''", "SubStr", {t1024, fake::Integer(), fake::Integer()}, t1024,
       {Text("abc"), Int(2), Int(0)}, "", {}},
      {"STRIP_PREFIX with a NULL prefix", "GetPostfix", {t1024, t1024}, t1024, {Text("abc"), Null()}, "abc", {}},
      {"LIST_ITEM: a NULL index is NULL", "GetCommaText", {t4096, fake::Integer()}, t4096, {Text("a,b"), Null()},
       std::nullopt, {}},
      {"LIST_ITEM: an empty item is NULL", "GetCommaText", {t4096, fake::Integer()}, t4096, {Text("a,,b"), Int(1)},
       std::nullopt, {}},
      {"LIST_ITEM: the list ends at its NUL", "GetCommaText", {t4096, fake::Integer()}, t4096,
       {Text(std::string("a,b\0,c", 6)), Int(2)}, std::nullopt, {}},
      {"IN_LIST: a NULL needle gives 0", "IsInclude", {t255, t4096}, fake::Integer(), {Null(), Text("")}, {}, 0},
      {"IN_LIST: '' is an empty item", "IsInclude", {t255, t4096}, fake::Integer(), {Text(""), Text("a,,b")}, {}, 1},
      {"IN_NUMBER_LIST: a NULL key gives 0", "IsKeyGenInStr", {t4096, fake::Integer()}, fake::Integer(),
       {Text("0"), Null()}, {}, 0},
      {"IN_NUMBER_LIST: a NULL list reads as ''", "IsKeyGenInStr", {t4096, fake::Integer()}, fake::Integer(),
       {Null(), Int(0)}, {}, 1},
      {"KEY_SERIES: only 8 bytes count", "GetKeyGen", {fake::Varchar(255, kWin1251)}, fake::Integer(),
       {Text("z0121234999999")}, {}, 127},
      {"KEY_SERIES: 7 bytes before the NUL", "GetKeyGen", {fake::Varchar(255, kWin1251)}, fake::Integer(),
       {Text(std::string("0000000\0" "0", 9))}, {}, -1},
      {"FIXED_PASSWORD: 4 bytes", "YieldPassword", {fake::Varchar(255, kWin1251)}, fake::Varchar(255, kWin1251),
       {Text("abcd")}, "mivt", {}},
      {"FIXED_PASSWORD: 3 bytes before the NUL", "YieldPassword", {fake::Varchar(255, kWin1251)},
       fake::Varchar(255, kWin1251), {Text(std::string("abc\0def", 7))}, "", {}},
      {"FIXED_PASSWORD: a NUL after 4 bytes", "YieldPassword", {fake::Varchar(255, kWin1251)},
       fake::Varchar(255, kWin1251), {Text(std::string("abcd\0", 5))}, "mivt", {}},
      {"KEY_SERIES: a NUL after 8 bytes", "GetKeyGen", {fake::Varchar(255, kWin1251)}, fake::Integer(),
       {Text(std::string("z0121234\0" "9", 10))}, {}, 127},
      {"ATTR_KIND: a keyword cut at its NUL", "BIN_BIT", {t255}, fake::Integer(), {Text(std::string("KCID\0x", 6))}, {}, 2},
  };
  for (const Case& c : cases) {
    // Each case makes its own instance with a single result field.
    Declared f(c.entry, c.in, {c.out});
    ASSERT_TRUE(f.made()) << c.what << ": " << f.status.text();
    const Result r = f.Call(c.args);
    // The checks go in order: an integer expected, then a text expected, otherwise NULL.
    if (c.integer) {
      EXPECT_FALSE(r.null) << c.what;
      EXPECT_EQ(r.integer, *c.integer) << c.what;
    } else if (c.text) {
      EXPECT_FALSE(r.null) << c.what;
      EXPECT_EQ(r.text, *c.text) << c.what;
    } else {
      EXPECT_TRUE(r.null) << c.what;
    }
  }
}

TEST(Messages, DoublesComeInAFormTheX87UnitLoads) {
  // A signalling NaN and a subnormal are read as the quiet NaN and 0, as the
  // UDF edition reads them: TRUNC_INT gives 0 for both, FRAC_MULT 100000
  // for the NaN and 100 for 0, and nothing traps.
  double signalling, subnormal;
  // snan_bits has an all-ones exponent and only the lowest mantissa bit set, which is a signalling
  // NaN in IEEE 754 doubles. sub_bits is the smallest positive subnormal.
  const std::uint64_t snan_bits = 0x7FF0000000000001ull, sub_bits = 0x0000000000000001ull;
  std::memcpy(&signalling, &snan_bits, 8);
  std::memcpy(&subnormal, &sub_bits, 8);
  Declared trunc("Trunc", {fake::Double()}, {fake::Integer()});
  Declared frac("GetFracMult", {fake::Double()}, {fake::Integer()});
  EXPECT_EQ(trunc.Call({Real(signalling)}).integer, 0);
  EXPECT_EQ(frac.Call({Real(signalling)}).integer, 100000);
  EXPECT_EQ(frac.Call({Real(subnormal)}).integer, 100);
}

TEST(Messages, ALengthWordBeyondTheDeclaredSizeIsNotBelieved) {
  // The text is the last value of its message: a read past its declared 4
  // bytes would leave the buffer (ASan) or count garbage.
  Declared len("StrLength", {fake::Varchar(4, kWin1251)}, {fake::Integer()});
  Arg a = Text("abcd");
  // The word claims 60000 bytes while the field declares 4 and Put copied 4, so the expected
  // length 4 shows the word was cut to the declared size.
  a.length_word = 60000;
  EXPECT_EQ(len.Call({a}).integer, 4);
}

TEST(Results, ATextLongerThanTheResultRaisesTruncationAsTheEngineReportsIt) {
  struct Case {
    const char* what;
    const char* entry;
    Field in, out;
    std::string text;
    std::vector<std::intptr_t> codes;
  };
  // A truncation error's vector: these three codes, then the allowed and actual sizes as numbers.
  // For example, "abcde" into a single-byte VARCHAR(3) gives 3 and 5.
  const std::intptr_t a = isc_arith_except, s = isc_string_truncation, l = isc_trunc_limits;
  const std::string zh = "\xD0\xB6";  // one two-byte UTF-8 character
  const Case cases[] = {
      {"single-byte: characters are bytes", "UpperCase", fake::Varchar(10, kWin1251), fake::Varchar(3, kWin1251),
       "abcde", {a, s, l, 3, 5}},
      {"UTF8, ASCII: characters within the declared bytes", "UpperCase", fake::Varchar(40, kUtf8),
       fake::Varchar(8, kUtf8), "abcdefghij", {a, s, l, 2, 8}},
      {"UTF8, two-byte characters", "GetPostfix", fake::Varchar(40, kUtf8), fake::Varchar(8, kUtf8),
       zh + zh + zh + zh + zh + zh, {a, s, l, 2, 4}},
      {"NONE", "GetPostfix", fake::Varchar(10, kNone), fake::Varchar(4, kNone), "12345", {a, s, l, 4, 5}},
  };
  for (const Case& c : cases) {
    std::vector<Field> in{c.in};
    // GetPostfix takes two texts, so the field is declared twice. For UpperCase, Call ignores the
    // second argument because only one field is declared.
    if (std::string(c.entry) == "GetPostfix") in.push_back(c.in);
    Declared f(c.entry, in, {c.out});
    ASSERT_TRUE(f.made()) << f.status.text();
    fake::Status status;
    const Result r = f.Call({Text(c.text), Text("")}, status);
    EXPECT_EQ(status.codes(), c.codes) << c.what;
    // A truncated result is left NULL rather than cut short.
    EXPECT_TRUE(r.null) << c.what;
  }
  // Exactly the declared size fits.
  Declared up("UpperCase", {fake::Varchar(10, kWin1251)}, {fake::Varchar(3, kWin1251)});
  // Three bytes into VARCHAR(3) is exactly full and raises nothing.
  EXPECT_EQ(up.Call({Text("abc")}).text, "ABC");
}

// ---- BLOBs -------------------------------------------------------------------

class BlobParam : public ::testing::Test {
 protected:
  // A name of up to 255 bytes and a BLOB go in, and a VARCHAR(1024) value comes out.
  BlobParam() : f("GetBlobField", {fake::Varchar(255), fake::Blob()}, {fake::Varchar(1024)}) {}
  fake::StoredBlob& Store(std::vector<std::string> segments) {
    // The reference returned stays valid only until the next Store, which may move the vector's
    // storage.
    f.attachment.blobs.push_back(fake::StoredBlob{std::move(segments)});
    return f.attachment.blobs.back();
  }
  Declared f;
};

TEST_F(BlobParam, ReadsWholeSegmentsOfTheStoredBytesAndStopsAtTheValue) {
  Store({"a=1\r", "\nb=2\n", "c=3\n", std::string(100, 'x')});
  // Taken after Store and before the call, so it measures only what the call itself took and gave
  // back.
  const long references = fake::live_references;
  // The name "B" finds the stored "b=2", and the CR LF split across the first two segments does
  // not hide it.
  const Result r = f.Call({Text("B"), BlobArg(0)});
  EXPECT_EQ(r.text, "2");
  // The stored bytes: target interpretation NONE.
  EXPECT_EQ(f.attachment.last_bpb, std::string("\x01\x05\x01\x00", 4));
  // A buffer for the longest segment: whole segments, as the UDF's reader gets them.
  EXPECT_EQ(f.attachment.last_blob->first_buffer_length, 100u + 16u);
  // b=2 is complete at the LF in segment 2: nothing after it is read.
  EXPECT_EQ(f.attachment.last_blob->reads, 2);
  EXPECT_EQ(fake::live_references, references) << "BLOB, transaction or attachment left referenced";
}

TEST_F(BlobParam, AStreamBlobAndABlobWithoutItsLongestSegmentGiveTheSameValue) {
  // Both BLOBs hold the same two segments, with the value split across the boundary between them.
  fake::StoredBlob& stream = Store({"x=1\nname", "=value\n"});
  stream.stream = true;
  fake::StoredBlob& unsized = Store({"x=1\nname", "=value\n"});
  unsized.give_max_segment = false;
  EXPECT_EQ(f.Call({Text("name"), BlobArg(0)}).text, "value");
  EXPECT_EQ(f.Call({Text("name"), BlobArg(1)}).text, "value");
  // The unsized BLOB, opened last, gets no max-segment answer from getInfo, and the module falls
  // back to a 65535-byte buffer.
  EXPECT_EQ(f.attachment.last_blob->first_buffer_length, 65535u);
}

TEST_F(BlobParam, NullBlobAndMissingNamesAreNullWithoutError) {
  Store({"a=1\n"});
  // This is the fixture's first call, so an empty last_blob shows that the NULL BLOB was never
  // opened.
  EXPECT_TRUE(f.Call({Text("a"), Null()}).null);
  EXPECT_FALSE(f.attachment.last_blob.has_value()) << "a NULL BLOB is not opened";
  // A name missing from the BLOB, and a NULL name, both give NULL with no error, since the
  // one-argument Call expects no failure.
  EXPECT_TRUE(f.Call({Text("b"), BlobArg(0)}).null);
  EXPECT_TRUE(f.Call({Null(), BlobArg(0)}).null);
}

TEST_F(BlobParam, TheEnginesErrorsAreRaisedAndEverythingIsReleased) {
  fake::StoredBlob& failing = Store({"a=1\n", "b=2\n", "c=3\n"});
  // The second getSegment call fails. Name "c" lies in the third segment, so the module must read
  // past that point.
  failing.fail_at_read = 1;
  struct Case {
    const char* what;
    std::uint32_t blob;
    const char* error;
  };
  // Id 7 lies past the single stored BLOB, so openBlob fails. In both cases the engine's own text
  // and code reach the caller unchanged.
  for (const Case& c : {Case{"a read that fails", 0, "segment read failed"},
                        Case{"a BLOB that fails to open", 7, "invalid BLOB ID"}}) {
    const long references = fake::live_references;
    fake::Status status;
    const Result r = f.Call({Text("c"), BlobArg(c.blob)}, status);
    EXPECT_TRUE(r.null) << c.what;
    EXPECT_EQ(status.text(), c.error) << c.what;
    EXPECT_EQ(status.codes(), (std::vector<std::intptr_t>{isc_random})) << c.what;
    // Even on failure, the BLOB, the transaction and the attachment the module took must all be
    // released.
    EXPECT_EQ(fake::live_references, references) << c.what << ": something left referenced";
  }
}

// ---- Memory exhaustion ---------------------------------------------------------

// Runs `call` once clean to count the allocations it makes, then once with
// each of them failing, and once with each and every later one failing. Each
// failing run must end in the module's out-of-memory error naming the
// function (never an answer, never an escape) and leave no block and no
// reference behind.
template <class Call>
long ExhaustEveryAllocation(const char* what, const std::string& function, Call&& call) {
  // Starts from a fresh state, so counts from an earlier test or run carry nothing over.
  inj = Injector{};
  const long references = fake::live_references;
  inj.enabled = true;
  {
    fake::Status status;
    call(status);
    EXPECT_FALSE(status.failed()) << what << ": " << status.text();
  }
  // The clean run sets how many points are tried. With 3 requests there are six failing runs: each
  // one alone, then each with every later request.
  const long requests = inj.requests;
  EXPECT_EQ(inj.live_blocks, 0) << what;
  for (const bool later : {false, true}) {
    for (long n = 0; n < requests; ++n) {
      inj = Injector{};
      inj.enabled = true;
      inj.fail_at = n;
      inj.fail_later = later;
      fake::Status status;
      call(status);
      // isc_virmemexh followed by isc_random is the module's out-of-memory error, whatever request
      // failed.
      EXPECT_EQ(status.codes(), (std::vector<std::intptr_t>{isc_virmemexh, isc_random}))
          << what << ", request " << n << (later ? " and later" : "");
      EXPECT_EQ(status.text(), function + ": out of memory") << what << ", request " << n;
      EXPECT_EQ(inj.live_blocks, 0) << what << ", request " << n;
      EXPECT_EQ(fake::live_references, references) << what << ", request " << n;
    }
  }
  // Disarms and clears everything, so allocations in the rest of the test are never counted.
  inj = Injector{};
  return requests;
}

TEST(MemoryExhaustion, MakingAFunctionInstance) {
  fake::Message in({fake::Varchar(4096), fake::Integer()}), out({fake::Varchar(4096)});
  // The routine name LIST_ITEM is what the out-of-memory text must begin with.
  fake::Routine routine("LIST_ITEM", "velmo_udr!GetCommaText", &in, &out);
  fake::Attachment attachment;
  fake::Transaction transaction;
  fake::Context context(&attachment, &transaction);
  Firebird::IUdrFunctionFactory* factory = Module().Factory("GetCommaText");
  const long requests = ExhaustEveryAllocation("newItem", "LIST_ITEM", [&](fake::Status& status) {
    CheckStatusWrapper wrapper(&status);
    Firebird::IExternalFunction* function = nullptr;
    {
      // dispose is called inside the armed scope too, so the instance's frees balance its
      // allocations in live_blocks.
      const Armed armed;
      function = factory->newItem(&wrapper, &context, &routine);
      if (function != nullptr) function->dispose();
    }
    // newItem must return null exactly when it reports an error; any other outcome shows a
    // half-made instance or a lost error.
    EXPECT_EQ(function == nullptr, status.failed());
  });
  // At least one allocation is required, or the loops in ExhaustEveryAllocation would have tested
  // nothing.
  EXPECT_GE(requests, 1);
}

TEST(MemoryExhaustion, ListItemWithDoubledQuotes) {
  Declared f("GetCommaText", {fake::Varchar(4096), fake::Integer()}, {fake::Varchar(4096)}, 0, "LIST_ITEM");
  std::string item;
  // 500 repeats of ab followed by a doubled quote make 2000 bytes. Each doubled quote reads as a
  // single quote, so the item comes out as 1500 bytes.
  for (int i = 0; i < 500; ++i) item += "ab\"\"";
  // Index 1 is the quoted item between "x" and "y".
  const std::string list = "x,\"" + item + "\",y";
  const long requests = ExhaustEveryAllocation("LIST_ITEM", "LIST_ITEM", [&](fake::Status& status) {
    const Result r = f.Call({Text(list), Int(1)}, status);
    if (!status.failed()) {
      // Only a run that succeeded has an answer to check; failing runs are checked by
      // ExhaustEveryAllocation.
      EXPECT_EQ(r.text.size(), 1500u);
    }
  });
  EXPECT_GE(requests, 1);
}

TEST(MemoryExhaustion, BlobParamWithLongSegmentsAndALongValue) {
  Declared f("GetBlobField", {fake::Varchar(255), fake::Blob()}, {fake::Varchar(4000)}, 0, "BLOB_PARAM");
  const std::string value(3000, 'v');
  // The first segment is 20001 bytes long. The 3000-byte value starts in the second segment and
  // ends in the third, so the module has to join pieces of it.
  f.attachment.blobs.push_back(fake::StoredBlob{{std::string(20000, 'f') + "\n", "k=" + value.substr(0, 10),
                                                 value.substr(10) + "\n"}});
  const long requests = ExhaustEveryAllocation("BLOB_PARAM", "BLOB_PARAM", [&](fake::Status& status) {
    const Result r = f.Call({Text("k"), BlobArg(0)}, status);
    if (!status.failed()) {
      EXPECT_EQ(r.text, value);
    }
  });
  // At least two allocations are required for this call, not just one.
  EXPECT_GE(requests, 2);
}

}  // namespace
