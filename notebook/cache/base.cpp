// Reading, writing and advancing the chunked images of tables base and remote.
#include "notebook/cache/base.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "notebook/cache/schema.hpp"
#include "onestore/read/header.hpp"

namespace notebook {

namespace {

std::unexpected<NotebookError> damaged() { return notebook_fail(IoErrorKind::InvalidData, "Damaged cached image"); }
std::unexpected<NotebookError> no_base() {
  return notebook_fail(IoErrorKind::InvalidData, "The cache has no base image");
}
std::unexpected<NotebookError> not_on_base() {
  return notebook_fail(IoErrorKind::InvalidData, "The published transaction is not on the cached base image");
}

// A statement over one image table: the fixed texts with the table's name between them.
std::string over(const char* before, ImageTable table, const char* after = "") {
  return std::string(before) + table_name(table) + after;
}

constexpr std::int64_t kChunk = static_cast<std::int64_t>(kImageChunkSize);

}  // namespace

const char* table_name(ImageTable table) { return table == ImageTable::Base ? "base" : "remote"; }

NotebookResult<std::optional<std::vector<std::uint8_t>>> read_image(Connection& db, ImageTable table) {
  auto rows = db.cached(over("SELECT chunk, bytes FROM ", table, " ORDER BY chunk"));
  if (!rows) return notebook_fail(rows.error());
  std::vector<std::uint8_t> image;
  std::int64_t expected = 0;
  for (;;) {
    auto row = (*rows)->step();
    if (!row) return notebook_fail(row.error());
    if (!*row) break;
    auto chunk = (*rows)->column_int64(0);
    if (!chunk) return notebook_fail(chunk.error());
    if (*chunk != expected || image.size() % kImageChunkSize != 0) return damaged();
    auto bytes = (*rows)->column_blob(1);
    if (!bytes) return notebook_fail(bytes.error());
    if (!*bytes || (*bytes)->empty() || (*bytes)->size() > kImageChunkSize) return damaged();
    image.insert(image.end(), (*bytes)->begin(), (*bytes)->end());
    ++expected;
  }
  (*rows)->reset();
  if (expected == 0) return std::optional<std::vector<std::uint8_t>>{};
  return std::optional<std::vector<std::uint8_t>>(std::move(image));
}

const ImageHeaderSql& image_header_sql(ImageTable table) {
  // Built once: a statement is found among the connection's prepared ones by its text, and an idle
  // check that built its texts on each call would spend more on them than on its queries. The length
  // comes from the last chunk alone: a subquery of its own for the highest chunk costs as much again.
  static const std::array<ImageHeaderSql, 2> texts = [] {
    auto of = [](const char* name) {
      const std::string from = std::string(" FROM ") + name;
      return ImageHeaderSql{"(SELECT substr(bytes, 1, 1024)" + from + " WHERE chunk=0)",
                            "(SELECT chunk*" + std::to_string(kChunk) + "+length(bytes)" + from +
                                " ORDER BY chunk DESC LIMIT 1)"};
    };
    return std::array<ImageHeaderSql, 2>{of("base"), of("remote")};
  }();
  return texts[table == ImageTable::Base ? 0 : 1];
}

NotebookResult<std::optional<EditSnapshot>> image_header_from(const Statement& row, int first) {
  auto header = row.column_blob(first);
  if (!header) return notebook_fail(header.error());
  if (!*header) return std::optional<EditSnapshot>{};
  if ((*header)->size() != onestore::kHeaderSize) return damaged();
  EditSnapshot snapshot;
  snapshot.header.assign((*header)->begin(), (*header)->end());
  auto length = row.column_int64(first + 1);
  if (!length) return notebook_fail(length.error());
  if (*length < 0) return damaged();
  snapshot.length = static_cast<std::uint64_t>(*length);
  return std::optional<EditSnapshot>(std::move(snapshot));
}

NotebookResult<std::optional<EditSnapshot>> read_image_header(Connection& db, ImageTable table) {
  static const std::array<std::string, 2> queries = [] {
    auto of = [](ImageTable image) {
      return "SELECT " + image_header_sql(image).header + ", " + image_header_sql(image).length;
    };
    return std::array<std::string, 2>{of(ImageTable::Base), of(ImageTable::Remote)};
  }();
  auto head = db.cached(queries[table == ImageTable::Base ? 0 : 1]);
  if (!head) return notebook_fail(head.error());
  auto row = (*head)->step();
  if (!row) return notebook_fail(row.error());
  if (!*row) {
    DatabaseError none;
    none.kind = DatabaseError::Kind::NoRows;
    none.message = "Query returned no rows";
    return notebook_fail(none);
  }
  return image_header_from(**head, 0);
}

NotebookResult<EditSnapshot> read_base_header(Connection& db) {
  auto header = read_image_header(db, ImageTable::Base);
  if (!header) return std::unexpected(header.error());
  if (!*header) return no_base();
  return std::move(**header);
}

NotebookResult<std::vector<std::uint8_t>> read_base_image(Connection& db) {
  auto image = read_image(db, ImageTable::Base);
  if (!image) return std::unexpected(image.error());
  if (!*image) return no_base();
  return std::move(**image);
}

NotebookResult<void> write_image_chunks(Connection& db, ImageTable table, std::span<const std::uint8_t> image) {
  const auto chunks = static_cast<std::int64_t>((image.size() + kImageChunkSize - 1) / kImageChunkSize);
  {
    auto trim = db.cached(over("DELETE FROM ", table, " WHERE chunk>=?1"));
    if (!trim) return notebook_fail(trim.error());
    if (auto bound = (*trim)->bind(1, chunks); !bound) return notebook_fail(bound.error());
    if (auto ran = (*trim)->run(); !ran) return notebook_fail(ran.error());
  }
  auto stored = db.cached(over("SELECT bytes FROM ", table, " WHERE chunk=?1"));
  if (!stored) return notebook_fail(stored.error());
  auto put = db.cached(over("INSERT INTO ", table,
                            "(chunk, bytes) VALUES (?1, ?2) ON CONFLICT(chunk) DO UPDATE SET bytes=excluded.bytes"));
  if (!put) return notebook_fail(put.error());
  for (std::int64_t k = 0; k < chunks; ++k) {
    const auto offset = static_cast<std::size_t>(k) * kImageChunkSize;
    const auto piece = image.subspan(offset, std::min(kImageChunkSize, image.size() - offset));
    (*stored)->reset();
    if (auto bound = (*stored)->bind(1, k); !bound) return notebook_fail(bound.error());
    auto row = (*stored)->step();
    if (!row) return notebook_fail(row.error());
    bool same = false;
    if (*row) {
      auto bytes = (*stored)->column_blob(0);
      if (!bytes) return notebook_fail(bytes.error());
      same = *bytes && std::ranges::equal(**bytes, piece);
    }
    (*stored)->reset();
    if (same) continue;
    (*put)->reset();
    if (auto bound = (*put)->bind(1, k); !bound) return notebook_fail(bound.error());
    if (auto bound = (*put)->bind(2, piece); !bound) return notebook_fail(bound.error());
    if (auto ran = (*put)->run(); !ran) return notebook_fail(ran.error());
  }
  (*put)->reset();
  return {};
}

NotebookResult<std::int64_t> clear_image_table(Connection& db, ImageTable table) {
  auto clear = db.cached(over("DELETE FROM ", table));
  if (!clear) return notebook_fail(clear.error());
  if (auto ran = (*clear)->run(); !ran) return notebook_fail(ran.error());
  (*clear)->reset();
  return db.changes();
}

NotebookResult<void> apply_publication_to_base(Connection& db, const onestore::Transaction& transaction) {
  auto base = read_image_header(db, ImageTable::Base);
  if (!base) return std::unexpected(base.error());
  if (!*base || (*base)->length != transaction.length || (*base)->header != transaction.base) return not_on_base();

  auto stored = db.cached("SELECT bytes FROM base WHERE chunk=?1");
  if (!stored) return notebook_fail(stored.error());
  auto put = db.cached("INSERT INTO base(chunk, bytes) VALUES (?1, ?2) ON CONFLICT(chunk) DO UPDATE SET bytes=excluded.bytes");
  if (!put) return notebook_fail(put.error());

  std::map<std::int64_t, std::vector<std::uint8_t>> buffers;
  auto write = [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) -> NotebookResult<void> {
    while (!bytes.empty()) {
      const auto k = static_cast<std::int64_t>(offset / kImageChunkSize);
      const auto s = static_cast<std::size_t>(offset % kImageChunkSize);
      const auto length = std::min(kImageChunkSize - s, bytes.size());
      auto found = buffers.find(k);
      if (found == buffers.end()) {
        std::vector<std::uint8_t> loaded;
        (*stored)->reset();
        if (auto bound = (*stored)->bind(1, k); !bound) return notebook_fail(bound.error());
        auto row = (*stored)->step();
        if (!row) return notebook_fail(row.error());
        if (*row) {
          auto blob = (*stored)->column_blob(0);
          if (!blob) return notebook_fail(blob.error());
          if (*blob) loaded.assign((*blob)->begin(), (*blob)->end());
        }
        (*stored)->reset();
        found = buffers.emplace(k, std::move(loaded)).first;
      }
      auto& buffer = found->second;
      if (buffer.size() < s) return damaged();
      if (buffer.size() < s + length) buffer.resize(s + length);
      std::copy_n(bytes.begin(), length, buffer.begin() + static_cast<std::ptrdiff_t>(s));
      offset += length;
      bytes = bytes.subspan(length);
    }
    return {};
  };

  if (auto appended = write(transaction.length, transaction.append); !appended) return appended;
  for (const auto& patch : transaction.patches) {
    if (auto patched = write(patch.offset, patch.bytes); !patched) return patched;
  }
  if (auto header = write(0, transaction.header); !header) return header;

  for (const auto& [k, buffer] : buffers) {
    (*put)->reset();
    if (auto bound = (*put)->bind(1, k); !bound) return notebook_fail(bound.error());
    if (auto bound = (*put)->bind(2, std::span<const std::uint8_t>(buffer)); !bound) return notebook_fail(bound.error());
    if (auto ran = (*put)->run(); !ran) return notebook_fail(ran.error());
  }
  (*put)->reset();
  return {};
}

NotebookResult<CacheSummary> read_cache_summary(Connection& db) {
  auto base = read_base_header(db);
  if (!base) return std::unexpected(base.error());
  auto edits = count_queued_edits(db);
  if (!edits) return std::unexpected(edits.error());
  if (*edits < 0) return notebook_fail(IoErrorKind::InvalidData);
  return CacheSummary{std::move(*base), *edits};
}

NotebookResult<std::int64_t> count_queued_edits(Connection& db) {
  auto count = db.cached("SELECT count(*) FROM edits");
  if (!count) return notebook_fail(count.error());
  auto row = (*count)->step();
  if (!row) return notebook_fail(row.error());
  if (!*row) return notebook_fail(IoErrorKind::InvalidData);
  auto edits = (*count)->column_int64(0);
  if (!edits) return notebook_fail(edits.error());
  return *edits;
}

}  // namespace notebook
