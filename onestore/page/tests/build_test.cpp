#include "onestore/page/build.hpp"

#include <gtest/gtest.h>

#include "onestore/page/tests/helpers.hpp"

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "onestore/page/math/math.hpp"
#include "onestore/page/tests/page_space.hpp"

namespace onestore {
namespace {
namespace build_test {

using namespace onestore::testing;

constexpr std::uint32_t kTitleText = 0x08001CB4;
constexpr std::uint32_t kTitleDate = 0x08001CB5;
constexpr std::uint32_t kTitleTime = 0x08001C87;

std::vector<std::uint8_t> dimension_record(std::string_view guid, std::int32_t minimum, std::int32_t maximum) {
  return ByteWriter().guid(guid_constant(guid)).u32(static_cast<std::uint32_t>(minimum)).u32(static_cast<std::uint32_t>(maximum)).zeros(8).data;
}

// One page of every kind of content, laid out by hand and committed through the writer.
struct RichPage {
  ExGuid manifest, metadata, page, title, title_outline, title_element, title_text, date_outline, date_element,
      date_text, time_element, time_text, outline, first, first_text, nested, nested_text, table_element, table, row,
      cell1, cell1_element, cell1_text, cell2, cell2_element, cell2_text, equation_element, equation, picture_element,
      picture, picture_file, image, image_file, attachment, attachment_file, ink, ink_data, stroke, ink_style, list,
      tag_definition, style, bold_style, italic_style;
  Guid identity = seeded_guid(77);
  Guid recording = seeded_guid(78);
  std::vector<std::uint8_t> picture_bytes{0x89, 'P', 'N', 'G', 1};
  std::vector<std::uint8_t> image_bytes{0xFF, 0xD8, 2, 3};
  std::vector<std::uint8_t> attachment_bytes{'R', 'I', 'F', 'F', 9};
};

RichPage lay_out(PageSpace& s) {
  RichPage p;
  // Identities first, so that references may point forward.
  for (ExGuid* id : {&p.manifest, &p.metadata, &p.page, &p.title, &p.title_outline, &p.title_element, &p.title_text,
                     &p.date_outline, &p.date_element, &p.date_text, &p.time_element, &p.time_text, &p.outline,
                     &p.first, &p.first_text, &p.nested, &p.nested_text, &p.table_element, &p.table, &p.row, &p.cell1,
                     &p.cell1_element, &p.cell1_text, &p.cell2, &p.cell2_element, &p.cell2_text, &p.equation_element,
                     &p.equation, &p.picture_element, &p.picture, &p.image, &p.attachment, &p.ink, &p.ink_data,
                     &p.stroke, &p.ink_style, &p.list, &p.tag_definition, &p.style, &p.bold_style, &p.italic_style}) {
    *id = s.reserve();
  }
  p.picture_file = s.file(p.picture_bytes, ".png");
  p.image_file = s.file(p.image_bytes, ".jpg");
  p.attachment_file = s.file(p.attachment_bytes, ".avi");

  s.add_as(p.manifest, kManifestJcid, {PropertySpec::objects(kContentsPid, {p.page})});
  s.add_as(p.metadata, kMetadataJcid,
           {text_property(kTitlePid, "Rich page"), PropertySpec::blob(kEntityGuidPid, {p.identity.bytes.begin(), p.identity.bytes.end()}),
            PropertySpec::u64(kSectionCreatedPid, 0x01D9000000000000ull)});
  s.add_as(p.page, kPageJcid,
           {PropertySpec::objects(kChildrenPid, {p.outline, p.image, p.attachment, p.ink}),
            PropertySpec::objects(kStructurePid, {p.title}), float_property(kMarginOriginXPid, 1.0f),
            float_property(kMarginOriginYPid, 0.5f), PropertySpec::u32(0x14001D2A, 0x00112233),
            PropertySpec::u32(0x14001CD3, 1), float_property(0x14001CD4, 18.0f), PropertySpec::u32(0x14001CD5, 0x00332211),
            PropertySpec::u32(0x14001CD8, 0x000000FF)});

  // The title: its text, and the date outline holding the date and the time.
  s.add_as(p.title, kTitleJcid, {PropertySpec::objects(kChildrenPid, {p.title_outline, p.date_outline})});
  s.add_as(p.title_outline, kOutlineJcid, {PropertySpec::objects(kChildrenPid, {p.title_element})});
  s.add_as(p.title_element, kParagraphJcid,
           {PropertySpec::objects(kContentsPid, {p.title_text}), PropertySpec::boolean(kTitleText, true)});
  s.add_as(p.title_text, kRichTextJcid, {text_property(kTextUnicodePid, "Rich page")});
  s.add_as(p.date_outline, kOutlineJcid,
           {PropertySpec::objects(kChildrenPid, {p.date_element, p.time_element}), PropertySpec::boolean(kTitleDate, true)});
  s.add_as(p.date_element, kParagraphJcid, {PropertySpec::objects(kContentsPid, {p.date_text})});
  s.add_as(p.date_text, kRichTextJcid, {text_property(kTextUnicodePid, "Tuesday"), PropertySpec::boolean(kTitleDate, true)});
  s.add_as(p.time_element, kParagraphJcid, {PropertySpec::objects(kContentsPid, {p.time_text})});
  s.add_as(p.time_text, kRichTextJcid, {text_property(kTextUnicodePid, "10:00"), PropertySpec::boolean(kTitleTime, true)});

  // The outline: a styled, listed, tagged paragraph with two formatted runs and a nested paragraph; a
  // table; an equation; a picture.
  s.add_as(p.outline, kOutlineJcid,
           {PropertySpec::objects(kChildrenPid, {p.first, p.table_element, p.equation_element, p.picture_element}),
            float_property(kLayoutXPid, 2.0f), float_property(kLayoutYPid, 3.0f), float_property(0x14001CEC, 1.5f),
            PropertySpec::blob(kIndentsPid, ByteWriter().u8(1).zeros(3).bytes(float_bytes({0.5f})).data)});
  s.add_as(p.first, kParagraphJcid,
           {PropertySpec::objects(kChildrenPid, {p.nested}), PropertySpec::objects(kContentsPid, {p.first_text}),
            PropertySpec::u8(kLevelPid, 1), PropertySpec::objects(kListsPid, {p.list}), PropertySpec::object(kParagraphStylePid, p.style),
            PropertySpec::array(kNoteTagsPid, {PropertySetSpec{{PropertySpec::object(kNoteTagDefinitionPid, p.tag_definition),
                                                                PropertySpec::u16(kNoteTagStatusPid, 1)}}})});
  s.add_as(p.first_text, kRichTextJcid,
           {text_property(kTextUnicodePid, "Hello world"), PropertySpec::blob(kTextRunIndexPid, ByteWriter().u32(6).data),
            PropertySpec::objects(kTextRunFormattingPid, {p.bold_style, p.italic_style})});
  s.add_as(p.nested, kParagraphJcid, {PropertySpec::objects(kContentsPid, {p.nested_text}), PropertySpec::u8(kLevelPid, 1)});
  s.add_as(p.nested_text, kRichTextJcid, {text_property(kTextUnicodePid, "nested")});
  s.add_as(p.style, kStyleJcid, {text_property(kStyleIdPid, "h1"), PropertySpec::u16(kFontSizePid, 28)});
  s.add_as(p.bold_style, kStyleJcid, {PropertySpec::boolean(kBoldPid, true)});
  s.add_as(p.italic_style, kStyleJcid, {PropertySpec::boolean(kItalicPid, true)});
  s.add_as(p.list, kListJcid, {PropertySpec::blob(kListFormatPid, ByteWriter().u16(2).utf16("1.").data)});
  s.add_as(p.tag_definition, kTagDefinitionJcid,
           {text_property(kNoteTagLabelPid, "Important"), PropertySpec::u16(kNoteTagActionTypePid, 3)});

  s.add_as(p.table_element, kParagraphJcid, {PropertySpec::objects(kContentsPid, {p.table})});
  s.add_as(p.table, kTableJcid,
           {PropertySpec::objects(kChildrenPid, {p.row}), PropertySpec::u32(kRowCountPid, 1), PropertySpec::u32(kColumnCountPid, 2),
            PropertySpec::blob(kColumnWidthsPid, ByteWriter().u8(2).bytes(float_bytes({1.5f, 2.0f})).data),
            PropertySpec::boolean(kBordersVisiblePid, true)});
  s.add_as(p.row, kRowJcid, {PropertySpec::objects(kChildrenPid, {p.cell1, p.cell2})});
  s.add_as(p.cell1, kCellJcid, {PropertySpec::objects(kChildrenPid, {p.cell1_element}), PropertySpec::u32(kCellShadingPid, 0xABCDEF)});
  s.add_as(p.cell1_element, kParagraphJcid, {PropertySpec::objects(kContentsPid, {p.cell1_text})});
  s.add_as(p.cell1_text, kRichTextJcid, {text_property(kTextUnicodePid, "cell one")});
  s.add_as(p.cell2, kCellJcid, {PropertySpec::objects(kChildrenPid, {p.cell2_element})});
  s.add_as(p.cell2_element, kParagraphJcid, {PropertySpec::objects(kContentsPid, {p.cell2_text})});
  s.add_as(p.cell2_text, kRichTextJcid, {text_property(kTextUnicodePid, "cell two")});

  // a over b: the marker's run carries the fraction, the rest its arguments.
  s.add_as(p.equation_element, kParagraphJcid, {PropertySpec::objects(kContentsPid, {p.equation})});
  s.add_as(p.equation, kRichTextJcid,
           {text_property(kTextUnicodePid, "\xEF\xB7\x90\xF0\x9D\x91\x8E\xEF\xB7\xAE\xF0\x9D\x91\x8F\xEF\xB7\xAF"),
            PropertySpec::blob(kTextRunIndexPid, ByteWriter().u32(1).data),
            PropertySpec::array(kTextRunDataPid,
                                {PropertySetSpec{{PropertySpec::u32(kMathKindPid, 16), PropertySpec::u32(kMathArgumentsPid, 2),
                                                  PropertySpec::u16(kMathSymbolPids[0], '/')}},
                                 PropertySetSpec{{PropertySpec::u32(kMathKindPid, 16)}}})});

  s.add_as(p.picture_element, kParagraphJcid, {PropertySpec::objects(kContentsPid, {p.picture})});
  s.add_as(p.picture, kImageJcid,
           {PropertySpec::object(kPictureContainerPid, p.picture_file), text_property(kImageAltPid, "a logo"),
            float_property(kPictureWidthPid, 2.0f), float_property(kPictureHeightPid, 1.0f)});

  // Page-level objects: a printout picture with recognized text, a recording, a drawing.
  s.add_as(p.image, kImageJcid,
           {PropertySpec::object(kPictureContainerPid, p.image_file), text_property(kImageFilenamePid, "scan.jpg"),
            PropertySpec::boolean(kImagePrintoutPid, true), PropertySpec::u32(0x14001DF9, 3),
            PropertySpec::object(0x200034C8, p.image_file), text_property(0x1C001C22, "Hello scan"),
            float_property(kPictureWidthPid, 4.0f)});
  s.add_as(p.attachment, kAttachmentJcid,
           {PropertySpec::object(kAttachmentContainerPid, p.attachment_file), text_property(kAttachmentFilenamePid, "memo.avi"),
            PropertySpec::blob(kRecordingIdPid, {p.recording.bytes.begin(), p.recording.bytes.end()}),
            float_property(kPictureWidthPid, 1.0f), float_property(kPictureHeightPid, 1.0f)});
  s.add_as(p.ink, kInkJcid, {PropertySpec::object(kInkDataPid, p.ink_data)});
  s.add_as(p.ink_data, kInkDataJcid, {PropertySpec::objects(kInkStrokesPid, {p.stroke})});
  // Two points: x deltas 1000 and 1000, y deltas 0 and 500 (HIMETRIC).
  s.add_as(p.stroke, kInkStrokeJcid,
           {PropertySpec::blob(kStrokePathPid, varints({8, 2000, 2000, 0, 1000})), PropertySpec::object(kStrokeStylePid, p.ink_style)});
  std::vector<std::uint8_t> dimensions = dimension_record("{598A6A8F-52C0-4BA0-93AF-AF357411A561}", 0, 100000);
  const auto y = dimension_record("{B53F9F75-04E0-4498-A7EE-C30DBB5A9011}", 0, 100000);
  dimensions.insert(dimensions.end(), y.begin(), y.end());
  s.add_as(p.ink_style, kInkStyleJcid,
           {PropertySpec::blob(kInkDimensionsPid, dimensions), float_property(kInkWidthPid, 2540.0f),
            PropertySpec::u32(kInkColorPid, 0x00FF00)});
  return p;
}

struct Fixture {
  SectionStore base;
  RichPage rich;
  std::unique_ptr<ReadSection> read;
};

Fixture make_fixture() {
  SectionSpec spec;
  for (const char* title : {"Placeholder", "Twin", "Twin", "Plain"}) {
    PageSpec page;
    page.title = title;
    OutlineSpec outline;
    ParagraphSpec paragraph;
    TextRunSpec run;
    run.text = "Some text";
    paragraph.runs = {run};
    outline.paragraphs = {paragraph};
    page.outlines.push_back(outline);
    spec.pages.push_back(page);
  }
  Fixture f;
  f.base = build_section(spec);
  auto driver = CommitDriver::open(f.base.image);
  EXPECT_TRUE(driver) << driver.error();
  PageSpace space(seeded_guid(4242));
  f.rich = lay_out(space);
  auto committed = space.commit(**driver, f.base.pages[0].space, {{1, f.rich.manifest}, {2, f.rich.metadata}});
  EXPECT_TRUE(committed) << committed.error();
  auto read = read_section((*driver)->image());
  EXPECT_TRUE(read) << read.error();
  f.read = std::move(*read);
  return f;
}

const Fixture& fixture() {
  static const Fixture f = make_fixture();
  return f;
}

Result<Page> rich_page_by_identity() {
  const Fixture& f = fixture();
  const ExGuid& space = f.base.pages[0].space;
  auto revision = active_root_object(f.read->document, space);
  if (!revision) return std::unexpected(revision.error());
  auto stored = load_active_default_revision(f.read->revisions, space);
  if (!stored) return std::unexpected(stored.error());
  return page_model(**revision, f.rich.page, &stored->objects);
}

Format with_size(Format f, float size) {
  f.font_size = size;
  return f;
}

TEST(PageModelOfAWriterMadeSection, HoldsEveryKindOfContent) {
  const Fixture& f = fixture();
  const RichPage& p = f.rich;
  auto page = rich_page_by_identity();
  ASSERT_TRUE(page) << page.error();

  EXPECT_EQ(page->title, "Rich page");
  EXPECT_EQ(page->identity, p.identity);
  EXPECT_EQ(page->created, 0x01D9000000000000ull);
  EXPECT_EQ(page->margin_origin, (Point{36.0f, 18.0f}));
  EXPECT_EQ(page->color, 0x00112233u);
  EXPECT_EQ(page->rule_lines, (RuleLines{18.0f, 0x112233, vertical_rule::Margin{0xFF0000}}));

  // Page objects: the element children, then the structure children (the title).
  ASSERT_EQ(page->objects.size(), 5u);
  std::vector<ExGuid> order;
  for (const PageObject& o : page->objects) order.push_back(page_object_id(o));
  EXPECT_EQ(order, (std::vector<ExGuid>{p.outline, p.image, p.attachment, p.ink, p.title}));

  const auto& outline = std::get<Outline>(page->objects[0]);
  EXPECT_EQ(outline.min_width, 54.0f);
  EXPECT_EQ(outline.indents, std::vector<float>{18.0f});
  EXPECT_EQ(outline.layout.x, 72.0f);
  EXPECT_FALSE(outline.title);
  ASSERT_EQ(outline.paragraphs.size(), 5u);

  // The first paragraph: its style's format beneath its own, two runs, its list and tag definitions.
  const PageParagraph& first = outline.paragraphs[0];
  EXPECT_EQ(first.id, p.first);
  EXPECT_EQ(first.level, 1u) << "the outline stores no child level: its paragraphs lie one level down";
  EXPECT_FALSE(first.parent);
  EXPECT_EQ(first.style, p.style);
  EXPECT_EQ(first.format, with_size(Format{}, 14.0f));
  EXPECT_EQ(first.lists, std::vector<ExGuid>{p.list});
  ASSERT_EQ(first.tags.size(), 1u);
  EXPECT_EQ(first.tags[0].definition, p.tag_definition);
  EXPECT_EQ(first.tags[0].extra_set, 0u) << "where the tag's property set lies is the store's, not the model's";
  const auto& first_text = std::get<TextObject>(first.content);
  EXPECT_EQ(first_text.id, p.first_text);
  Format bold = with_size(Format{}, 14.0f), italic = bold;
  bold.bold = true;
  italic.italic = true;
  EXPECT_EQ(first_text.text, (Paragraph{"Hello world", {Span{6, bold}, Span{11, italic}}}));
  EXPECT_FALSE(first_text.date_field);

  // Nested under it, one level deeper, inheriting its format.
  const PageParagraph& nested = outline.paragraphs[1];
  EXPECT_EQ(nested.id, p.nested);
  EXPECT_EQ(nested.parent, p.first);
  EXPECT_EQ(nested.level, 2u);
  EXPECT_EQ(std::get<TextObject>(nested.content).text, rich_text_with_format("nested", with_size(Format{}, 14.0f)));

  const auto& table = std::get<Table>(outline.paragraphs[2].content);
  EXPECT_EQ(table.id, p.table);
  EXPECT_EQ(table.columns, (std::vector<TableColumn>{{54.0f, false}, {72.0f, false}}));
  EXPECT_EQ(table.borders, true);
  ASSERT_EQ(table.rows.size(), 1u);
  ASSERT_EQ(table.rows[0].cells.size(), 2u);
  EXPECT_EQ(table.rows[0].cells[0].id, p.cell1);
  EXPECT_EQ(table.rows[0].cells[0].shading, 0xABCDEFu);
  ASSERT_EQ(table.rows[0].cells[1].paragraphs.size(), 1u);
  EXPECT_EQ(std::get<TextObject>(table.rows[0].cells[1].paragraphs[0].content).text.text, "cell two");

  auto equation = equation_objects(std::get<TextObject>(outline.paragraphs[3].content).text);
  ASSERT_TRUE(equation) << equation.error();
  EXPECT_EQ(*equation, (std::vector<MathNode>{MathNode{math_node::Object{
                           16, {{MathNode{math_node::Letter{'a'}}}, {MathNode{math_node::Letter{'b'}}}}, std::nullopt, {U'/'}}}}));

  const auto& picture = std::get<Image>(outline.paragraphs[4].content);
  EXPECT_EQ(picture.id, p.picture);
  ASSERT_TRUE(picture.bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(picture.bytes->view().begin(), picture.bytes->view().end()), p.picture_bytes);
  EXPECT_EQ(picture.alt, "a logo");
  EXPECT_EQ(picture.size, (Point{72.0f, 36.0f}));
  EXPECT_FALSE(picture.printout);

  const auto& image = std::get<Image>(page->objects[1]);
  EXPECT_FALSE(image.size);  // the height is not stored
  ASSERT_TRUE(image.display && image.bytes);
  EXPECT_EQ(*image.display, *image.bytes);
  ASSERT_TRUE(image.printout);
  EXPECT_EQ(image.printout->page, 3u);
  EXPECT_EQ(image.printout->stored, (std::vector<StoredProperty>{{kImageFilenamePid, utf16z("scan.jpg")}}));
  ASSERT_TRUE(image.text);
  EXPECT_EQ(image.text->text, "Hello scan");

  const auto& attachment = std::get<Attachment>(page->objects[2]);
  EXPECT_EQ(attachment.filename, "memo.avi");
  EXPECT_EQ(attachment.recording, (Recording{p.recording, 2, std::nullopt}));
  EXPECT_EQ(attachment.size, (Point{36.0f, 36.0f}));
  ASSERT_TRUE(attachment.bytes);
  EXPECT_EQ(attachment.bytes->size(), p.attachment_bytes.size());

  const auto& ink = std::get<Ink>(page->objects[3]);
  ASSERT_EQ(ink.strokes.size(), 1u);
  EXPECT_EQ(ink.strokes[0].id, p.stroke);
  EXPECT_FLOAT_EQ(ink.strokes[0].points[0].first, 28.346457f);
  EXPECT_FLOAT_EQ(ink.strokes[0].points[1].first, 56.692913f);
  EXPECT_FLOAT_EQ(ink.strokes[0].points[1].second, 500.0f * 72.0f / 2540.0f);
  EXPECT_EQ(ink.strokes[0].width, 72.0f);
  EXPECT_EQ(ink.strokes[0].color, 0x00FF00u);
  EXPECT_TRUE(ink.strokes[0].pressure.empty());

  const auto& title = std::get<Title>(page->objects[4]);
  EXPECT_EQ(title.date, p.date_outline);
  ASSERT_EQ(title.outlines.size(), 2u);
  EXPECT_TRUE(title.outlines[0].title);
  EXPECT_EQ(std::get<TextObject>(title.outlines[1].paragraphs[0].content).date_field, DateField::Date);
  EXPECT_EQ(std::get<TextObject>(title.outlines[1].paragraphs[1].content).date_field, DateField::Time);
  EXPECT_EQ(page_date_texts(*page), (std::pair<std::string, std::string>{"Tuesday", "10:00"}));

  // Definitions: the list, the tag definition and the style, each copied with its own format.
  ASSERT_EQ(page->definitions.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<kind::List>(page->definitions.at(p.list).kind));
  EXPECT_TRUE(std::holds_alternative<kind::TagDefinition>(page->definitions.at(p.tag_definition).kind));
  EXPECT_EQ(page->definitions.at(p.style).format, with_size(Format{}, 14.0f));
  EXPECT_EQ(page_identity(**active_root_object(f.read->document, f.base.pages[0].space)), p.identity);
}

TEST(PageModelOfAWriterMadeSection, FoundBySpaceAndByTitle) {
  const Fixture& f = fixture();
  auto by_identity = rich_page_by_identity();
  ASSERT_TRUE(by_identity) << by_identity.error();
  auto by_space = page_model_of_space(f.read->document, f.base.pages[0].space, &f.read->revisions);
  ASSERT_TRUE(by_space) << by_space.error();
  EXPECT_EQ(*by_space, *by_identity);
  auto by_title = page_model_by_title(f.read->document, "Rich page", &f.read->revisions);
  ASSERT_TRUE(by_title) << by_title.error();
  EXPECT_EQ(*by_title, *by_identity);
  // Without the stored objects the date and time roles are unknown.
  auto without = page_model_by_title(f.read->document, "Rich page");
  ASSERT_TRUE(without);
  EXPECT_FALSE(std::get<TextObject>(std::get<Title>(without->objects[4]).outlines[1].paragraphs[0].content).date_field);

  auto plain = page_model_by_title(f.read->document, "Plain");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->title, "Plain");

