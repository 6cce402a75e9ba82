// Whole documents: sections built by the section fixture as a notebook lays them out (page series, page
// spaces with manifests, titles, outlines of styled paragraphs, tables, pictures and attachments with their
// file data, ink, note tags, authors, edited pages), decoded with decode_document and read back through
// section_pages and decode_rich_text.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace onestore {
namespace {
namespace document_test {

namespace tb = onestore::testing;

// A decoded store with everything it views kept alive beside it.
struct Decoded {
  std::vector<std::uint8_t> image;
  RevisionStore store;
  Revisions revisions;
  Document document;
};

std::unique_ptr<Decoded> decode(std::vector<std::uint8_t> image) {
  auto out = std::make_unique<Decoded>();
  out->image = std::move(image);
  auto store = parse_store(out->image);
  if (!store) {
    ADD_FAILURE() << "parse_store: " << to_string(store.error());
    return nullptr;
  }
  out->store = std::move(*store);
  auto revisions = read_revisions(out->store);
  if (!revisions) {
    ADD_FAILURE() << "read_revisions: " << to_string(revisions.error());
    return nullptr;
  }
  out->revisions = std::move(*revisions);
  auto document = decode_document(out->revisions);
  if (!document) {
    ADD_FAILURE() << "decode_document: " << to_string(document.error());
    return nullptr;
  }
  out->document = std::move(*document);
  return out;
}

const DocumentRevision& active(const Document& document, const ExGuid& space) {
  auto revision = active_root_object(document, space);
  if (!revision) {
    ADD_FAILURE() << "no active revision for " << space << ": " << to_string(revision.error());
    static const DocumentRevision kEmpty;
    return kEmpty;
  }
  return **revision;
}

// The object's kind, which must be K.
template <typename K>
const K& as(const DocumentRevision& revision, const ExGuid& id) {
  static const K kNone{};
  auto found = revision.objects.find(id);
  if (found == revision.objects.end()) {
    ADD_FAILURE() << "object " << id << " was not decoded";
    return kNone;
  }
  const K* kind = std::get_if<K>(&found->second.kind);
  if (!kind) {
    ADD_FAILURE() << "object " << id << " is " << kind_name(found->second.kind);
    return kNone;
  }
  return *kind;
}

const DocumentObject& object(const DocumentRevision& revision, const ExGuid& id) {
  static const DocumentObject kNone{};
  auto found = revision.objects.find(id);
  if (found == revision.objects.end()) {
    ADD_FAILURE() << "object " << id << " was not decoded";
    return kNone;
  }
  return found->second;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
std::vector<std::uint8_t> bytes_of(ByteView view) { return {view.begin(), view.end()}; }

// --- A section of four pages in two series ---
//
//   series 1: "Weekly notes" (heading, styled paragraph with a link and two note tags, a nested bulleted
//             item by another author, a table), "Picture page" (a subpage: picture and attachment)
//   series 2: "Drawing" (ink and a task tag; edited once), "Empty subpage" (title only)

const tb::RunStyle kPlain{};
const tb::RunStyle kBold{.bold = true};
const tb::RunStyle kGeorgiaItalic{.italic = true, .font = "Georgia", .font_size = 24};

const std::vector<std::uint8_t> kPicture = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
const std::vector<std::uint8_t> kAttachment = bytes_of(std::string_view("minutes of the meeting\n"));
const std::vector<std::uint8_t> kStroke1 = {0x01, 0x02, 0x03, 0x04, 0x05};
const std::vector<std::uint8_t> kStroke2 = {0xF0, 0xE0, 0xD0};

tb::SectionSpec four_pages() {
  tb::SectionSpec spec;
  spec.seed = 7;
  spec.authors = {"Ada Lovelace", "Grace Hopper"};

  tb::PageSpec notes;
  notes.title = "Weekly notes";
  tb::OutlineSpec outline;
  outline.x = 1.0f;
  outline.y = 2.0f;
  outline.width = 12.0f;
  tb::ParagraphSpec heading;
  heading.style = "h1";
  heading.runs = {{"Agenda", kPlain, {}}};
  tb::ParagraphSpec styled;
  styled.runs = {{"Plain ", kPlain, {}},
                 {"bold", kBold, {}},
                 {" and ", kPlain, {}},
                 {"italic café 🙂", kGeorgiaItalic, {}},
                 {"the site", kPlain, "https://example.com/notes"}};
  styled.tags = {{"To Do", 0, 3, false, false}, {"Important", 1, 13, true, false}};
  tb::ParagraphSpec nested;
  nested.runs = {{"nested item", kPlain, {}}};
  nested.level = 2;
  nested.list = tb::ListKind::Bullet;
  nested.author = 1;
  tb::ParagraphSpec table;
  table.table = tb::TableSpec{{2.0f, 3.5f}, {{"Item", "Owner"}, {"Budget", "Ada"}, {"Travel", "Grace"}}, true, 0x00D9D9D9u};
  outline.paragraphs = {heading, styled, nested, table};
  notes.outlines = {outline};

  tb::PageSpec picture;
  picture.title = "Picture page";
  picture.level = 2;
  picture.author = 1;
  tb::ParagraphSpec caption;
  caption.runs = {{"See the picture", kPlain, {}}};
  tb::ParagraphSpec image;
  image.picture = tb::PictureSpec{"dot.png", ".png", kPicture, "A dot", 4.0f, 3.0f};
  image.attachment = tb::AttachmentSpec{"minutes.txt", ".txt", kAttachment, "C:\\minutes.txt"};
  picture.outlines = {tb::OutlineSpec{2.0f, 3.0f, 10.0f, {caption, image}}};

  tb::PageSpec drawing;
  drawing.title = "Drawing";
  drawing.edits = 1;
  tb::ParagraphSpec sketch;
  sketch.runs = {{"Sketch below", kPlain, {}}};
  tb::ParagraphSpec ink;
  ink.ink = tb::InkSpec{{kStroke1, kStroke2}, 0x00202080u, 0.5f, 0.25f, {-10, 0, 4000, 3000}};
  ink.tags = {{"Call back", 7, 21, false, true}};
  drawing.outlines = {tb::OutlineSpec{1.0f, 2.0f, 12.0f, {sketch, ink}}};

  tb::PageSpec empty;
  empty.title = "Empty subpage";
  empty.level = 2;

  spec.pages = {notes, picture, drawing, empty};
  return spec;
}

class DocumentWhole : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    spec_ = new tb::SectionSpec(four_pages());
    built_ = new tb::SectionStore(tb::build_section(*spec_));
    decoded_ = decode(built_->image).release();
  }
  static void TearDownTestSuite() {
    delete decoded_;
    delete built_;
    delete spec_;
  }
  void SetUp() override {
    if (!decoded_) GTEST_SKIP() << "the section did not decode";
  }

