// The formatting state over carets and selections: within a run, across runs, paragraphs and table cells,
// links and equations; the typing format at its exact place only.
#include "canvas/editor/format/state.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "canvas/document/tests/fixture.hpp"

namespace {
namespace format_state_test {

using namespace canvas;
using canvas::testing::Ids;
using canvas::testing::pieces;
using canvas::testing::text_paragraph;
using onestore::Format;

const std::string kField = "\xEF\xB7\x9FHYPERLINK \"https://example.org\"";

Format sized(std::optional<float> size, std::optional<std::string> font = std::nullopt) {
  Format f;
  f.font = std::move(font);
  f.font_size = size;
  return f;
}
Format with_bold(Format f) {
  f.bold = true;
  return f;
}
Format aligned(Format f, std::uint8_t alignment) {
  f.alignment = alignment;
  return f;
}
Format field_format() {
  Format f;
  f.hidden = true;
  f.hyperlink = true;
  f.hyperlink_label = true;
  return f;
}
Format label_format() {
  Format f;
  f.hyperlink = true;
  f.hyperlink_label = true;
  f.underline = true;
  return f;
}
Format math_run() {
  Format f;
  f.math = true;
  f.font = "Cambria Math";
  f.font_size = 12.0f;
  return f;
}

OutlineSelection span(std::uint64_t ae, std::uint32_t ao, std::uint64_t fe, std::uint32_t fo) {
  return OutlineSelection{ae, ao, fe, fo, 0, 0};
}
OutlineSelection caret(std::uint64_t e, std::uint32_t o) { return span(e, o, e, o); }

// The page every case reads. Elements:
//   0 "ab" (11 pt, no font) + "cd" (bold, 14 pt, Arial), centred
//   1 "" (empty), right-aligned
//   2 field + "go" (link label) + " tail"
//   3 "x" + math "y" + "z"
//   table: cell (0,0) 4 "c1" bold, 5 "c2" bold; cell (0,1) 6 "d1"
//   7 "after", centred
struct Page {
  Ids ids;
  PageEditor editor;

  Page() {
    std::vector<PageParagraph> paragraphs;
    paragraphs.push_back(text_paragraph(
        ids, pieces({{"ab", aligned(sized(11.0f), 1)}, {"cd", aligned(with_bold(sized(14.0f, "Arial")), 1)}})));
    paragraphs.push_back(text_paragraph(ids, pieces({{"", aligned(Format{}, 2)}})));
    paragraphs.push_back(text_paragraph(ids, pieces({{kField, field_format()}, {"go", label_format()}, {" tail", {}}})));
    paragraphs.push_back(text_paragraph(ids, pieces({{"x", {}}, {"y", math_run()}, {"z", {}}})));
    std::vector<PageParagraph> first_cell;
    first_cell.push_back(text_paragraph(ids, pieces({{"c1", with_bold({})}})));
    first_cell.push_back(text_paragraph(ids, pieces({{"c2", with_bold({})}})));
    std::vector<PageParagraph> second_cell;
    second_cell.push_back(text_paragraph(ids, "d1"));
    std::vector<std::vector<std::vector<PageParagraph>>> rows(1);
    rows[0].push_back(std::move(first_cell));
    rows[0].push_back(std::move(second_cell));
    paragraphs.push_back(canvas::testing::table_paragraph(ids, std::move(rows)));
    paragraphs.push_back(text_paragraph(ids, pieces({{"after", aligned(Format{}, 1)}})));
    EditableOutline outline;
    outline.identity = ids.next();
    outline.document = canvas::testing::built(std::move(paragraphs));
    editor.outlines.push_back(std::move(outline));
    editor.active = active_outline_kind::Listed{0};
  }