  struct Refused {
    const char* name;
    std::function<Result<Page>()> build;
    const char* message;
  };
  const std::vector<Refused> refused{
      {"two pages share the title", [&] { return page_model_by_title(f.read->document, "Twin"); },
       "More than one active page has the requested title"},
      {"no page has the title", [&] { return page_model_by_title(f.read->document, "Nobody"); },
       "No active page has the requested title"},
      {"the empty title", [&] { return page_model_by_title(f.read->document, ""); }, "No active page has the requested title"},
      {"the section's own space", [&] { return page_model_of_space(f.read->document, f.base.space); },
       "Choose an object space containing one active page"},
      {"not a page object", [&] {
         return page_model(**active_root_object(f.read->document, f.base.pages[0].space), f.rich.outline);
       }, "Canvas root is not a page"},
      {"not in the revision", [&] {
         return page_model(**active_root_object(f.read->document, f.base.pages[0].space), test_ex_guid(0x33));
       }, "Missing canvas page"},
  };
  for (const Refused& r : refused) {
    auto built = r.build();
    ASSERT_FALSE(built) << r.name;
    EXPECT_EQ(built.error(), (Error{0, r.message})) << r.name;
  }
}

// --- Faults, on revisions made by hand ---

struct HandMade {
  DecodedRevision revision;
  std::uint32_t next = 1;