  static const Document& document() { return decoded_->document; }
  static const tb::PageIds& page(std::size_t i) { return built_->pages[i]; }
  static const DocumentRevision& page_revision(std::size_t i) { return active(document(), page(i).space); }
  static const tb::ElementIds& element(std::size_t p, std::size_t i) { return page(p).elements[0][i]; }

  static tb::SectionSpec* spec_;
  static tb::SectionStore* built_;
  static Decoded* decoded_;
};

tb::SectionSpec* DocumentWhole::spec_ = nullptr;
tb::SectionStore* DocumentWhole::built_ = nullptr;
Decoded* DocumentWhole::decoded_ = nullptr;

TEST_F(DocumentWhole, ReachesTheSectionAndEveryPageSpace) {
  EXPECT_EQ(document().root, built_->space);
  EXPECT_EQ(document().file_id, decoded_->store.header.guidFile);
  std::set<ExGuid> spaces = {built_->space};
  for (const auto& p : built_->pages) spaces.insert(p.space);
  std::set<ExGuid> decoded;
  for (const auto& [space, entry] : document().spaces) {
    decoded.insert(space);
    EXPECT_EQ(entry.contexts.size(), 1u) << space;
    EXPECT_EQ(entry.revisions.size(), 1u) << space;
  }
  EXPECT_EQ(decoded, spaces);
}

TEST_F(DocumentWhole, SectionPagesFollowTheSeriesInOrder) {
  auto pages = section_pages(document());
  ASSERT_TRUE(pages) << to_string(pages.error());
  std::vector<SectionPage> expected;
  for (const auto& p : built_->pages) expected.push_back(SectionPage{p.space, p.page});
  EXPECT_EQ(*pages, expected);

  const DocumentRevision& root = active(document(), built_->space);
  EXPECT_EQ(root.roots.at(1), built_->section);
  as<kind::Section>(root, built_->section);
  ASSERT_EQ(built_->series.size(), 2u);
  EXPECT_EQ(object(root, built_->section).children, built_->series);
  EXPECT_EQ(object(root, built_->series[0]).child_spaces, (std::vector<ExGuid>{page(0).space, page(1).space}));
  EXPECT_EQ(object(root, built_->series[1]).child_spaces, (std::vector<ExGuid>{page(2).space, page(3).space}));
  as<kind::PageSeries>(root, built_->series[1]);
  // The series' metadata copies: a page list can be shown from the section space alone.
  const auto& copy = as<kind::Metadata>(root, page(1).metadata_copy);
  EXPECT_EQ(copy.title, "Picture page");
  EXPECT_EQ(copy.level, 2u);
}

TEST_F(DocumentWhole, PageManifestMetadataAndTitle) {
  const DocumentRevision& revision = page_revision(0);
  const tb::PageIds& ids = page(0);
  EXPECT_EQ(revision.roots, (std::map<std::uint32_t, ExGuid>{{1, ids.manifest}, {2, ids.metadata}}));
  as<kind::Manifest>(revision, ids.manifest);
  EXPECT_EQ(object(revision, ids.manifest).contents, std::vector<ExGuid>{ids.page});
  const auto& metadata = as<kind::Metadata>(revision, ids.metadata);
  EXPECT_EQ(metadata.title, "Weekly notes");
  EXPECT_EQ(metadata.level, 1u);

  const auto& node = as<kind::Page>(revision, ids.page);
  EXPECT_EQ(node.alternate_title, "Weekly notes");
  EXPECT_EQ(node.width, 612.0f);
  EXPECT_EQ(node.height, 792.0f);
  EXPECT_EQ(node.margin_origin_x, 36.0f);
  const DocumentObject& page_object = object(revision, ids.page);
  EXPECT_EQ(page_object.structure, std::vector<ExGuid>{ids.title});
  EXPECT_EQ(page_object.children, ids.outlines);
  ASSERT_TRUE(page_object.author_original);
  EXPECT_EQ(as<kind::Author>(revision, *page_object.author_original).name, "Ada Lovelace");
  EXPECT_EQ(page_object.author_most_recent, page_object.author_original);

  as<kind::Title>(revision, ids.title);
  EXPECT_EQ(object(revision, ids.title).layout.x, 36.0f);
  EXPECT_EQ(as<kind::Outline>(revision, ids.title_outline).indents, (std::vector<float>{18.0f, 0.0f, 27.0f, 27.0f}));
  EXPECT_EQ(object(revision, ids.title_outline).children, std::vector<ExGuid>{ids.title_element});
  EXPECT_EQ(object(revision, ids.title_element).contents, std::vector<ExGuid>{ids.title_text});
  const auto& title = as<kind::RichText>(revision, ids.title_text);
  EXPECT_EQ(title.text, "Weekly notes");
  ASSERT_EQ(title.runs.size(), 1u);
  EXPECT_EQ(title.runs[0].end, 12u);
  ASSERT_TRUE(title.paragraph_style);
  EXPECT_EQ(as<kind::Style>(revision, *title.paragraph_style).name, "PageTitle");
  EXPECT_EQ(object(revision, *title.paragraph_style).format.font_size, 20.0f);
}

TEST_F(DocumentWhole, OutlineElementsNestByLevel) {
  const DocumentRevision& revision = page_revision(0);
  const tb::PageIds& ids = page(0);
  ASSERT_EQ(ids.outlines.size(), 1u);
  const DocumentObject& outline = object(revision, ids.outlines[0]);
  EXPECT_EQ(outline.layout.x, 36.0f);
  EXPECT_EQ(outline.layout.y, 72.0f);
  EXPECT_EQ(outline.layout.max_width, 432.0f);
  EXPECT_EQ(outline.children, (std::vector<ExGuid>{element(0, 0).element, element(0, 1).element, element(0, 3).element}));

  const DocumentObject& parent = object(revision, element(0, 1).element);
  EXPECT_EQ(parent.children, std::vector<ExGuid>{element(0, 2).element});
  EXPECT_EQ(parent.level, 1);
  EXPECT_EQ(parent.contents, std::vector<ExGuid>{*element(0, 1).text});

  EXPECT_EQ(outline.level, 1);  // the top elements lie one deeper than the outline

  const DocumentObject& nested = object(revision, element(0, 2).element);
  EXPECT_EQ(nested.level, 1);  // a leaf, as a new one is written
  ASSERT_TRUE(element(0, 2).list);
  EXPECT_EQ(as<kind::Paragraph>(revision, element(0, 2).element).lists, std::vector<ExGuid>{*element(0, 2).list});
  const auto& list = as<kind::List>(revision, *element(0, 2).list);
  EXPECT_EQ(list.format, "\u2022");
  EXPECT_EQ(list.font, "Symbol");
  ASSERT_TRUE(nested.author_original);
  EXPECT_EQ(as<kind::Author>(revision, *nested.author_original).name, "Grace Hopper");
}

TEST_F(DocumentWhole, RichTextRunsNameTheirStyles) {
  const DocumentRevision& revision = page_revision(0);
  const ExGuid text_id = *element(0, 1).text;
  const auto& text = as<kind::RichText>(revision, text_id);
  const std::string field = "\xEF\xB7\x9FHYPERLINK \"https://example.com/notes\"";
  EXPECT_EQ(text.text, "Plain bold and italic café 🙂" + field + "the site");
  // Boundaries in UTF-16 units: the emoji counts two.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  for (const TextRun& run : text.runs) spans.emplace_back(run.start, run.end);
  EXPECT_EQ(spans, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                       {0, 6}, {6, 10}, {10, 15}, {15, 29}, {29, 67}, {67, 75}}));
  for (const TextRun& run : text.runs) {
    ASSERT_TRUE(run.format);
    as<kind::Style>(revision, *run.format);
  }
  ASSERT_TRUE(text.paragraph_style);
  EXPECT_EQ(as<kind::Style>(revision, *text.paragraph_style).name, "p");
  // Runs of equal formatting share one style object.
  EXPECT_EQ(text.runs[0].format, text.runs[2].format);
  EXPECT_NE(text.runs[0].format, text.runs[1].format);
}

