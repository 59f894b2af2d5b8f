// A 32-bit Firebird client that writes BLOBs the way other clients may: with
// isc_put_segment in segments of 65520 bytes (whose length + 16 is 0 in 16
// bits) and of 65535 bytes, the longest a segment can be. It then asks the
// engine for BLOB_PARAM on them and checks each value, and that each answer
// comes back promptly.
//
// Usage: segments_client DATABASE   (FIREBIRD and ISC_USER set for embedded use;
// the database has the library's declarations and the table BIG (ID, B).)
#include <ibase.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

ISC_STATUS_ARRAY status;
int failures = 0;

void Check(const char* what) {
  if (status[0] == 1 && status[1] != 0) {
    std::fprintf(stderr, "%s failed:\n", what);
    const ISC_STATUS* p = status;
    char message[512];
    while (fb_interpret(message, sizeof message, &p) != 0) std::fprintf(stderr, "  %s\n", message);
    std::exit(2);
  }
}

// A whole name=value line of exactly `length` bytes, LF included, that no test asks for.
std::string Filler(std::size_t length) {
  return "f=" + std::string(length - 3, 'x') + "\n";
}

// The BLOB text for segment size s: a CR at the very end of segment 1 and its
// LF at the start of segment 2; a value that crosses from segment 2 into 3;
// a short last segment.
std::string Text(std::size_t s) {
  std::string t = Filler(s - 9) + "k1=first\r";  // ends at byte s
  t += "\n";
  t += Filler(2 * s - 10 - t.size());
  t += "target=0123456789ABCDEF\n";  // the value starts 3 bytes before 2s
  t += Filler(3 * s - t.size());
  t += "last=end";
  return t;
}

ISC_QUAD WriteBlob(isc_db_handle* db, isc_tr_handle* tr, const std::string& text, std::size_t segment) {
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  isc_create_blob2(status, db, tr, &blob, &id, 0, nullptr);
  Check("isc_create_blob2");
  for (std::size_t at = 0; at < text.size(); at += segment) {
    const std::size_t n = std::min(segment, text.size() - at);
    isc_put_segment(status, &blob, static_cast<unsigned short>(n), text.data() + at);
    Check("isc_put_segment");
  }
  isc_close_blob(status, &blob);
  Check("isc_close_blob");
  return id;
}

// The longest segment and the number of segments of a stored BLOB, as the
// engine reports them.
void BlobShape(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id, long* max_segment, long* segments) {
  isc_blob_handle blob = 0;
  isc_open_blob2(status, db, tr, &blob, &id, 0, nullptr);
  Check("isc_open_blob2");
  const char items[] = {isc_info_blob_max_segment, isc_info_blob_num_segments};
  char answer[64];
  isc_blob_info(status, &blob, sizeof items, items, sizeof answer, answer);
  Check("isc_blob_info");
  for (const char* p = answer; *p != isc_info_end;) {
    const char item = *p++;
    const short length = static_cast<short>(isc_vax_integer(p, 2));
    p += 2;
    const long value = isc_vax_integer(p, length);
    p += length;
    if (item == isc_info_blob_max_segment) *max_segment = value;
    if (item == isc_info_blob_num_segments) *segments = value;
  }
  isc_close_blob(status, &blob);
  Check("isc_close_blob");
}