  ExGuid add(Kind kind, std::function<void(DocumentObject&)> fill = {}) {
    const ExGuid id{test_guid(0x60), next++};
    DocumentObject object;
    object.kind = std::move(kind);
    if (fill) fill(object);
    revision.objects.emplace(id, std::move(object));
    return id;
  }
  DocumentObject& at(const ExGuid& id) { return revision.objects.at(id); }
};

void set_extra(DocumentObject& object, std::vector<ExtraProperty> properties) { object.extra = {std::move(properties)}; }
ExtraProperty flag(std::uint32_t word) { return ExtraProperty{word, extra_value::Empty{}}; }
ExtraProperty bytes_of(std::uint32_t word, const std::vector<std::uint8_t>& bytes) {
  static std::vector<std::vector<std::uint8_t>> kept;  // the views outlive the revision
  kept.push_back(bytes);
  return ExtraProperty{word, extra_value::Bytes{kept.back()}};
}

// A page with one outline whose one paragraph holds `content`.
struct OnePage {
  HandMade h;
  ExGuid page, outline, element, content;
};

OnePage one_page(Kind content_kind) {
  OnePage p;
  p.content = p.h.add(std::move(content_kind));
  p.element = p.h.add(kind::Paragraph{}, [&](DocumentObject& o) { o.contents = {p.content}; });
  p.outline = p.h.add(kind::Outline{}, [&](DocumentObject& o) { o.children = {p.element}; });
  p.page = p.h.add(kind::Page{}, [&](DocumentObject& o) { o.children = {p.outline}; });
  return p;
}

OnePage text_page() { return one_page(kind::RichText{"text", {TextRun{0, 4, std::nullopt, std::nullopt}}, std::nullopt, false}); }

// A table of one cell in each cell of which the next table sits, `depth` tables in all.
OnePage nested_tables(int depth) {
  OnePage p = text_page();
  ExGuid inner = p.element;
  for (int d = 0; d < depth; ++d) {
    HandMade& h = p.h;
    const ExGuid cell = h.add(kind::Cell{}, [&](DocumentObject& o) { o.children = {inner}; });
    const ExGuid row = h.add(kind::Row{}, [&](DocumentObject& o) { o.children = {cell}; });
    const ExGuid table = h.add(kind::Table{1, 1, {72.0f}, {}, std::nullopt}, [&](DocumentObject& o) { o.children = {row}; });
    inner = h.add(kind::Paragraph{}, [&](DocumentObject& o) { o.contents = {table}; });
  }
  p.h.at(p.outline).children = {inner};
  return p;
}

TEST(PageModelFaults, RefusedWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<OnePage()> make;
    const char* message;
  };
  const std::vector<Case> cases{
      {"a creation date of four bytes",
       [] {
         OnePage p = text_page();
         const ExGuid metadata = p.h.add(kind::Metadata{}, [](DocumentObject& o) {
           set_extra(o, {bytes_of(0x18001C65, {1, 2, 3, 4})});
         });
         p.h.revision.roots[2] = metadata;
         return p;
       },
       "The page creation date is damaged"},
      {"an outline listed twice",
       [] {
         OnePage p = text_page();
         const ExGuid title = p.h.add(kind::Title{}, [&](DocumentObject& o) { o.children = {p.outline}; });
         p.h.at(p.page).structure = {title};
         return p;
       },
       "Repeated canvas page object"},
      {"two date outlines",
       [] {
         OnePage p = text_page();
         const ExGuid text2 = p.h.add(kind::RichText{});
         const ExGuid element2 = p.h.add(kind::Paragraph{}, [&](DocumentObject& o) { o.contents = {text2}; });
         const ExGuid second = p.h.add(kind::Outline{}, [&](DocumentObject& o) {
           o.children = {element2};
           set_extra(o, {flag(0x88001CB5)});
         });
         set_extra(p.h.at(p.outline), {flag(0x88001CB5)});
         const ExGuid title = p.h.add(kind::Title{}, [&](DocumentObject& o) { o.children = {p.outline, second}; });
         p.h.at(p.page).children = {};
         p.h.at(p.page).structure = {title};
         return p;
       },
       "The page has more than one date field"},
      {"a minimum width of zero",
       [] {
         OnePage p = text_page();
         set_extra(p.h.at(p.outline), {bytes_of(0x14001CEC, float_bytes({0.0f}))});
         return p;
       },
       "Invalid canvas minimum outline width"},
      {"a paragraph of two contents",
       [] {
         OnePage p = text_page();
         p.h.at(p.element).contents.push_back(p.h.add(kind::RichText{}));
         return p;
       },
       "A paragraph must contain one content object"},
      {"a column narrower than 36 points",
       [] { return one_page(kind::Table{1, 3, {72.0f, 35.9f, 72.0f}, {}, std::nullopt}); }, "Table dimensions are inconsistent"},
      {"a lock list of two for three columns",
       [] { return one_page(kind::Table{1, 3, {72.0f, 72.0f, 72.0f}, {true, false}, std::nullopt}); },
       "Table dimensions are inconsistent"},
      {"65 tables deep", [] { return nested_tables(65); }, "Tables are nested too deeply"},
      {"a text that is both date and time",
       [] {
         OnePage p = text_page();
         set_extra(p.h.at(p.content), {flag(0x88001CB5), flag(0x88001C87)});
         return p;
       },
       "The page date field has conflicting roles"},
      {"a list naming a tag definition",
       [] {
         OnePage p = text_page();
         const ExGuid definition = p.h.add(kind::TagDefinition{});
         p.h.at(p.element).kind = kind::Paragraph{{definition}, std::nullopt, std::nullopt};
         return p;
       },
       "Canvas list or tag definition has the wrong type"},
      {"a style that is not a style",
       [] {
         OnePage p = text_page();
         p.h.at(p.element).kind = kind::Paragraph{{}, p.outline, std::nullopt};
         return p;
       },
       "Canvas paragraph style has the wrong type"},
      {"nested ink leading back to its drawing",
       [] {
         OnePage p = one_page(kind::Ink{});
         const ExGuid inner = p.h.add(kind::Ink{}, [&](DocumentObject& o) { o.children = {p.content}; });
         p.h.at(p.content).children = {inner};
         return p;
       },
       "Nested ink leads back to its own drawing"},
  };
  for (const Case& c : cases) {
    OnePage p = c.make();
    auto page = page_model(p.h.revision, p.page);
    ASSERT_FALSE(page) << c.name;
    EXPECT_EQ(page.error(), (Error{0, c.message})) << c.name;
  }
}

TEST(PageModelFaults, WhatIsLeftAbsentOrDefaulted) {
  // A metadata root of another kind: the alternate title as a reader sees it (a placeholder that opens no
  // link instruction goes too), no identity or date.
  OnePage p = text_page();
  kind::Page page_kind;
  page_kind.alternate_title = "A\xEF\xB7\x9F" "B";
  p.h.at(p.page).kind = page_kind;
  p.h.revision.roots[2] = p.h.add(kind::Title{});
  set_extra(p.h.at(p.page), {bytes_of(0x14001CD3, {1, 0, 0, 0}), bytes_of(0x14001CD4, float_bytes({0.0f})),
                             bytes_of(0x14001CD5, {1, 2, 3, 0}), bytes_of(0x14001CD8, {1, 2, 3, 0})});
  auto page = page_model(p.h.revision, p.page);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->title, "AB");
  EXPECT_FALSE(page->identity);
  EXPECT_FALSE(page->created);
  EXPECT_FALSE(page->rule_lines);  // spacing must be positive