TEST_F(DocumentWhole, DecodeRichTextMergesRunStylesOverTheParagraphStyle) {
  auto runs = decode_rich_text(page_revision(0), *element(0, 1).text);
  ASSERT_TRUE(runs) << to_string(runs.error());
  ASSERT_EQ(runs->size(), 6u);
  std::vector<std::string_view> texts;
  for (const StyledRun& run : *runs) texts.push_back(run.text);
  EXPECT_EQ(texts, (std::vector<std::string_view>{"Plain ", "bold", " and ", "italic café 🙂",
                                                  "\xEF\xB7\x9FHYPERLINK \"https://example.com/notes\"", "the site"}));

  // The paragraph style "p" gives Calibri at 11 points; runs override what they set.
  const Format& plain = (*runs)[0].format;
  EXPECT_EQ(plain.font, "Calibri");
  EXPECT_EQ(plain.font_size, 11.0f);
  EXPECT_FALSE(plain.bold);
  const Format& bold = (*runs)[1].format;
  EXPECT_EQ(bold.bold, true);
  EXPECT_EQ(bold.font, "Calibri");
  const Format& georgia = (*runs)[3].format;
  EXPECT_EQ(georgia.italic, true);
  EXPECT_EQ(georgia.font, "Georgia");
  EXPECT_EQ(georgia.font_size, 12.0f);

  // The hidden field code names the target of the label that follows it.
  EXPECT_EQ((*runs)[4].format.hidden, true);
  EXPECT_FALSE((*runs)[4].link);
  EXPECT_EQ((*runs)[5].format.hyperlink_label, true);
  EXPECT_EQ((*runs)[5].link, "https://example.com/notes");
  EXPECT_FALSE((*runs)[0].link);
}

