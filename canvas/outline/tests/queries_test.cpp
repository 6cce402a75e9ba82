#include "canvas/outline/queries.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace outline_queries_test {

using namespace canvas;
using namespace canvas::testing;

TEST(OutlineQueries, LaidOutParagraphsSkipHiddenOnes) {
  Ids ids;
  PageParagraph folded = text_paragraph(ids, "folded");
  folded.collapsed = true;
  PageParagraph hidden = text_paragraph(ids, "hidden", 2, folded.id);
  const std::vector<PageParagraph> paragraphs = {folded, hidden, text_paragraph(ids, "shown")};
  const OutlineDocument document = built(paragraphs);
  const OutlineLayout layout = laid_out(outline_of(paragraphs));
  const auto found = laid_out_paragraphs_in_range(document, layout, 0, 10);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].element, 0u);
  EXPECT_EQ(found[1].element, 2u);
  EXPECT_EQ(found[1].position, 1u);
  const auto end = previous_paragraph_end(document, layout, 0, 2);
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, (std::pair<std::uint64_t, std::uint32_t>{0, 6}));
  const auto flags = element_hidden_flags({paragraphs, {}, {}}, layout.elements);
  EXPECT_EQ(flags, (std::vector<std::pair<ExGuid, bool>>{{folded.id, true}, {hidden.id, true}, {paragraphs[2].id, false}}));
}

TEST(OutlineQueries, CheckboxTags) {
  const std::vector<TagIcon> tags = {TagIcon{"", 0, 0, 0, 0, 13, 12, 0}, TagIcon{"", 12, 0, 1, 0, 1, 12, 0},
                                     TagIcon{"", 24, 0, 0, 0, 1, 12, 0}};
  const OutlineLayout layout;
  const ExGuid owner;
  EXPECT_FALSE(checkbox_tag_at(tags, owner, {0, 0}, layout, {6, 6}));    // a star
  EXPECT_FALSE(checkbox_tag_at(tags, owner, {0, 0}, layout, {18, 6}));   // drawn with its own shape
  auto hit = checkbox_tag_at(tags, owner, {0, 0}, layout, {36, 12});     // on the square's edge
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->x, 24);
}

TEST(EditorQueries, FormatUniformity) {
  const onestore::Format unset;
  onestore::Format arial, calibri, empty;
  arial.font = "Arial";
  calibri.font = "Calibri";
  empty.font = "";
  const std::vector<const onestore::Format*> unset_runs = {&unset, &arial};
  EXPECT_FALSE(any_other_font(unset_runs, "Arial"));
  const std::vector<const onestore::Format*> mixed = {&arial, &calibri};
  EXPECT_TRUE(any_other_font(mixed, "Arial"));
  const std::vector<const onestore::Format*> empties = {&empty};
  EXPECT_FALSE(any_other_font(empties, ""));
  EXPECT_TRUE(any_other_font(unset_runs, ""));

  Ids ids;
  Definitions definitions;
  const ExGuid roman = add_list(ids, definitions, kFffd + std::string(1, '\x01') + ".");
  PageParagraph a = text_paragraph(ids, "a");
  a.lists = {roman};
  PageParagraph none = text_paragraph(ids, "b");
  const std::vector<const PageParagraph*> same = {&a};
  const std::vector<const PageParagraph*> with_none = {&a, &none};
  EXPECT_FALSE(any_other_number_style(same, definitions, 1));
  EXPECT_TRUE(any_other_number_style(same, definitions, 2));
  EXPECT_TRUE(any_other_number_style(with_none, definitions, 1));
}

TEST(EditorQueries, Builders) {
  Ids ids;
  const std::vector<FormattedText> texts = {onestore::rich_text_with_format("one", {}),
                                           onestore::rich_text_with_format("two", {})};
  EXPECT_EQ(*plain_texts(texts), (std::vector<std::string>{"one", "two"}));
  const std::vector<std::uint64_t> keys = {3, 1};
  const std::vector<std::pair<std::uint64_t, char>> table = {{1, 'a'}, {3, 'c'}};
  EXPECT_EQ(lookup_all_sorted<char>(keys, table), (std::vector<char>{'c', 'a'}));
  const std::vector<std::uint64_t> missing = {2};
  EXPECT_EQ(lookup_all_sorted<char>(missing, table), std::nullopt);
  const std::vector<PageParagraph> elements = {text_paragraph(ids, "a"), text_paragraph(ids, "b")};
  std::vector<ElementEntry> entries;
  element_records_from_map({{elements[1].id, elements[1]}, {elements[0].id, elements[0]}}, entries);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, elements[0].id);
  EXPECT_FALSE(entries[0].flag);

  Definitions definitions;
  const ExGuid numbered = add_list(ids, definitions, kFffd + std::string(1, '\0'));
  const ExGuid bulleted = add_list(ids, definitions, "*");
  PageParagraph p = text_paragraph(ids, "x");
  p.lists = {numbered, bulleted};
  EXPECT_TRUE(paragraph_list_matches(p, definitions, ListKind::Bulleted));  // the innermost list
  EXPECT_FALSE(paragraph_list_matches(p, definitions, ListKind::Numbered));
  p.lists = {ids.next()};
  EXPECT_FALSE(paragraph_list_matches(p, definitions, ListKind::Bulleted));

}