  // 64 tables deep still builds.
  OnePage deep = nested_tables(64);
  EXPECT_TRUE(page_model(deep.h.revision, deep.page));

  // A rich text without runs: one empty span in the object's own format over its paragraph's.
  OnePage empty = one_page(kind::RichText{});
  empty.h.at(empty.content).format.bold = true;
  empty.h.at(empty.element).format.italic = true;
  auto built = page_model(empty.h.revision, empty.page);
  ASSERT_TRUE(built);
  Format both;
  both.bold = true;
  both.italic = true;
  EXPECT_EQ(std::get<TextObject>(std::get<Outline>(built->objects[0]).paragraphs[0].content).text,
            rich_text_with_format("", both));

  // An outline group gives its children at its level, under the same parent, and leaves nothing itself
  // (here 1 + 1 + 2: neither the outline nor the paragraph stores a child level).
  OnePage grouped = text_page();
  const ExGuid inner_text = grouped.h.add(kind::RichText{});
  const ExGuid inner = grouped.h.add(kind::Paragraph{}, [&](DocumentObject& o) { o.contents = {inner_text}; });
  const ExGuid group = grouped.h.add(kind::OutlineGroup{}, [&](DocumentObject& o) {
    o.children = {inner};
    o.level = 2;
  });
  grouped.h.at(grouped.element).children = {group};
  auto with_group = page_model(grouped.h.revision, grouped.page);
  ASSERT_TRUE(with_group) << with_group.error();
  const auto& paragraphs = std::get<Outline>(with_group->objects[0]).paragraphs;
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_EQ(paragraphs[1].id, inner);
  EXPECT_EQ(paragraphs[1].parent, grouped.element);
  EXPECT_EQ(paragraphs[1].level, 4u);