TEST_F(DocumentWhole, TableRowsAndCells) {
  const DocumentRevision& revision = page_revision(0);
  ASSERT_TRUE(element(0, 3).table);
  const tb::TableIds& ids = *element(0, 3).table;
  EXPECT_EQ(object(revision, element(0, 3).element).contents, std::vector<ExGuid>{ids.table});
  const auto& table = as<kind::Table>(revision, ids.table);
  EXPECT_EQ(table.rows, 3u);
  EXPECT_EQ(table.columns, 2u);
  EXPECT_EQ(table.widths, (std::vector<float>{72.0f, 126.0f}));
  EXPECT_EQ(table.locked, (std::vector<bool>{false, false}));
  EXPECT_EQ(table.borders, true);
  EXPECT_EQ(object(revision, ids.table).children, ids.rows);

  const std::vector<std::string> texts = {"Item", "Owner", "Budget", "Ada", "Travel", "Grace"};
  ASSERT_EQ(ids.cells.size(), texts.size());
  for (std::size_t r = 0; r < 3; ++r) {
    as<kind::Row>(revision, ids.rows[r]);
    EXPECT_EQ(object(revision, ids.rows[r]).children, (std::vector<ExGuid>{ids.cells[2 * r], ids.cells[2 * r + 1]}));
  }
  for (std::size_t c = 0; c < texts.size(); ++c) {
    const auto& cell = as<kind::Cell>(revision, ids.cells[c]);
    EXPECT_EQ(cell.shading, c < 2 ? std::optional<std::uint32_t>(0x00D9D9D9u) : std::nullopt) << c;
    EXPECT_EQ(cell.indents, std::vector<float>{0.0f});
    ASSERT_EQ(object(revision, ids.cells[c]).children.size(), 1u);
    const ExGuid cell_element = object(revision, ids.cells[c]).children[0];
    EXPECT_EQ(object(revision, cell_element).contents, std::vector<ExGuid>{ids.cell_texts[c]});
    EXPECT_EQ(as<kind::RichText>(revision, ids.cell_texts[c]).text, texts[c]);
  }
}