void Insert(isc_db_handle* db, isc_tr_handle* tr, int key, ISC_QUAD id) {
  isc_stmt_handle st = 0;
  isc_dsql_allocate_statement(status, db, &st);
  Check("allocate");
  XSQLDA* in = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(2)));
  in->version = SQLDA_VERSION1;
  in->sqln = 2;
  isc_dsql_prepare(status, tr, &st, 0, "INSERT INTO big (id, b) VALUES (?, ?)", 3, nullptr);
  Check("prepare insert");
  isc_dsql_describe_bind(status, &st, 1, in);
  Check("describe_bind");
  short not_null = 0;
  ISC_LONG k = key;
  in->sqlvar[0].sqldata = reinterpret_cast<char*>(&k);
  in->sqlvar[0].sqltype = SQL_LONG + 1;
  in->sqlvar[0].sqlind = &not_null;
  in->sqlvar[1].sqldata = reinterpret_cast<char*>(&id);
  in->sqlvar[1].sqltype = SQL_BLOB + 1;
  in->sqlvar[1].sqlind = &not_null;
  isc_dsql_execute(status, tr, &st, 1, in);
  Check("insert");
  isc_dsql_free_statement(status, &st, DSQL_drop);
  std::free(in);
}

// One row, one column: the text, or "<null>".
std::string SelectOne(isc_db_handle* db, isc_tr_handle* tr, const std::string& sql) {
  isc_stmt_handle st = 0;
  isc_dsql_allocate_statement(status, db, &st);
  Check("allocate");
  XSQLDA* out = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
  out->version = SQLDA_VERSION1;
  out->sqln = 1;
  isc_dsql_prepare(status, tr, &st, 0, sql.c_str(), 3, out);
  Check("prepare select");
  XSQLVAR& v = out->sqlvar[0];
  std::vector<char> data(static_cast<std::size_t>(v.sqllen) + 2);
  short null_flag = 0;
  v.sqldata = data.data();
  v.sqlind = &null_flag;
  isc_dsql_execute(status, tr, &st, 1, nullptr);
  Check(sql.c_str());
  const ISC_STATUS fetched = isc_dsql_fetch(status, &st, 1, out);
  Check("fetch");
  std::string result = "<no row>";
  if (fetched == 0) {
    if (null_flag < 0) {
      result = "<null>";
    } else if ((v.sqltype & ~1) == SQL_VARYING) {
      unsigned short n;
      std::memcpy(&n, data.data(), 2);
      result.assign(data.data() + 2, n);
    } else {
      result.assign(data.data(), static_cast<std::size_t>(v.sqllen));
      result.erase(result.find_last_not_of(' ') + 1);
    }
  }
  isc_dsql_free_statement(status, &st, DSQL_drop);
  std::free(out);
  return result;
}

// The segments of a stored BLOB, as isc_get_segment hands them out.
std::vector<std::string> ReadSegments(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id) {
  isc_blob_handle blob = 0;
  isc_open_blob2(status, db, tr, &blob, &id, 0, nullptr);
  Check("isc_open_blob2");
  std::vector<std::string> segments;
  std::vector<char> buffer(65535);
  for (;;) {
    unsigned short length = 0;
    const ISC_STATUS r = isc_get_segment(status, &blob, &length, static_cast<unsigned short>(buffer.size()),
                                         buffer.data());
    if (r == isc_segstr_eof) break;
    if (r != 0 && r != isc_segment) Check("isc_get_segment");
    segments.emplace_back(buffer.data(), length);
  }
  isc_close_blob(status, &blob);
  Check("isc_close_blob");
  return segments;
}

// The id of the BLOB in column B of row `key`.
ISC_QUAD SelectBlobId(isc_db_handle* db, isc_tr_handle* tr, int key) {
  isc_stmt_handle st = 0;
  isc_dsql_allocate_statement(status, db, &st);
  Check("allocate");
  XSQLDA* out = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
  out->version = SQLDA_VERSION1;
  out->sqln = 1;
  const std::string sql = "SELECT b FROM big WHERE id = " + std::to_string(key);
  isc_dsql_prepare(status, tr, &st, 0, sql.c_str(), 3, out);
  Check("prepare select");
  ISC_QUAD id{};
  short null_flag = 0;
  out->sqlvar[0].sqldata = reinterpret_cast<char*>(&id);
  out->sqlvar[0].sqlind = &null_flag;
  isc_dsql_execute(status, tr, &st, 1, nullptr);
  Check(sql.c_str());
  if (isc_dsql_fetch(status, &st, 1, out) != 0) Check("fetch");
  isc_dsql_free_statement(status, &st, DSQL_drop);
  std::free(out);
  return id;
}