TEST(EditorQueries, ListStyleMatches) {
  Ids ids;
  Definitions definitions;
  const ExGuid a = add_list(ids, definitions, "A");
  const ExGuid b = add_list(ids, definitions, "B");
  const ExGuid unformatted = ids.next();
  definitions[unformatted] = onestore::Definition{onestore::kind::List{}, {}};
  const ExGuid tag = add_tag(ids, definitions, 3);
  // The list's format text stands for its style.
  const auto style_of = [](const onestore::Definition& d) { return std::get<onestore::kind::List>(d.kind).format; };
  const auto with_lists = [&](std::vector<ExGuid> lists) {
    PageParagraph p = text_paragraph(ids, "x");
    p.lists = std::move(lists);
    return p;
  };
  const std::optional<std::string> none;
  const struct {
    const char* name;
    PageParagraph paragraph;
    std::optional<std::string> wanted;
    bool matches;
  } cases[] = {
      {"the innermost list's style", with_lists({b, a}), "A", true},
      {"another style", with_lists({a}), "B", false},
      {"a style where none is wanted", with_lists({a}), none, false},
      {"no lists and no style wanted", with_lists({}), none, true},
      {"no lists where a style is wanted", with_lists({}), "A", false},
      {"an undefined list has no style", with_lists({ids.next()}), none, true},
      {"a list without a style", with_lists({unformatted}), none, true},
      {"a definition that is not a list", with_lists({tag}), none, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paragraph_list_matches(c.paragraph, definitions, c.wanted, style_of), c.matches) << c.name;
  }
}

// Words are runs of ASCII letters and apostrophes (U+0027, U+2019); two words are the same when they are
// equal once lower-cased with either apostrophe written U+0027.
std::vector<WordRange> ascii_words(const FormattedText& text) {
  std::vector<WordRange> out;
  const std::string_view t = text.text;
  std::optional<std::uint64_t> start;
  for (std::size_t at = 0; at <= t.size();) {
    const onestore::Utf8Character c = at < t.size() ? onestore::utf8_character(t, at) : onestore::Utf8Character{0, 1, 0};
    const bool letter = at < t.size() && ((c.code_point < 0x80 && std::isalpha(static_cast<int>(c.code_point))) ||
                                          c.code_point == U'\'' || c.code_point == U'\u2019');
    if (letter && !start) start = at;
    if (!letter && start) {
      out.push_back({*start, at});
      start.reset();
    }
    at += c.bytes;
  }
  return out;
}

std::string folded(std::string_view word) {
  std::string out;
  for (std::size_t at = 0; at < word.size();) {
    const onestore::Utf8Character c = onestore::utf8_character(word, at);
    if (c.code_point == U'\u2019') {
      out.push_back('\'');
    } else {
      for (std::size_t i = 0; i < c.bytes; ++i) out.push_back(static_cast<char>(std::tolower(word[at + i])));
    }
    at += c.bytes;
  }
  return out;
}

bool same_ascii_word(std::string_view a, std::string_view b) { return folded(a) == folded(b); }

TEST(EditorQueries, RepeatedWords) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::uint8_t> repeated;
  } cases[] = {
      {"a word after itself", "a b b", {0, 0, 1}},
      {"case does not matter", "The the", {0, 1}},
      {"apostrophe variants do not matter", "It's it\u2019s", {0, 1}},
      {"a line feed between", "the\nthe", {0, 1}},
      {"a no-break space between", "the\u00A0the", {0, 1}},
      {"a comma between", "the, the", {0, 0}},
      {"a full stop between", "the. the", {0, 0}},
      {"no words", "", {}},
  };
  for (const auto& c : cases) {
    const FormattedText text = onestore::rich_text_with_format(c.text, {});
    EXPECT_EQ(repeated_words(c.text, ascii_words(text), same_ascii_word), c.repeated) << c.name;
  }
}