TEST_F(DocumentWhole, PictureAndAttachmentCarryTheirFileBytes) {
  const DocumentRevision& revision = page_revision(1);
  const tb::ElementIds& holder = element(1, 1);
  ASSERT_TRUE(holder.picture && holder.attachment);
  EXPECT_EQ(object(revision, holder.element).contents, (std::vector<ExGuid>{holder.picture->image, holder.attachment->attachment}));

  const auto& image = as<kind::Image>(revision, holder.picture->image);
  EXPECT_EQ(image.container, holder.picture->file);
  EXPECT_EQ(image.filename, "dot.png");
  EXPECT_EQ(image.alt, "A dot");
  EXPECT_EQ(image.picture_width, 144.0f);
  EXPECT_EQ(image.picture_height, 108.0f);
  const auto& picture = as<kind::File>(revision, holder.picture->file);
  EXPECT_EQ(picture.reference, FileDataReference{file_data_reference::Internal{holder.picture->payload}});
  EXPECT_EQ(picture.extension, ".png");
  ASSERT_TRUE(picture.payload);
  EXPECT_EQ(bytes_of(*picture.payload), kPicture);
  EXPECT_EQ(object(revision, holder.picture->file).jcid, 0x00080039u);

  const auto& attachment = as<kind::Attachment>(revision, holder.attachment->attachment);
  EXPECT_EQ(attachment.container, holder.attachment->file);
  EXPECT_EQ(attachment.filename, "minutes.txt");
  EXPECT_EQ(attachment.source_path, "C:\\minutes.txt");
  const auto& file = as<kind::File>(revision, holder.attachment->file);
  EXPECT_EQ(file.reference, FileDataReference{file_data_reference::Internal{holder.attachment->payload}});
  EXPECT_EQ(file.extension, ".txt");
  ASSERT_TRUE(file.payload);
  EXPECT_EQ(bytes_of(*file.payload), kAttachment);
}

