// The cached images of a section file, base and remote, as rows of the tables of the same names.
//
// Layout: an image of n bytes is ceil(n / 16,384) rows. Row chunk = k holds bytes k * 16,384 up to the
// smaller of (k + 1) * 16,384 and n. Chunks run 0, 1, 2 ... without gaps; every chunk but the last holds
// exactly 16,384 bytes, the last 1 to 16,384. The length is not stored: it is the highest chunk number
// times 16,384 plus the length of that chunk. A table without rows holds no image (so an image of zero
// bytes is no image). The first 1,024 bytes are the section file's header.
//
// A reader that meets a gap, a short middle chunk, a chunk over 16,384 bytes, an empty chunk or a chunk 0
// under 1,024 bytes where a header is asked for fails with InvalidData "Damaged cached image" and changes
// nothing. Equal-length images mixed chunk by chunk cannot be detected, so every whole-image write runs
// inside the caller's transaction; nothing here opens a transaction or takes a lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/write/commit.hpp"

namespace notebook {

enum class ImageTable : std::uint8_t { Base, Remote };

// "base" or "remote".
const char* table_name(ImageTable table);

struct CacheSummary {
  EditSnapshot base;
  std::int64_t edits = 0;
};

NotebookResult<std::optional<std::vector<std::uint8_t>>> read_image(Connection& db, ImageTable table);
NotebookResult<std::optional<EditSnapshot>> read_image_header(Connection& db, ImageTable table);
// An image's header for a statement to select among its own columns, as two expressions: chunk 0's
// first 1,024 bytes (NULL without a chunk 0) and the image's length. image_header_from reads the two
// columns from `first` on as read_image_header does, the length only after a header.
struct ImageHeaderSql {
  std::string header;
  std::string length;
};
const ImageHeaderSql& image_header_sql(ImageTable table);
NotebookResult<std::optional<EditSnapshot>> image_header_from(const Statement& row, int first);
// The base's header or image; no base is InvalidData "The cache has no base image".
NotebookResult<EditSnapshot> read_base_header(Connection& db);
NotebookResult<std::vector<std::uint8_t>> read_base_image(Connection& db);
// The table then holds exactly `image`; chunks equal to the stored ones are left untouched.
NotebookResult<void> write_image_chunks(Connection& db, ImageTable table, std::span<const std::uint8_t> image);
// The number of rows deleted.
NotebookResult<std::int64_t> clear_image_table(Connection& db, ImageTable table);
// Advances the base by a transaction just published against it, writing only the chunks it reaches.
NotebookResult<void> apply_publication_to_base(Connection& db, const onestore::Transaction& transaction);
NotebookResult<CacheSummary> read_cache_summary(Connection& db);
// The number of queued edits: every row of `edits`, whatever its batch.
NotebookResult<std::int64_t> count_queued_edits(Connection& db);

}  // namespace notebook
