#include "notebook/json/edit.hpp"

#include <utility>

#include "onestore/page/json/edit.hpp"
#include "onestore/support/json.hpp"
#include "onestore/support/json_text.hpp"

namespace notebook {
namespace {

// The version-14 records as that cache wrote them: like the journal's own records they refuse unknown
// keys (the page-copy form of PageIntent skips them), and `observed` holds (identity, number) pairs.
struct IntentRow {
  onestore::Page before;
  onestore::Page after;
  std::string author;
};
struct EditsRow {
  std::vector<onestore::PageEdit> edits;
  std::vector<std::pair<onestore::ExGuid, std::uint32_t>> observed;
};

}  // namespace
}  // namespace notebook

namespace onestore::json {

template <>
struct Fields<notebook::IntentRow> : JournalRecord {
  static constexpr std::string_view name = "PageIntent";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("before", k.before, Record<Page>{});
    v.required("after", k.after, Record<Page>{});
    v.required("author", k.author, Text{});
  }
};

template <>
struct Fields<notebook::EditsRow> : JournalRecord {
  static constexpr std::string_view name = "PageEdits";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("edits", k.edits, List<Record<PageEdit>>{});
    v.required("observed", k.observed, List<Pair<ExGuidText, U32, TupleOfTwo>>{});
  }
};

}  // namespace onestore::json

namespace notebook {
namespace {

namespace json = onestore::json;

// Reads a value in its version-14 form into the record it becomes (a read-only codec).
struct IntentCodec {
  using Type = onestore::PageIntent;
  static bool parse(json::TextReader& in, Type& out) {
    IntentRow row;
    if (!json::Record<IntentRow>::parse(in, row)) return false;
    out = Type{std::move(row.before), std::move(row.after), std::move(row.author)};
    return true;
  }
};
struct EditsCodec {
  using Type = onestore::PageEdits;
  static bool parse(json::TextReader& in, Type& out) {
    EditsRow row;
    if (!json::Record<EditsRow>::parse(in, row)) return false;
    out.edits = std::move(row.edits);
    out.observed.clear();
    out.observed.reserve(row.observed.size());
    for (const auto& [id, number] : row.observed) out.observed.push_back(id);
    return true;
  }
};

}  // namespace
}  // namespace notebook

namespace onestore::json {

template <>
struct Variants<notebook::Version14Operation> {
  static constexpr std::array<std::string_view, 4> names = {
      notebook::kVersion14Names[0], notebook::kVersion14Names[1], notebook::kVersion14Names[2],
      notebook::kVersion14Names[3]};
  using Payloads = std::tuple<Newtype<&notebook::version14::Page::intent, notebook::IntentCodec>,
                              Newtype<&notebook::version14::CreatePage::creation, Record<PageCreation>>,
                              Newtype<&notebook::version14::Pages::edits, notebook::EditsCodec>,
                              Newtype<&notebook::version14::DeletePages::pages, List<ExGuidText>>>;
};

}  // namespace onestore::json

namespace notebook {

JsonResult<std::string> edit_to_json(const onestore::Edit& edit) { return to_cache_json(edit); }

JsonResult<onestore::Edit> edit_from_json_text(std::string_view text) {
  return from_cache_json_text<onestore::Edit>(text);
}

JsonResult<onestore::Edit> edit_from_json_bytes(std::span<const std::uint8_t> bytes) {
  return from_cache_json_bytes<onestore::Edit>(bytes);
}

JsonResult<Version14Operation> version14_operation_from_json_text(std::string_view text) {
  return onestore::json::read_text<onestore::json::Enum<Version14Operation>>(text);
}

}  // namespace notebook