TEST_F(DocumentWhole, InkDataStrokesAndStyle) {
  const DocumentRevision& revision = page_revision(2);
  ASSERT_TRUE(element(2, 1).ink);
  const tb::InkIds& ids = *element(2, 1).ink;
  const auto& ink = as<kind::Ink>(revision, ids.ink);
  EXPECT_EQ(ink.data, ids.data);
  EXPECT_EQ(ink.scale_x, 1.0f);
  const auto& data = as<kind::InkData>(revision, ids.data);
  EXPECT_EQ(data.strokes, ids.strokes);
  EXPECT_EQ(data.bounds, (std::array<std::int32_t, 4>{-10, 0, 4000, 3000}));
  ASSERT_EQ(ids.strokes.size(), 2u);
  const std::vector<std::uint8_t>* paths[] = {&kStroke1, &kStroke2};
  for (std::uint32_t i = 0; i < 2; ++i) {
    const auto& stroke = as<kind::InkStroke>(revision, ids.strokes[i]);
    EXPECT_EQ(stroke.path, *paths[i]);
    EXPECT_EQ(stroke.style, ids.style);
    EXPECT_EQ(stroke.index, i);
  }
  const auto& style = as<kind::InkStyle>(revision, ids.style);
  EXPECT_EQ(style.color, 0x00202080u);
  EXPECT_EQ(style.width, 0.5f);  // pen sizes are not scaled
  EXPECT_EQ(style.height, 0.25f);
  EXPECT_EQ(style.antialiased, true);
  EXPECT_EQ(style.ignore_pressure, false);
}

TEST_F(DocumentWhole, NoteTagsResolveThroughTheirDefinitions) {
  const DocumentRevision& revision = page_revision(0);
  const DocumentObject& tagged = object(revision, element(0, 1).element);
  ASSERT_EQ(tagged.tags.size(), 2u);
  const std::vector<ExGuid>& definitions = element(0, 1).tag_definitions;
  EXPECT_EQ(tagged.tags[0].definition, definitions[0]);
  EXPECT_EQ(tagged.tags[0].status, 0);
  EXPECT_FALSE(tagged.tags[0].completed);
  EXPECT_EQ(tagged.tags[1].status, 1);
  EXPECT_TRUE(tagged.tags[1].completed);
  EXPECT_NE(tagged.tags[0].extra_set, tagged.tags[1].extra_set);
  const auto& todo = as<kind::TagDefinition>(revision, definitions[0]);
  EXPECT_EQ(todo.label, "To Do");
  EXPECT_EQ(todo.action_type, 0);
  EXPECT_EQ(todo.shape, 3);
  EXPECT_EQ(as<kind::TagDefinition>(revision, definitions[1]).action_type, 1);

  // A task tag carries its own action type.
  const DocumentObject& task = object(page_revision(2), element(2, 1).element);
  ASSERT_EQ(task.tags.size(), 1u);
  EXPECT_EQ(task.tags[0].status, 4);
  EXPECT_EQ(task.tags[0].action_type, 7);
}

TEST_F(DocumentWhole, AnEditedPageDecodesItsLastRevision) {
  const tb::PageIds& ids = page(2);
  const DocumentSpace& space = document().spaces.at(ids.space);
  EXPECT_EQ(space.contexts.at(ExGuid{}), ids.revision);
  const DocumentRevision& revision = page_revision(2);
  EXPECT_EQ(as<kind::RichText>(revision, *element(2, 0).text).text, "Sketch below (edit 1)");
  // Objects the edit did not redeclare come from the revision it depends on.
  as<kind::InkData>(revision, element(2, 1).ink->data);
  EXPECT_EQ(as<kind::RichText>(revision, ids.title_text).text, "Drawing");
  EXPECT_GT(object(revision, ids.page).modified, object(revision, ids.title).modified);
}