TEST(EditorQueriesDeathTest, ABrokenWordRangeEnds) {
  const struct {
    const char* name;
    WordRange range;
  } cases[] = {
      {"outside its text", {0, 9}},
      {"running backwards", {3, 1}},
      {"ending inside a character", {0, 2}},
      {"starting inside a character", {2, 4}},
  };
  for (const auto& c : cases) {
    const std::vector<WordRange> words = {{0, 0}, c.range};
    EXPECT_DEATH((void)repeated_words("s\u00E9ort", words, same_ascii_word), "spelling word ranges") << c.name;
  }
}

TEST(OutlineQueries, FirstIdentityAfter) {
  Ids ids;
  PageParagraph shown = text_paragraph(ids, "shown");
  PageParagraph folded = text_paragraph(ids, "folded");
  folded.collapsed = true;
  PageParagraph under_folded = text_paragraph(ids, "a", 2, folded.id);
  PageParagraph under_shown = text_paragraph(ids, "b", 2, shown.id);
  PageParagraph unshown = text_paragraph(ids, "not laid out");
  PageParagraph under_unshown = text_paragraph(ids, "c", 2, unshown.id);
  PageParagraph last = text_paragraph(ids, "last");
  const std::vector<PageParagraph> elements = {shown, folded, under_folded, under_shown, unshown, under_unshown, last};
  std::vector<ElementRecord> records(elements.size());
  for (std::size_t i = 0; i < records.size(); ++i) records[i].shown = elements[i].id == unshown.id ? 0 : 1;
  const std::span<const PageParagraph> all = elements;
  // The run in three parts, so that positions cross from one list into the next.
  const ParagraphRun run = {all.subspan(0, 2), all.subspan(2, 3), all.subspan(5)};
  const std::set<ExGuid> none;
  const std::set<ExGuid> folded_hidden = {folded.id};
  const struct {
    const char* name;
    std::uint64_t skip;
    std::uint64_t count;
    const std::set<ExGuid>* hidden;
    std::vector<ExGuid> identities;
  } cases[] = {
      {"every paragraph", 0, 7, &none, {folded.id, unshown.id}},
      {"after the first three", 3, 4, &none, {unshown.id}},
      {"the count ends before the first hidden child", 0, 2, &none, {}},
      {"the count reaches it", 0, 3, &none, {folded.id}},
      {"past the run's end", 6, 5, &none, {}},
      {"nothing to look at", 0, 0, &none, {}},
      {"a parent already hidden is not given again", 0, 7, &folded_hidden, {unshown.id}},
  };
  for (const auto& c : cases) {
    HiddenParentsAfter after(run, c.skip, c.count, *c.hidden, elements, records);
    std::vector<ExGuid> got;
    while (auto id = after.next()) got.push_back(*id);
    EXPECT_EQ(got, c.identities) << c.name;
    EXPECT_FALSE(after.next()) << c.name;
    const std::optional<ExGuid> first =
        c.identities.empty() ? std::nullopt : std::optional<ExGuid>(c.identities.front());
    EXPECT_EQ(first_identity_after(run, c.skip, c.count, *c.hidden, elements, records), first) << c.name;
  }
}

TEST(OutlineQueries, ObjectTagIconsCarryTheirOwners) {
  OutlineLayout layout;
  const ExGuid table{onestore::Guid{}, 7};
  const ExGuid picture{onestore::Guid{}, 9};
  const ExGuid untagged{onestore::Guid{}, 11};
  layout.tables.push_back(TableLayout{{}, ObjectTags{{TagIcon{"a"}, TagIcon{"b"}}, std::nullopt, {}, 0}, table, true});
  layout.objects.push_back(ObjectLayout{object_kind::Image{}, std::nullopt, {}, untagged, 0});
  layout.objects.push_back(ObjectLayout{object_kind::Image{}, ObjectTags{{TagIcon{"c"}}, std::nullopt, {}, 0}, {}, picture, 0});
  const auto icons = object_tag_icons(layout);
  ASSERT_EQ(icons.size(), 3u);
  const std::vector<std::pair<ExGuid, std::string>> expected{{table, "a"}, {table, "b"}, {picture, "c"}};
  for (std::size_t i = 0; i < icons.size(); ++i) {
    EXPECT_EQ(icons[i].owner, expected[i].first);
    EXPECT_EQ(icons[i].icon->label, expected[i].second);
  }
}

}  // namespace outline_queries_test
}  // namespace