  // A style named by the element and another by its text: the text's is the paragraph's style and enters
  // the definitions; the element's made the format.
  OnePage styled = text_page();
  const ExGuid s1 = styled.h.add(kind::Style{}, [](DocumentObject& o) { o.format.underline = true; });
  const ExGuid s2 = styled.h.add(kind::Style{}, [](DocumentObject& o) { o.format.strike = true; });
  styled.h.at(styled.element).kind = kind::Paragraph{{}, s1, std::nullopt};
  std::get<kind::RichText>(styled.h.at(styled.content).kind).paragraph_style = s2;
  auto with_styles = page_model(styled.h.revision, styled.page);
  ASSERT_TRUE(with_styles) << with_styles.error();
  const PageParagraph& paragraph = std::get<Outline>(with_styles->objects[0]).paragraphs[0];
  EXPECT_EQ(paragraph.style, s2);
  EXPECT_EQ(paragraph.format.underline, true);
  EXPECT_TRUE(with_styles->definitions.contains(s2));
  EXPECT_FALSE(with_styles->definitions.contains(s1));

  // A recording without a stored type takes it from the file name, else 1.
  for (const auto& [name, kind] : std::vector<std::pair<std::string, std::uint32_t>>{{"memo.avi", 2}, {"memo.txt", 1}}) {
    kind::Attachment stored;
    stored.filename = name;
    stored.recording_id = seeded_guid(5);
    OnePage recorded = one_page(stored);
    auto model = page_model(recorded.h.revision, recorded.page);
    ASSERT_TRUE(model);
    EXPECT_EQ(std::get<Attachment>(std::get<Outline>(model->objects[0]).paragraphs[0].content).recording->kind, kind) << name;
  }
}