TEST_F(DocumentWhole, TitleOnlyPage) {
  const DocumentRevision& revision = page_revision(3);
  EXPECT_EQ(revision.objects.size(), page(3).objects);
  EXPECT_TRUE(object(revision, page(3).page).children.empty());
  EXPECT_EQ(as<kind::Page>(revision, page(3).page).alternate_title, "Empty subpage");
}

// Every kind a notebook section holds, counted over a document.
std::set<std::string_view> kinds_in(const Document& document) {
  std::set<std::string_view> kinds;
  for (const auto& [id, space] : document.spaces) {
    for (const auto& [rid, revision] : space.revisions) {
      for (const auto& [oid, decoded] : revision.objects) kinds.insert(kind_name(decoded.kind));
    }
  }
  return kinds;
}

const std::set<std::string_view> kNotebookKinds = {
    "Section", "PageSeries", "Manifest", "Page",  "Metadata", "Title",      "Outline", "Paragraph",
    "Ink",     "InkData",    "InkStroke", "InkStyle", "RichText", "Style", "List",    "Table",
    "Row",     "Cell",       "Image",    "Attachment", "File",  "Author", "TagDefinition"};

// Every rich text of the document resolves into styled runs that cover its text.
void expect_rich_text_decodes(const Document& document) {
  for (const auto& [id, space] : document.spaces) {
    for (const auto& [rid, revision] : space.revisions) {
      for (const auto& [oid, decoded] : revision.objects) {
        const auto* text = std::get_if<kind::RichText>(&decoded.kind);
        if (!text) continue;
        auto runs = decode_rich_text(revision, oid);
        ASSERT_TRUE(runs) << oid << ": " << to_string(runs.error());
        std::string joined;
        for (const StyledRun& run : *runs) joined += run.text;
        EXPECT_EQ(joined, text->text) << oid;
      }
    }
  }
}

TEST(DocumentWholeGenerated, ThreeHundredPagesDecodeInPageListOrder) {
  const tb::SectionStore built = tb::build_section(tb::varied_section_spec(300));
  auto decoded = decode(built.image);
  ASSERT_TRUE(decoded);
  auto pages = section_pages(decoded->document);
  ASSERT_TRUE(pages) << to_string(pages.error());
  ASSERT_EQ(pages->size(), 300u);
  for (std::size_t i = 0; i < pages->size(); ++i) {
    EXPECT_EQ((*pages)[i], (SectionPage{built.pages[i].space, built.pages[i].page})) << i;
  }
  EXPECT_EQ(decoded->document.spaces.size(), 301u);
  std::set<std::string_view> kinds = kinds_in(decoded->document);
  for (std::string_view kind : kNotebookKinds) EXPECT_TRUE(kinds.contains(kind)) << kind;
  expect_rich_text_decodes(decoded->document);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The older section sample decodes as a document, although its page spaces have no manifests.
TEST(DocumentWholeSample, SectionSampleDecodesAsADocument) {
  auto image = read_file(std::string(QUILLMERE_TESTDATA) + "/sample-section.one");
  ASSERT_FALSE(image.empty());
  auto decoded = decode(std::move(image));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->document.spaces.size(), 4u);
  auto pages = section_pages(decoded->document);
  ASSERT_FALSE(pages);
  EXPECT_EQ(std::string_view(pages.error().message), "Page space has no manifest");
}

TEST(DocumentWholeSample, NotebookSectionDecodesWithEveryKind) {
  auto image = read_file(std::string(QUILLMERE_TESTDATA) + "/sample-notebook-section.one");
  ASSERT_FALSE(image.empty());
  auto decoded = decode(std::move(image));
  ASSERT_TRUE(decoded);
  auto pages = section_pages(decoded->document);
  ASSERT_TRUE(pages) << to_string(pages.error());
  EXPECT_FALSE(pages->empty());
  std::set<std::string_view> kinds = kinds_in(decoded->document);
  for (std::string_view kind : kNotebookKinds) EXPECT_TRUE(kinds.contains(kind)) << kind;
  expect_rich_text_decodes(decoded->document);
}

}  // namespace document_test
}  // namespace
}  // namespace onestore