void Expect(const std::string& what, const std::string& got, const std::string& want) {
  if (got != want) {
    std::fprintf(stderr, "FAIL %s: got [%s], want [%s]\n", what.c_str(), got.c_str(), want.c_str());
    ++failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
    return 2;
  }
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  isc_attach_database(status, 0, argv[1], &db, 0, nullptr);
  Check("attach");
  isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
  Check("start");

  // The BLOB that PSQL built by concatenation (row 1): hundreds of segments
  // of at most 256 bytes, with a CR ending one segment and its LF starting
  // the next, as the engine test of BLOB_PARAM assumes.
  {
    const ISC_QUAD id = SelectBlobId(&db, &tr, 1);
    long max_segment = -1, count = -1;
    BlobShape(&db, &tr, id, &max_segment, &count);
    Expect("longest segment of the PSQL BLOB", std::to_string(max_segment), "256");
    const std::vector<std::string> segments = ReadSegments(&db, &tr, id);
    std::size_t bytes = 0, split_breaks = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      bytes += segments[i].size();
      if (i + 1 < segments.size() && !segments[i].empty() && segments[i].back() == '\r' &&
          !segments[i + 1].empty() && segments[i + 1].front() == '\n') {
        ++split_breaks;
      }
    }
    Expect("bytes of the PSQL BLOB", std::to_string(bytes), "102800");
    Expect("the PSQL BLOB has hundreds of segments", std::to_string(segments.size() >= 300), "1");
    Expect("the PSQL BLOB has a CR LF split between segments", std::to_string(split_breaks > 0), "1");
    Expect("a line whose CR LF spans two segments",
           SelectOne(&db, &tr, "SELECT BLOB_PARAM('KEY001', b) FROM big WHERE id = 1").substr(0, 7), "value1.");
  }

  // Segment sizes: 65520 (+16 wraps to 0), one in the range that +16 turns
  // into a few bytes, and 65535, the longest.
  const std::size_t sizes[] = {65520, 65527, 65535};
  for (const std::size_t s : sizes) {
    const ISC_QUAD id = WriteBlob(&db, &tr, Text(s), s);
    long max_segment = -1, segments = -1;
    BlobShape(&db, &tr, id, &max_segment, &segments);
    Expect("longest segment of the " + std::to_string(s) + " BLOB", std::to_string(max_segment), std::to_string(s));
    Expect("segments of the " + std::to_string(s) + " BLOB", std::to_string(segments), "4");
    Insert(&db, &tr, static_cast<int>(s), id);
  }
  isc_commit_retaining(status, &tr);
  Check("commit");

  for (const std::size_t s : sizes) {
    struct Ask {
      const char* name;
      const char* value;
    };
    for (const Ask& a : {Ask{"K1", "first"}, Ask{"target", "0123456789ABCDEF"}, Ask{"last", "end"},
                         Ask{"absent", "<null>"}}) {
      const std::string sql = "SELECT BLOB_PARAM('" + std::string(a.name) + "', b) FROM big WHERE id = " +
                              std::to_string(s);
      const auto t0 = std::chrono::steady_clock::now();
      const std::string got = SelectOne(&db, &tr, sql);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      Expect(sql, got, a.value);
      if (seconds > 2.0) {
        std::fprintf(stderr, "FAIL %s: took %.2f s\n", sql.c_str(), seconds);
        ++failures;
      }
    }
  }

  isc_commit_transaction(status, &tr);
  Check("commit");
  isc_detach_database(status, &db);
  Check("detach");
  if (failures == 0) std::printf("ok: BLOB_PARAM on BLOBs with segments of 256, 65520, 65527 and 65535 bytes\n");
  return failures == 0 ? 0 : 1;
}
