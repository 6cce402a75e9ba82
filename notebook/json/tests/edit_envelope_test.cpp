// The journal's envelope and its operations as a whole: every operation written, read back equal by both
// readers from the object and the array form and written again byte for byte; the envelope's own forms
// and refusals; a long generated queue; what the writer refuses instead of writing text that no reader
// takes back.
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "notebook/json/edit.hpp"
#include "notebook/json/tests/edit_support.hpp"
#include "notebook/json/tests/json_support.hpp"

namespace notebook {
namespace {
namespace edit_envelope_test {

using namespace onestore;
using testing::bytes_of;
using testing::every_op_edit;
using testing::every_page_op;
using testing::every_section_op;
using testing::expect_round_trip;
using testing::outcome;
using testing::page_id;
using testing::refusal;

constexpr const char* kId = R"("{11111111-2222-3333-4444-555555555555},1")";

// Both entry points at once: they agree, and the text reader's outcome is returned.
std::string edit_outcome(std::string_view text) {
  auto by_text = edit_from_json_text(text);
  auto by_bytes = edit_from_json_bytes(bytes_of(text));
  EXPECT_EQ(by_text.has_value(), by_bytes.has_value()) << text;
  if (by_text && by_bytes) {
    EXPECT_TRUE(*by_text == *by_bytes) << text;
  }
  if (!by_text && !by_bytes) {
    EXPECT_EQ(by_text.error(), by_bytes.error()) << text;
  }
  return outcome(by_text);
}

// An edit through the journal's own entry points: written, read by both, equal, written again the same.
std::string expect_journal_round_trip(const Edit& edit) {
  auto text = edit_to_json(edit);
  EXPECT_TRUE(text) << (text ? "" : text.error().message);
  if (!text) return {};
  for (auto back : {edit_from_json_text(*text), edit_from_json_bytes(bytes_of(*text))}) {
    EXPECT_TRUE(back) << (back ? "" : to_string(back.error())) << "\n" << *text;
    if (!back) continue;
    EXPECT_TRUE(*back == edit) << *text;
    auto again = edit_to_json(*back);
    EXPECT_TRUE(again && *again == *text);
  }
  return *text;
}

template <class V, std::size_t N>
std::string listing(const std::array<std::string_view, N>& names) {
  std::string out = "one of ";
  for (std::size_t i = 0; i < N; ++i) out += (i ? ", `" : "`") + std::string(names[i]) + "`";
  return out;
}

TEST(EditJournal, EveryOperationRoundTripsInBothForms) {
  std::vector<bool> seen_pages(std::variant_size_v<PageOp>, false);
  for (const PageOp& op : every_page_op()) {
    seen_pages[op.index()] = true;
    SCOPED_TRACE(json::Variants<PageOp>::names[op.index()]);
    expect_round_trip(op);
    const Edit edit{7, {op::Page{page_id(800), op}}};
    expect_round_trip(edit);
    expect_journal_round_trip(edit);
  }
  for (std::size_t i = 0; i < seen_pages.size(); ++i) EXPECT_TRUE(seen_pages[i]) << json::Variants<PageOp>::names[i];
  std::vector<bool> seen_sections(std::variant_size_v<SectionOp>, false);
  for (const SectionOp& op : every_section_op()) {
    seen_sections[op.index()] = true;
    SCOPED_TRACE(json::Variants<SectionOp>::names[op.index()]);
    // A creation that leaves out a key before one it writes has no array form of its own.
    expect_round_trip(op);
    const Edit edit{7, {op::Section{op}}};
    expect_round_trip(edit);
    expect_journal_round_trip(edit);
  }
  for (std::size_t i = 0; i < seen_sections.size(); ++i) {
    EXPECT_TRUE(seen_sections[i]) << json::Variants<SectionOp>::names[i];
  }
  expect_journal_round_trip(every_op_edit());
}

TEST(EditJournal, BareNamesAndUnknownNames) {
  // Every name of every enumeration the journal reads; none of PageOp, SectionOp or TableEdit is a unit.
  for (std::size_t i = 0; i < 26; ++i) {
    const std::string name(json::Variants<PageOp>::names[i]);
    const bool newtype = name == "Color" || name == "RuleLines";
    EXPECT_EQ(refusal<PageOp>("\"" + name + "\""),
              std::string("invalid type: unit variant, expected ") + (newtype ? "newtype variant" : "struct variant"))
        << name;
  }
  for (const auto& name : json::Variants<SectionOp>::names) {
    const bool newtype = name == "Create" || name == "Pages" || name == "Delete" || name == "Color";
    EXPECT_EQ(refusal<SectionOp>("\"" + std::string(name) + "\""),
              std::string("invalid type: unit variant, expected ") + (newtype ? "newtype variant" : "struct variant"));
  }
  for (const auto& name : json::Variants<TableEdit>::names) {
    const bool newtype = name != "Rows" && name != "Column" && name != "Cell";
    EXPECT_EQ(refusal<TableEdit>("\"" + std::string(name) + "\""),
              std::string("invalid type: unit variant, expected ") + (newtype ? "newtype variant" : "struct variant"));
  }
  for (const auto& name : json::Variants<FormatValue>::names) {
    EXPECT_EQ(refusal<FormatValue>("\"" + std::string(name) + "\""),
              "invalid type: unit variant, expected newtype variant");
  }
  for (const auto& name : json::Variants<FormatAttribute>::names) {
    EXPECT_EQ(refusal<FormatAttribute>("\"" + std::string(name) + "\""), "ok");
  }
  EXPECT_EQ(refusal<Op>(R"("Page")"), "invalid type: unit variant, expected struct variant");
  EXPECT_EQ(refusal<Op>(R"("Section")"), "invalid type: unit variant, expected newtype variant");

  // An unknown name, bare or as the key, lists every name in order.
  const std::string pages = "unknown variant `text`, expected " + listing<PageOp>(json::Variants<PageOp>::names);
  EXPECT_EQ(refusal<PageOp>(R"("text")"), pages);
  EXPECT_EQ(refusal<PageOp>(R"({"text":null})"), pages);
  EXPECT_EQ(refusal<SectionOp>(R"({"color":null})"),
            "unknown variant `color`, expected " + listing<SectionOp>(json::Variants<SectionOp>::names));
  EXPECT_EQ(refusal<TableEdit>(R"({"rows":[]})"),
            "unknown variant `rows`, expected " + listing<TableEdit>(json::Variants<TableEdit>::names));
  EXPECT_EQ(refusal<FormatValue>(R"({"bold":true})"),
            "unknown variant `bold`, expected " + listing<FormatValue>(json::Variants<FormatValue>::names));
  EXPECT_EQ(refusal<FormatAttribute>(R"("Language")"),
            "unknown variant `Language`, expected " + listing<FormatAttribute>(json::Variants<FormatAttribute>::names));
  EXPECT_EQ(refusal<Op>(R"({"Pages":null})"), "unknown variant `Pages`, expected `Page` or `Section`");
  EXPECT_EQ(outcome(version14_operation_from_json_text(R"({"pages":[]})")),
            "unknown variant `pages`, expected one of `Page`, `CreatePage`, `Pages`, `DeletePages`");
}

TEST(EditJournal, EnvelopeForms) {
  EXPECT_EQ(expect_journal_round_trip(Edit{}), R"({"at":0,"ops":[]})");
  const Edit text_edit{5, {op::Page{page_id(1), page_op::Text{page_id(2), {2, 5}, ""}}}};
  const std::string written = expect_journal_round_trip(text_edit);
  EXPECT_EQ(written, std::string(R"({"at":5,"ops":[{"Page":{"space":)") + kId +
                         R"(,"op":{"Text":{"text":"{11111111-2222-3333-4444-555555555555},2","range":{"start":2,"end":5},"with":""}}}}]})");
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {R"({"ops":[],"at":5})", "ok"},
      {R"([5,[]])", "ok"},
      {R"([5])", "invalid length 1, expected struct Edit with 2 elements"},
      {R"([5,[],null])", "trailing characters"},
      {R"({"at":-0,"ops":[]})", "ok"},
      {R"({"at":18446744073709551615,"ops":[]})", "ok"},
      {R"({"at":1.0,"ops":[]})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"at":-1,"ops":[]})", "invalid value: integer `-1`, expected u64"},
      {R"({"at":"1","ops":[]})", "invalid type: string \"1\", expected u64"},
      {R"({"at":18446744073709551616,"ops":[]})", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"({"At":0,"ops":[]})", "unknown field `At`, expected `at` or `ops`"},
      {R"({"at":0,"ops":[],"extra":null})", "unknown field `extra`, expected `at` or `ops`"},
      {R"({"at":0,"at":1,"ops":[]})", "duplicate field `at`"},
      {R"({"ops":[]})", "missing field `at`"},
      {R"({})", "missing field `at`"},
      {R"({"at":0})", "missing field `ops`"},
      {R"({"at":0,"ops":null})", "invalid type: null, expected a sequence"},
      {R"("Edit")", "invalid type: string \"Edit\", expected struct Edit"},
      {" \t\r\n{ \"at\" : 0 ,\n \"ops\" : [ ] } \n", "ok"},
      {R"({"at":0,"ops":[]}{"at":0,"ops":[]})", "trailing characters"},
      {"", "EOF while parsing a value"},
      // Operations.
      {std::string(R"({"at":0,"ops":[{"Page":{"space":)") + kId + R"(,"op":{"Join":{"left":)" + kId +
           R"(,"right":)" + kId + R"(}}}}]})",
       "ok"},
      {std::string(R"({"at":0,"ops":[{"Page":[)") + kId + R"(,{"Delete":[)" + kId + R"(]}]}]})", "ok"},
      {std::string(R"({"at":0,"ops":[{"Page":[)") + kId + R"(]}]})",
       "invalid length 1, expected struct variant Op::Page with 2 elements"},
      {std::string(R"({"at":0,"ops":[{"Page":{"space":)") + kId + R"(}}]})", "missing field `op`"},
      {std::string(R"({"at":0,"ops":[{"Page":{"space":)") + kId + R"(,"page":1}}]})",
       "unknown field `page`, expected `space` or `op`"},
      {R"({"at":0,"ops":[{"Section":{"Color":null}}]})", "ok"},
      {R"({"at":0,"ops":[{"Section":{"Color":null},"Page":{}}]})", "expected value"},
      {R"({"at":0,"ops":["Page"]})", "invalid type: unit variant, expected struct variant"},
      {R"({"at":0,"ops":[{}]})", "expected value"},
      // Identities.
      {R"({"at":0,"ops":[{"Section":{"Delete":["{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee},4294967295"]}}]})", "ok"},
      {R"({"at":0,"ops":[{"Section":{"Delete":["{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE},4294967296"]}}]})",
       "Invalid extended GUID"},
      {R"({"at":0,"ops":[{"Section":{"Delete":["AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE,1"]}}]})", "Invalid extended GUID"},
      {R"({"at":0,"ops":[{"Section":{"Delete":["{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE},01"]}}]})", "Invalid extended GUID"},
      {R"({"at":0,"ops":[{"Section":{"Delete":["{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE},+1"]}}]})", "Invalid extended GUID"},
      {R"({"at":0,"ops":[{"Section":{"Delete":["{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}, 1"]}}]})", "Invalid extended GUID"},
      {R"({"at":0,"ops":[{"Section":{"Delete":["{00000000-0000-0000-0000-000000000000},0"]}}]})", "ok"},
      {R"({"at":0,"ops":[{"Section":{"Delete":["{00000000-0000-0000-0000-000000000000},1"]}}]})", "Invalid extended GUID"},
      // Strings.
      {"{\"at\":0,\"ops\":[{\"Section\":{\"Color\":null}}],\"a\nb\":1}",
       "control character (\\u0000-\\u001F) found while parsing a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(edit_outcome(c.text), c.expected) << c.text;

  // Lower-case hexadecimal reads as the same identity and is written back in upper case.
  auto lower = edit_from_json_text(
      R"({"at":0,"ops":[{"Section":{"Delete":["{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee},4294967295"]}}]})");
  ASSERT_TRUE(lower);
  EXPECT_EQ(*edit_to_json(*lower),
            R"({"at":0,"ops":[{"Section":{"Delete":["{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE},4294967295"]}}]})");
  auto minus_zero = edit_from_json_text(R"({"at":-0,"ops":[]})");
  ASSERT_TRUE(minus_zero);
  EXPECT_EQ(minus_zero->at, 0u);
}

TEST(EditJournal, StringsAndNesting) {
  // An escaped surrogate pair is the one character it encodes.
  auto pair = edit_from_json_text(std::string(R"({"at":0,"ops":[{"Page":{"space":)") + kId +
                                  R"(,"op":{"Text":{"text":)" + kId + R"(,"range":[0,0],"with":"\ud83d\ude00"}}}}]})");
  ASSERT_TRUE(pair) << outcome(pair);
  EXPECT_EQ(std::get<page_op::Text>(std::get<op::Page>(pair->ops[0]).op).with, "\xF0\x9F\x98\x80");
  // Bytes that are not UTF-8: the byte reader refuses them, the text reader takes stored text as it is.
  const std::string bad = std::string(R"({"at":0,"ops":[{"Page":{"space":)") + kId + R"(,"op":{"Text":{"text":)" +
                          kId + R"(,"range":[0,0],"with":")" + "\xFF" + R"("}}}}]})";
  EXPECT_TRUE(edit_from_json_text(bad));
  EXPECT_EQ(outcome(edit_from_json_bytes(bytes_of(bad))), "invalid unicode code point");

  // The 127th level reads, the 128th fails: an unknown key of a page object, which is skipped, holds the
  // arrays; the envelope, the operation and the object take eight levels.
  const auto nested = [](int arrays) {
    return std::string(R"({"at":0,"ops":[{"Page":{"space":)") + kId +
           R"(,"op":{"Add":{"object":{"Unsupported":{"id":)" + kId + R"(,"jcid":1,"layout":{},"deep":)" +
           std::string(static_cast<std::size_t>(arrays), '[') + std::string(static_cast<std::size_t>(arrays), ']') +
           "}},\"before\":null}}}}]}";
  };
  EXPECT_EQ(edit_outcome(nested(119)), "ok");
  EXPECT_EQ(edit_outcome(nested(120)), "recursion limit exceeded");
}

TEST(EditJournal, WriterRefusesWhatCouldNotBeReadBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  InkStroke stroke = onestore::testing::full_stroke(page_id(70));
  ASSERT_FALSE(stroke.points.empty());
  stroke.points[0].first = inf;
  TableColumn column;
  column.width = nan;
  const PageOp unreadable[] = {
      page_op::Format{page_id(3), {0, 1}, {format_value::FontSize{nan}}, {}},
      page_op::Outline{page_id(1), outline_edit::Position{inf, 0.0f}},
      page_op::Outline{page_id(1), outline_edit::Width{nan, false}},
      page_op::Table{page_id(10), table_edit::Column{0, inf, {}}},
      page_op::Table{page_id(10), table_edit::Columns{{column}}},
      page_op::Table{page_id(10), table_edit::Cell{page_id(12), std::nullopt, {1.0f, nan}}},
      page_op::Attachment{page_id(51), "a", std::nullopt, Point{nan, 1.0f}},
      page_op::Strokes{page_id(52), {stroke}, {}},
  };
  for (const PageOp& op : unreadable) {
    auto text = edit_to_json(Edit{1, {op::Page{page_id(800), op}}});
    EXPECT_FALSE(text) << json::Variants<PageOp>::names[op.index()] << ": " << *text;
    if (!text) {
      EXPECT_NE(text.error().message.find("finite"), std::string::npos) << text.error().message;
    }
  }
  // An optional spacing that is not finite is written as null and reads back absent.
  auto text = edit_to_json(Edit{1, {op::Page{page_id(800), page_op::Paragraph{page_id(2), 1, std::nullopt, nan,
                                                                                std::nullopt, inf, std::nullopt}}}});
  ASSERT_TRUE(text);
  auto back = edit_from_json_text(*text);
  ASSERT_TRUE(back);
  const auto& paragraph = std::get<page_op::Paragraph>(std::get<op::Page>(back->ops[0]).op);
  EXPECT_FALSE(paragraph.space_before);
  EXPECT_FALSE(paragraph.line_spacing);
  EXPECT_EQ(paragraph.alignment, 1);
}

// A text the byte reader would refuse ("invalid unicode code point") is not written, wherever it stands.
TEST(EditJournal, WriterRefusesTextThatIsNotUtf8) {
  const std::string bad = "a\xFF\xFE b";
  PageCreation titled = testing::minimal_creation();
  titled.title = bad;
  Page page;
  page.title = bad;
  const Op unreadable[] = {
      op::Page{page_id(800), page_op::Text{page_id(3), {1, 1}, bad}},
      op::Page{page_id(800), page_op::Link{page_id(3), {0, 1}, bad}},
      op::Page{page_id(800), page_op::Attachment{page_id(51), bad, std::nullopt, std::nullopt}},
      op::Section{section_op::Create{titled}},
      op::Section{section_op::Import{testing::minimal_creation(), page}},
  };
  for (const Op& op : unreadable) {
    auto text = edit_to_json(Edit{1, {op}});
    ASSERT_FALSE(text) << *text;
    EXPECT_EQ(text.error().message, "a text that is not UTF-8 cannot be read back");
  }
}

// A queue as the cache would hold it: ten thousand edits, each a few operations drawn in turn from every
// kind, pages, tables and ink inside.
TEST(EditJournal, GeneratedQueueRoundTrips) {
  const std::vector<PageOp> page_ops = every_page_op();
  const std::vector<SectionOp> section_ops = every_section_op();
  std::size_t next_page = 0, next_section = 0, bytes = 0;
  for (std::uint64_t n = 0; n < 10'000; ++n) {
    Edit edit;
    edit.at = 133'000'000'000'000'000ull + n * 7919;
    const std::size_t count = n % 4;
    for (std::size_t k = 0; k < count; ++k) {
      if ((n + k) % 5 == 4) {
        edit.ops.push_back(op::Section{section_ops[next_section++ % section_ops.size()]});
      } else {
        edit.ops.push_back(op::Page{page_id(static_cast<std::uint32_t>(800 + n % 13)),
                                    page_ops[next_page++ % page_ops.size()]});
      }
    }
    auto text = edit_to_json(edit);
    ASSERT_TRUE(text) << text.error().message;
    bytes += text->size();
    auto by_text = edit_from_json_text(*text);
    auto by_bytes = edit_from_json_bytes(bytes_of(*text));
    ASSERT_TRUE(by_text && by_bytes) << n;
    ASSERT_TRUE(*by_text == edit && *by_bytes == edit) << n;
    auto again = edit_to_json(*by_bytes);
    ASSERT_TRUE(again && *again == *text) << n;
  }
  EXPECT_GT(bytes, 1'000'000u);
}

}  // namespace edit_envelope_test
}  // namespace
}  // namespace notebook
