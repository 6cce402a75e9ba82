// The edit journal: every queued edit of a section kept by the cache as the compact JSON of one `Edit`,
// its time and its page and section operations, written once when the edit is queued and read back by the
// text reader (stored text) or the byte reader (unsealed bytes, every string checked to be UTF-8). Both
// readers run one implementation, the declarations of onestore/page/json/edit.hpp, so they accept and
// refuse the same texts but for UTF-8.
//
// The cache's rules hold throughout (cache_json.hpp): compact, keys in declaration order, every field
// written (absent values as null); records read from an object or from an array of their values; the
// journal's records and struct variants refuse unknown keys, while the page objects inside operations
// skip them. A float that is not finite where null would not read back (a font size, an outline position
// or width, a column width, cell indents, an attachment size, stroke points) is refused by the writer, and
// so is any text that is not well-formed UTF-8: an edit queued as a success always reads back, by either
// reader.
//
// Caches of schema version 14 kept one operation per row in their own form; it is read, never written,
// when such a cache is converted.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "notebook/json/cache_json.hpp"
#include "onestore/page/op/edit.hpp"

namespace notebook {

// The edit's compact text; fails only on a value no reader could take back (above).
[[nodiscard]] JsonResult<std::string> edit_to_json(const onestore::Edit& edit);
// The text reader.
[[nodiscard]] JsonResult<onestore::Edit> edit_from_json_text(std::string_view text);
// The byte reader.
[[nodiscard]] JsonResult<onestore::Edit> edit_from_json_bytes(std::span<const std::uint8_t> bytes);

// A queued operation of a version-14 cache, as its `operation` column held it.
namespace version14 {
struct Page {
  onestore::PageIntent intent;
  friend bool operator==(const Page&, const Page&) = default;
};
struct CreatePage {
  onestore::PageCreation creation;
  friend bool operator==(const CreatePage&, const CreatePage&) = default;
};
// `observed` kept its identities beside a number each; the numbers are read and dropped, unused.
struct Pages {
  onestore::PageEdits edits;
  friend bool operator==(const Pages&, const Pages&) = default;
};
struct DeletePages {
  std::vector<onestore::ExGuid> pages;
  friend bool operator==(const DeletePages&, const DeletePages&) = default;
};
}  // namespace version14

using Version14Operation =
    std::variant<version14::Page, version14::CreatePage, version14::Pages, version14::DeletePages>;

// The variant names in their order, as the unknown-variant message lists them.
inline constexpr std::string_view kVersion14Names[] = {"Page", "CreatePage", "Pages", "DeletePages"};

// Reads one row's `operation` text (the text reader only: nothing else reads this form).
[[nodiscard]] JsonResult<Version14Operation> version14_operation_from_json_text(std::string_view text);

}  // namespace notebook