// A stored level is how much deeper an object's children lie than the object itself: a paragraph stands
// at its container's level, outline groups between adding theirs.
TEST(PageModelLevels, ChildLevelsPlaceTheChildren) {
  // The outline at child level 1 holds P (child level 1) at level 1; P holds A, G1 (child level 1,
  // holding B), G2 (child level 2, holding C) and D.
  OnePage p = text_page();
  const auto paragraph = [&](std::optional<std::uint32_t> level) {
    const ExGuid text = p.h.add(kind::RichText{});
    return p.h.add(kind::Paragraph{}, [&](DocumentObject& o) {
      o.contents = {text};
      o.level = level;
    });
  };
  const auto group = [&](std::uint32_t level, ExGuid member) {
    return p.h.add(kind::OutlineGroup{}, [&](DocumentObject& o) {
      o.children = {member};
      o.level = level;
    });
  };
  const ExGuid a = paragraph(1), b = paragraph(1), c = paragraph(std::nullopt), d = paragraph(1);
  const ExGuid g1 = group(1, b), g2 = group(2, c);
  p.h.at(p.outline).level = 1;
  p.h.at(p.element).level = 1;
  p.h.at(p.element).children = {a, g1, g2, d};
  auto model = page_model(p.h.revision, p.page);
  ASSERT_TRUE(model) << model.error();
  const auto& paragraphs = std::get<Outline>(model->objects[0]).paragraphs;
  ASSERT_EQ(paragraphs.size(), 5u);
  const std::vector<std::pair<ExGuid, std::uint32_t>> wanted{{p.element, 1}, {a, 2}, {b, 3}, {c, 4}, {d, 2}};
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ(paragraphs[i].id, wanted[i].first) << i;
    EXPECT_EQ(paragraphs[i].level, wanted[i].second) << i;
    EXPECT_EQ(paragraphs[i].parent, i == 0 ? std::nullopt : std::optional{p.element}) << i;
  }

  // A leaf's own child level moves nothing.
  OnePage leaf = text_page();
  leaf.h.at(leaf.outline).level = 1;
  leaf.h.at(leaf.element).level = 5;
  auto alone = page_model(leaf.h.revision, leaf.page);
  ASSERT_TRUE(alone) << alone.error();
  EXPECT_EQ(std::get<Outline>(alone->objects[0]).paragraphs[0].level, 1u);

  // A cell's child level places its paragraphs as an outline's does.
  OnePage celled = nested_tables(1);
  const ExGuid inner_text = celled.h.add(kind::RichText{});
  const ExGuid inner = celled.h.add(kind::Paragraph{}, [&](DocumentObject& o) { o.contents = {inner_text}; });
  celled.h.at(celled.element).level = 1;
  celled.h.at(celled.element).children = {inner};
  for (auto& [id, object] : celled.h.revision.objects) {
    if (kind_of<kind::Cell>(object)) object.level = 1;
  }
  auto in_cell = page_model(celled.h.revision, celled.page);
  ASSERT_TRUE(in_cell) << in_cell.error();
  const auto& holder = std::get<Outline>(in_cell->objects[0]).paragraphs[0];
  const auto& cell_paragraphs = std::get<Table>(holder.content).rows[0].cells[0].paragraphs;
  ASSERT_EQ(cell_paragraphs.size(), 2u);
  EXPECT_EQ(cell_paragraphs[0].level, 1u);
  EXPECT_EQ(cell_paragraphs[1].level, 2u);
}