  EditableOutline& outline() { return editor.outlines[0]; }
  PageParagraph& top(std::size_t i) { return outline().document.paragraphs[i]; }
  SelectionFormat state(const OutlineSelection& selection) {
    outline().selection = selection;
    auto state = selection_format(editor);
    EXPECT_TRUE(state.has_value());
    return state.value_or(SelectionFormat{});
  }
};

const std::vector<FormatToggle> kAll{FormatToggle::Bold,          FormatToggle::Italic,    FormatToggle::Underline,
                                     FormatToggle::Strikethrough, FormatToggle::Subscript, FormatToggle::Superscript};
const std::vector<FormatToggle> kBold{FormatToggle::Bold};

TEST(SelectionFormat, CharacterStateOverCaretsAndRanges) {
  struct Case {
    const char* name;
    OutlineSelection selection;
    std::vector<FormatToggle> toggles;
    std::optional<std::string> font;
    bool size_uniform;
    float size;
  };
  const std::vector<Case> cases{
      {"caret after a bold character", caret(0, 3), kBold, "Arial", true, 14.0f},
      {"caret at a run's end takes that run", caret(0, 2), {}, "Arial", true, 11.0f},
      {"caret at the start takes the first run", caret(0, 0), {}, "Arial", true, 11.0f},
      {"within one run", span(0, 2, 0, 4), kBold, "Arial", true, 14.0f},
      {"backwards within one run", span(0, 4, 0, 3), kBold, "Arial", true, 14.0f},
      {"across runs of 11 and 14 points", span(0, 1, 0, 3), {}, "Arial", false, 11.0f},
      {"only the hidden address", span(2, 0, 2, 30), kAll, std::nullopt, false, 11.0f},
      {"address and label", span(2, 0, 2, 34), {FormatToggle::Underline}, "Arial", true, 11.0f},
      {"up to offset 0 after an empty paragraph is a caret in it", span(1, 0, 2, 0), {}, "Arial", true, 11.0f},
      {"the empty paragraph and hidden text only gives its first run", span(1, 0, 2, 30), {}, "Arial", true, 11.0f},
      {"two bold paragraphs of a cell", span(4, 0, 5, 2), kBold, "Arial", true, 11.0f},
      {"from a cell into the next", span(5, 1, 6, 1), {}, "Arial", true, 11.0f},
  };
  for (const Case& c : cases) {
    Page page;
    const SelectionFormat state = page.state(c.selection);
    EXPECT_EQ(state.toggles, c.toggles) << c.name;
    EXPECT_EQ(state.font, c.font) << c.name;
    EXPECT_EQ(state.size_uniform, c.size_uniform) << c.name;
    EXPECT_EQ(state.size, c.size) << c.name;
  }
}

TEST(SelectionFormat, ParagraphStateCountsOnlyTheSelectedParagraphs) {
  struct Case {
    const char* name;
    OutlineSelection selection;
    std::uint8_t alignment;
  };
  const std::vector<Case> cases{
      {"to offset 0 of the next paragraph counts the first only", span(0, 1, 1, 0), 1},
      {"centred and right together differ", span(0, 1, 2, 1), 255},
      {"a caret in a right-aligned paragraph", caret(1, 0), 2},
      {"a caret in a cell without alignment", caret(6, 1), 0},
      // The top level holds the range, from c2 through "after": 0, 0 and 1.
      {"from a cell to the paragraph after the table", span(5, 1, 7, 2), 255},
  };
  for (const Case& c : cases) {
    Page page;
    EXPECT_EQ(page.state(c.selection).alignment, c.alignment) << c.name;
  }
}

TEST(SelectionFormat, RangesResolveToTheirContainer) {
  Page page;
  const OutlineDocument& document = page.outline().document;
  const ExGuid table_cell = canvas::testing::cell_id(page.top(4), 0, 0);
  struct Case {
    const char* name;
    OutlineSelection selection;
    Container container;
    std::uint64_t first, last_end;
    std::size_t paragraphs;
  };
  const std::vector<Case> cases{
      {"within one cell", span(4, 0, 5, 1), container::Cell{table_cell}, 0, 2, 2},
      {"across two cells of one table", span(5, 0, 6, 1), container::Top{}, 4, 5, 2},
      {"from the top level into a cell", span(3, 0, 4, 1), container::Top{}, 3, 5, 2},
      {"over the whole table", span(3, 0, 7, 1), container::Top{}, 3, 6, 5},
  };
  for (const Case& c : cases) {
    auto range = resolve_selection_range(document, c.selection);
    ASSERT_TRUE(range.has_value()) << c.name;
    EXPECT_EQ(range->container, c.container) << c.name;
    EXPECT_EQ(range->first, c.first) << c.name;
    EXPECT_EQ(range->last_end, c.last_end) << c.name;
    auto list = container_paragraphs(document, range->container);
    ASSERT_TRUE(list.has_value());
    const auto spanned = list->paragraphs.subspan(range->first, range->last_end - range->first);
    EXPECT_EQ(paragraphs_in_range(*range, spanned).size(), c.paragraphs) << c.name;
  }
  // The end at offset 0 of a later element moves to the end of the element before it.
  auto moved = resolve_selection_range(document, span(0, 1, 1, 0));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->end, (TextPosition{0, 4}));
  EXPECT_EQ(moved->end_byte, 4u);
  EXPECT_FALSE(moved->empty);
  EXPECT_EQ(resolve_selection_range(document, caret(42, 0)).error(), EditError::InvalidRange);
  EXPECT_EQ(resolve_selection_range(document, caret(0, 9)).error(), EditError::InvalidRange);
}

TEST(TypingFormat, AnswersOnlyAtItsExactPlace) {
  Page page;
  Format italic;
  italic.italic = true;
  page.editor.typing_format = TypingFormat{page.outline().identity, 0, 1, italic};
  EXPECT_EQ(typing_format_at(page.editor, 0, 1), italic);
  EXPECT_EQ(page.state(caret(0, 1)).toggles, std::vector<FormatToggle>{FormatToggle::Italic});
  // Anywhere else, and for another outline, the text's own format answers.
  EXPECT_EQ(typing_format_at(page.editor, 0, 2), aligned(sized(11.0f), 1));
  EXPECT_EQ(typing_format_at(page.editor, 1, 1).error(), EditorError{editor_error::Edit{EditError::InvalidRange}});
  EXPECT_EQ(page.state(caret(0, 3)).toggles, kBold);
  page.editor.typing_format->outline = page.ids.next();
  EXPECT_EQ(typing_format_at(page.editor, 0, 1), aligned(sized(11.0f), 1));
  // A selection does not consult it.
  page.editor.typing_format = TypingFormat{page.outline().identity, 0, 1, italic};
  EXPECT_EQ(page.state(span(0, 1, 0, 2)).toggles, std::vector<FormatToggle>{});
}

TEST(TypingFormat, LinksAreNotExtended) {
  Page page;
  Format plain_label = label_format();
  plain_label.hyperlink = false;
  plain_label.hyperlink_label.reset();
  Format address;
  address.hidden = false;
  address.hyperlink = false;
  struct Case {
    const char* name;
    std::uint32_t offset;
    Format expected;
  };
  const std::vector<Case> cases{
      {"inside the hidden address", 5, address},
      {"at the end of the label", 34, plain_label},
      {"inside the label", 33, label_format()},
      {"after the link", 35, Format{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(typing_format_at(page.editor, 2, c.offset), c.expected) << c.name;
  }
}

TEST(TypingFormat, EquationTextTypesInTheEquationFormat) {
  Page page;
  const Format expected = equation_typing_format(math_run());
  EXPECT_EQ(expected.font, "Cambria Math");
  EXPECT_EQ(expected.italic, true);
  EXPECT_EQ(expected.math, true);
  EXPECT_EQ(expected.embedded_object, true);
  EXPECT_EQ(expected.language, 0x1007Fu);
  EXPECT_EQ(expected.math_object, onestore::MathObject{});
  EXPECT_EQ(expected.font_size, 12.0f);
  EXPECT_EQ(typing_format_at(page.editor, 3, 2), expected);  // the end of the math run
  EXPECT_EQ(typing_format_at(page.editor, 3, 1), Format{});  // before it
  EXPECT_EQ(command_format_state(page.editor), aligned(sized(11.0f), 1));  // the caret at 0, 0
}

TEST(CommandFormatState, FirstVisibleRunOrTheTypingFormat) {
  Page page;
  page.outline().selection = span(2, 0, 2, 33);
  Format label = label_format();
  EXPECT_EQ(command_format_state(page.editor), label);
  page.outline().selection = span(2, 3, 2, 30);  // the hidden address only: the typing format at its start
  Format address;
  address.hidden = false;
  address.hyperlink = false;
  EXPECT_EQ(command_format_state(page.editor), address);
}

struct ListPage {
  Ids ids;
  PageEditor editor;
  ExGuid list(std::string text, std::optional<std::string> font = std::nullopt,
              std::optional<std::uint16_t> bullet = std::nullopt) {
    const ExGuid id = ids.next();
    onestore::kind::List list;
    list.format = std::move(text);
    list.font = std::move(font);
    list.bullet = bullet;
    editor.definitions[id] = onestore::Definition{list, {}};
    return id;
  }
  ExGuid style(std::string name) {
    const ExGuid id = ids.next();
    onestore::kind::Style style;
    style.name = std::move(name);
    editor.definitions[id] = onestore::Definition{style, {}};
    return id;
  }
  ExGuid tag(std::string label, std::uint16_t shape, std::uint16_t action) {
    const ExGuid id = ids.next();
    onestore::kind::TagDefinition tag{label, action, shape, std::nullopt, std::nullopt};
    editor.definitions[id] = onestore::Definition{tag, {}};
    return id;
  }
  PageParagraph paragraph(std::vector<ExGuid> lists, std::optional<ExGuid> style, std::vector<ExGuid> tags) {
    PageParagraph p = text_paragraph(ids, "text");
    p.lists = std::move(lists);
    p.style = style;
    for (const ExGuid& t : tags) {
      onestore::Tag tag;
      tag.definition = t;
      p.tags.push_back(tag);
    }
    return p;
  }
  SelectionFormat over(std::vector<PageParagraph> paragraphs) {
    editor.outlines.clear();
    EditableOutline outline;
    outline.identity = ids.next();
    const std::uint64_t last = paragraphs.size() - 1;
    outline.document = canvas::testing::built(std::move(paragraphs));
    outline.selection = span(0, 0, last, 4);
    editor.outlines.push_back(std::move(outline));
    auto state = selection_format(editor);
    EXPECT_TRUE(state.has_value());
    return state.value_or(SelectionFormat{});
  }
};

TEST(SelectionFormat, ListsStylesAndTagsSharedByEveryParagraph) {
  ListPage page;
  const std::string number = "\xEF\xBF\xBD";
  const ExGuid disc = page.list("\xE2\x80\xA2", "Calibri", 1);       // bullet 2
  const ExGuid square = page.list("\xE2\x96\xAA", "Arial", 7);       // bullet 11
  const ExGuid odd = page.list("o", "Arial", 99);                    // no gallery bullet
  const ExGuid decimal = page.list(number + std::string(1, '\0') + ".");  // preset 0
  const ExGuid roman = page.list("(" + number + std::string(1, '\2') + ")");  // preset 14
  const ExGuid heading = page.style("h1");
  const ExGuid body = page.style("p");
  const ExGuid todo = page.tag("To Do", 3, 0);
  const ExGuid star = page.tag("Important", 13, 0);
  const ExGuid early = page.tag("Question", 8, 1);
  const std::optional<ExGuid> none;

  struct Case {
    const char* name;
    std::vector<std::pair<std::vector<ExGuid>, std::optional<ExGuid>>> paragraphs;
    bool bulleted, numbered;
    ListChoice list;
    std::optional<std::string> style;
  };
  const std::vector<Case> cases{
      {"one gallery bullet", {{{disc}, heading}, {{disc}, heading}}, true, false, {ListChoiceKind::Bullet, 2}, "h1"},
      {"different bullets", {{{disc}, heading}, {{square}, body}}, true, false, {}, std::nullopt},
      {"a bullet outside the gallery", {{{odd}, none}}, true, false, {}, std::nullopt},
      {"numbering presets", {{{decimal}, none}}, false, true, {ListChoiceKind::Numbering, 0}, std::nullopt},
      {"the innermost list counts", {{{disc, roman}, none}}, false, true, {ListChoiceKind::Numbering, 14},
       std::nullopt},
      {"one paragraph without a list", {{{decimal}, body}, {{}, body}}, false, false, {}, "p"},
      {"a style that is a list", {{{}, disc}}, false, false, {}, std::nullopt},
      {"a later paragraph without a style", {{{}, heading}, {{}, none}}, false, false, {}, std::nullopt},
      {"a later paragraph of another style", {{{}, body}, {{}, body}, {{}, heading}}, false, false, {},
       std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<PageParagraph> paragraphs;
    for (const auto& [lists, style] : c.paragraphs) paragraphs.push_back(page.paragraph(lists, style, {}));
    const SelectionFormat state = page.over(std::move(paragraphs));
    EXPECT_EQ(state.bulleted, c.bulleted) << c.name;
    EXPECT_EQ(state.numbered, c.numbered) << c.name;
    EXPECT_EQ(state.list, c.list) << c.name;
    EXPECT_EQ(state.style, c.style) << c.name;
  }

  // Tags: the first paragraph's that every other carries too, by action type; a text object's tags count.
  std::vector<PageParagraph> tagged;
  tagged.push_back(page.paragraph({}, none, {todo, star, early}));
  tagged.push_back(page.paragraph({}, none, {early, todo}));
  onestore::Tag on_text;
  on_text.definition = early;
  PageParagraph third = page.paragraph({}, none, {todo});
  std::get<onestore::TextObject>(third.content).tags.push_back(on_text);
  tagged.push_back(std::move(third));
  const SelectionFormat state = page.over(std::move(tagged));
  const std::vector<TagChoice> expected{TagChoice{"To Do", std::nullopt, std::nullopt, 3, 0},
                                        TagChoice{"Question", std::nullopt, std::nullopt, 8, 1}};
  EXPECT_EQ(state.tags, expected);
  EXPECT_TRUE(tag_choice_listed(expected[1], state.tags));
  EXPECT_FALSE(tag_choice_listed(TagChoice{"Important", std::nullopt, std::nullopt, 13, 0}, state.tags));
}

// The runs a selection covers, as the formatting commands gather them.
TEST(SelectionRuns, CaretsBoundariesHiddenTextAndEmptyParagraphs) {
  struct Case {
    const char* name;
    OutlineSelection selection;
    std::vector<std::optional<float>> sizes;  // the gathered runs' sizes
  };
  const std::vector<Case> cases{
      {"a caret strictly inside a run", caret(0, 1), {11.0f}},
      {"a caret on a run boundary", caret(0, 2), {}},
      {"over both runs", span(0, 0, 0, 4), {11.0f, 14.0f}},
      {"hidden text only", span(2, 0, 2, 30), {}},
      {"an empty paragraph gives its first run", caret(1, 0), {std::nullopt}},
  };
  for (const Case& c : cases) {
    Page page;
    const OutlineDocument& document = page.outline().document;
    auto range = resolve_selection_range(document, c.selection);
    ASSERT_TRUE(range.has_value()) << c.name;
    auto list = container_paragraphs(document, range->container);
    ASSERT_TRUE(list.has_value());
    const auto paragraphs =
        paragraphs_in_range(*range, list->paragraphs.subspan(range->first, range->last_end - range->first));
    std::vector<std::optional<float>> sizes;
    for (const Format* format : run_formats_in_range(*range, paragraphs)) sizes.push_back(format->font_size);
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
}

// Each of the 23 fields on its own makes two formats differ; an unset field equals only an unset one.
TEST(FormatEquality, EveryFieldCountsAndUnsetIsNotFalse) {
  const std::vector<std::function<void(Format&)>> fields{
      [](Format& f) { f.bold = false; },          [](Format& f) { f.italic = false; },
      [](Format& f) { f.underline = false; },     [](Format& f) { f.strike = false; },
      [](Format& f) { f.superscript = false; },   [](Format& f) { f.subscript = false; },
      [](Format& f) { f.hidden = false; },        [](Format& f) { f.hyperlink = false; },
      [](Format& f) { f.hyperlink_label = false; }, [](Format& f) { f.math = false; },
      [](Format& f) { f.embedded_object = false; }, [](Format& f) { f.font = ""; },
      [](Format& f) { f.font_size = 0.0f; },      [](Format& f) { f.color = 0; },
      [](Format& f) { f.highlight = 0; },         [](Format& f) { f.language = 0; },
      [](Format& f) { f.alignment = 0; },         [](Format& f) { f.rtl = false; },
      [](Format& f) { f.space_before = 0.0f; },   [](Format& f) { f.space_after = 0.0f; },
      [](Format& f) { f.line_spacing = 0.0f; },   [](Format& f) { f.list_spacing = 0.0f; },
      [](Format& f) { f.math_object = onestore::MathObject{}; },
  };
  ASSERT_EQ(fields.size(), 23u);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Format set;
    fields[i](set);
    EXPECT_NE(set, Format{}) << "field " << i << " set to its zero differs from unset";
    Format same;
    fields[i](same);
    EXPECT_EQ(set, same) << "field " << i;
  }
  onestore::MathObject a;
  a.symbols = {U'x'};
  onestore::MathObject b = a;
  b.columns = 2;
  Format fa, fb;
  fa.math_object = a;
  fb.math_object = b;
  EXPECT_NE(fa, fb) << "a math object compares by every member";
}

TEST(FoldedValues, TogglesFontsAlignmentAndStyles) {
  Format bold_one = with_bold({});
  Format unset;
  Format arial = sized(std::nullopt, "Arial");
  Format all_on;
  all_on.bold = all_on.italic = all_on.underline = all_on.strike = all_on.subscript = all_on.superscript = true;
  const std::vector<const Format*> mixed{&bold_one, &unset};
  EXPECT_TRUE(active_toggles(mixed).empty()) << "bold true and unset: not active";
  const std::vector<const Format*> on{&all_on, &bold_one};
  const std::vector<FormatToggle> asked{FormatToggle::Italic, FormatToggle::Bold};
  EXPECT_EQ(active_toggles(on, asked), kBold) << "only the asked toggles, in the asked order";
  EXPECT_EQ(active_toggles(std::vector<const Format*>{&all_on}, asked), asked);
  const std::vector<const Format*> fonts{&unset, &arial};
  EXPECT_EQ(common_font(fonts), "Arial") << "an unset font reads as Arial";
  EXPECT_FALSE(common_font(std::vector<const Format*>{}));

  Ids ids;
  PageParagraph left = text_paragraph(ids, pieces({{"a", aligned(Format{}, 0)}}));
  PageParagraph open = text_paragraph(ids, "b");
  PageParagraph centre = text_paragraph(ids, pieces({{"c", aligned(Format{}, 1)}}));
  EXPECT_EQ(common_alignment(std::vector<const PageParagraph*>{&left, &open}), 0) << "unset and 0 are both left";
  EXPECT_EQ(common_alignment(std::vector<const PageParagraph*>{&left, &centre}), 255);
  EXPECT_EQ(common_alignment(std::vector<const PageParagraph*>{}), 255);
}

TEST(FoldedValues, StyleFormatsTagsAndListKinds) {
  ListPage page;
  const ExGuid heading = page.style("h1");
  page.editor.definitions[heading].format.bold = true;
  const ExGuid disc = page.list("\xE2\x80\xA2", "Calibri", 1);
  const ExGuid decimal = page.list(std::string("\xEF\xBF\xBD.", 4));
  const ExGuid todo = page.tag("To Do", 3, 0);
  const Definitions& definitions = page.editor.definitions;

  PageParagraph styled = page.paragraph({disc}, heading, {todo});
  PageParagraph plain = page.paragraph({decimal}, std::nullopt, {});
  PageParagraph broken = page.paragraph({}, disc, {});
  const std::vector<const PageParagraph*> both{&styled, &plain};
  auto formats = paragraph_style_formats(both, definitions);
  ASSERT_TRUE(formats);
  ASSERT_EQ(formats->size(), 2u);
  EXPECT_EQ((*formats)[0].first, styled.id);
  EXPECT_EQ((*formats)[0].second.bold, true);
  EXPECT_EQ((*formats)[1].second, Format{});
  EXPECT_EQ(paragraph_style_formats(std::vector<const PageParagraph*>{&broken}, definitions).error(),
            EditError::InvalidStructure)
      << "a style reference naming a list";

  const NoteTag to_do{"To Do", 3, std::nullopt, std::nullopt, std::string("art is no part")};
  EXPECT_TRUE(paragraphs_carry_note_tag(std::vector<const PageParagraph*>{&styled}, to_do, 0, definitions));
  EXPECT_FALSE(paragraphs_carry_note_tag(std::vector<const PageParagraph*>{&styled}, to_do, 1, definitions))
      << "another action type";
  EXPECT_FALSE(paragraphs_carry_note_tag(both, to_do, 0, definitions));
  const onestore::Kind kind = definitions.at(todo).kind;
  EXPECT_TRUE(range_lacks_definition(both, kind, definitions));
  EXPECT_FALSE(range_lacks_definition(std::vector<const PageParagraph*>{&styled}, kind, definitions));

  EXPECT_TRUE(paragraphs_in_list_kind(std::vector<const PageParagraph*>{&plain}, definitions, ListKind::Numbered))
      << "U+FFFD and a full stop is numbered";
  EXPECT_TRUE(paragraphs_in_list_kind(std::vector<const PageParagraph*>{&styled}, definitions, ListKind::Bulleted));
  EXPECT_FALSE(paragraphs_in_list_kind(std::vector<const PageParagraph*>{&styled, &broken}, definitions,
                                       ListKind::Bulleted))
      << "one paragraph without a list";
  EXPECT_FALSE(paragraphs_in_list_kind(std::vector<const PageParagraph*>{&plain}, Definitions{}, ListKind::Numbered));
  EXPECT_TRUE(paragraphs_in_list_kind(std::vector<const PageParagraph*>{}, Definitions{}, ListKind::Numbered));
}

TEST(FormatAtSelectionStart, TheEarlierEndOfEitherDirection) {
  Page page;
  auto backward = format_at_selection_start(page.editor, span(0, 4, 0, 3));
  ASSERT_TRUE(backward);
  EXPECT_EQ(backward->position, (TextPosition{0, 3}));
  EXPECT_EQ(backward->format.bold, true) << "the format at the caret, which lies before the anchor";
  auto forward = format_at_selection_start(page.editor, span(0, 1, 0, 4));
  ASSERT_TRUE(forward);
  EXPECT_EQ(forward->position, (TextPosition{0, 1}));
  EXPECT_FALSE(forward->format.bold);
}

}  // namespace format_state_test
}  // namespace