// Child levels and positions are optional in the file: where none is stored, a holder's children lie one
// level below it, and a page-level outline stands at the page's margin origin, coordinate by coordinate.
// A title's outlines are placed by their title and get nothing.
TEST(PageModelLevels, WhatIsNotStoredTakesItsMeaning) {
  OnePage p = text_page();
  const auto paragraph = [&] {
    const ExGuid text = p.h.add(kind::RichText{});
    return p.h.add(kind::Paragraph{}, [&](DocumentObject& o) { o.contents = {text}; });
  };
  const ExGuid nested = paragraph(), deeper = paragraph(), titled = paragraph();
  p.h.at(p.element).children = {nested};
  p.h.at(nested).children = {deeper};
  p.h.at(p.outline).layout.y = 90.0f;
  const ExGuid title_outline = p.h.add(kind::Outline{}, [&](DocumentObject& o) { o.children = {titled}; });
  const ExGuid title = p.h.add(kind::Title{}, [&](DocumentObject& o) { o.children = {title_outline}; });
  p.h.at(p.page).structure = {title};
  kind::Page page_kind;
  page_kind.margin_origin_x = 50.0f;
  p.h.at(p.page).kind = page_kind;

  auto model = page_model(p.h.revision, p.page);
  ASSERT_TRUE(model) << model.error();
  ASSERT_EQ(model->objects.size(), 2u);
  const auto& outline = std::get<Outline>(model->objects[0]);
  std::vector<std::uint32_t> levels;
  for (const PageParagraph& each : outline.paragraphs) levels.push_back(each.level);
  EXPECT_EQ(levels, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(outline.layout.x, 50.0f) << "the page's own margin origin";
  EXPECT_EQ(outline.layout.y, 90.0f);
  const auto& title_outlines = std::get<Title>(model->objects[1]).outlines;
  ASSERT_EQ(title_outlines.size(), 1u);
  EXPECT_EQ(title_outlines[0].paragraphs.at(0).level, 1u);
  EXPECT_EQ(title_outlines[0].layout, Layout{});
}

TEST(RecordingKind, ByExtension) {
  const std::vector<std::pair<const char*, std::optional<std::uint32_t>>> cases{
      {"Talk.WAV", 1}, {"clip.Avi", 2}, {"notes.wav.txt", std::nullopt}, {".mp3", 1}, {"mp3", std::nullopt},
      {"name.", std::nullopt}, {"a.mpeg", std::nullopt}, {"x.wmv", 2}, {"y.wma", 1}};
  for (const auto& [name, kind] : cases) EXPECT_EQ(recording_kind(name), kind) << name;
}

}  // namespace build_test
}  // namespace
}  // namespace onestore
