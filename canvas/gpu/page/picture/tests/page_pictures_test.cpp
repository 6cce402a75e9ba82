// A page opened for the view: the picture set measured from headers, pictures the set cannot hold shown
// as placeholders, identities shared by two pictures refused, and refreshes that keep what did not
// change.
#include <gtest/gtest.h>

#include "canvas/editor/page_objects.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/gpu/page/picture/page_pictures.hpp"
#include "canvas/gpu/page/picture/picture_readiness.hpp"
#include "draw/picture/tests/encode.hpp"

namespace {
namespace page_pictures_test {

using namespace canvas;
using namespace canvas::testing;

onestore::SharedBytes png(std::uint32_t width, std::uint32_t height) {
  return onestore::SharedBytes(draw::testing::png_header_only(width, height, 6, 8));  // 8-bit RGBA
}
const onestore::SharedBytes kUnreadable(std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});

onestore::Image picture(Ids& ids, std::optional<onestore::SharedBytes> bytes,
                        std::optional<onestore::SharedBytes> display = std::nullopt) {
  onestore::Image image = picture_object(ids, 300, 100, 80, 60);
  image.bytes = std::move(bytes);
  image.display = std::move(display);
  return image;
}

std::vector<std::string> placeholder_captions(const PageEditor& editor) {
  std::vector<std::string> out;
  for (const CanvasObject& object : editor.objects) {
    if (const auto* p = std::get_if<canvas_object::Placeholder>(&object)) out.push_back(p->box.caption);
  }
  return out;
}

TEST(OpenPageView, PicturesAreMeasuredFromTheirHeaders) {
  Ids ids;
  const onestore::SharedBytes stored = png(40, 30), display = png(20, 15);
  const onestore::Image both = picture(ids, stored, display);
  const onestore::Image display_only = picture(ids, kUnreadable, display);
  const onestore::Image neither = picture(ids, kUnreadable, kUnreadable);
  onestore::Attachment file = attachment_object(ids, "notes.txt", 40.0f, 400.0f);
  file.preview = png(32, 32);
  onestore::Attachment no_preview = attachment_object(ids, "other.txt", 40.0f, 500.0f);
  auto opened = open_page_view(page_of({text_outline(ids, {"Text"}), both, display_only, neither, file, no_preview}),
                               editor_context());
  ASSERT_TRUE(opened) << debug_text(opened.error());
  const auto& set = opened->pictures.pictures;
  ASSERT_EQ(set.size(), 3u);
  const PagePicture& first = set.at(both.id);
  EXPECT_TRUE(first.bytes.shares(stored)) << "the picture's own buffer, not a copy";
  EXPECT_EQ(std::pair(first.width, first.height), std::pair(40u, 30u));
  EXPECT_FALSE(first.decoded || first.pending || first.failed);
  const PagePicture& second = set.at(display_only.id);
  EXPECT_TRUE(second.bytes.shares(display));
  EXPECT_EQ(std::pair(second.width, second.height), std::pair(20u, 15u));
  EXPECT_EQ(std::pair(set.at(file.id).width, set.at(file.id).height), std::pair(32u, 32u));
  EXPECT_FALSE(set.contains(neither.id));
  EXPECT_FALSE(opened->pictures.objects);
  EXPECT_TRUE(opened->pictures.definitions.empty());
  // The picture without readable bytes stands as a placeholder; the file stays a file.
  EXPECT_EQ(placeholder_captions(opened->editor), std::vector<std::string>{"Image unavailable\nRead-only"});
  EXPECT_EQ(std::ranges::count_if(opened->editor.objects,
                                  [](const CanvasObject& o) { return std::holds_alternative<canvas_object::File>(o); }),
            2);
}

TEST(OpenPageView, APageWithoutPicturesHasAnEmptySet) {
  Ids ids;
  auto opened = open_page_view(text_page(ids, {{"One", "Two"}}), editor_context());
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->pictures.pictures.empty());
  EXPECT_TRUE(opened->pictures.template_art.empty());
}

TEST(OpenPageView, PicturesInsideOutlinesToAnyDepth) {
  Ids ids;
  PageParagraph inner = picture_paragraph(ids);
  std::get<onestore::Image>(inner.content).bytes = png(10, 10);
  PageParagraph nested = table_paragraph(ids, {{{std::move(inner)}}});
  PageParagraph outer = table_paragraph(ids, {{{std::move(nested), text_paragraph(ids, "cell")}}});
  const ExGuid id = std::get<onestore::Image>(std::get<onestore::Table>(
      std::get<onestore::Table>(outer.content).rows[0].cells[0].paragraphs[0].content).rows[0].cells[0].paragraphs[0]
      .content).id;
  onestore::Outline outline = body_outline(ids, {std::move(outer)});
  auto opened = open_page_view(page_of({outline}), editor_context());
  ASSERT_TRUE(opened) << debug_text(opened.error());
  EXPECT_TRUE(opened->pictures.pictures.contains(id));

  // Read-only outlines carry their own documents; references need the editor.
  onestore::Page page = page_of({outline});
  auto objects = page_objects(page, editor_context(), false);
  ASSERT_TRUE(objects);
  auto read_only = load_page_pictures(objects->objects, nullptr);
  ASSERT_TRUE(read_only);
  EXPECT_TRUE(read_only->pictures.contains(id));
  auto without_editor = load_page_pictures(opened->editor.objects, nullptr);
  ASSERT_TRUE(without_editor);
  EXPECT_TRUE(without_editor->pictures.empty());
}

TEST(OpenPageView, TwoPicturesOfOneIdentityFail) {
  Ids ids;
  const onestore::Image free = picture(ids, png(8, 8));
  PageParagraph in_cell = picture_paragraph(ids);
  std::get<onestore::Image>(in_cell.content).id = free.id;
  std::get<onestore::Image>(in_cell.content).bytes = png(8, 8);
  onestore::Page page = page_of({body_outline(ids, {table_paragraph(ids, {{{std::move(in_cell)}}})}), free});
  auto objects = page_objects(page, editor_context(), false);
  ASSERT_TRUE(objects);
  auto loaded = load_page_pictures(objects->objects, nullptr);
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(std::holds_alternative<page_error::InvalidGeometry>(loaded.error()));
  EXPECT_EQ(display_text(loaded.error()), "The page contains invalid object dimensions or positions.");
}

TEST(OpenPageView, EditorFailuresAsPageErrors) {
  Ids ids;
  onestore::Image far = picture(ids, png(8, 8));
  far.layout.x = std::numeric_limits<float>::infinity();
  auto geometry = open_page_view(page_of({far}), editor_context());
  ASSERT_FALSE(geometry);
  EXPECT_TRUE(std::holds_alternative<page_error::InvalidGeometry>(geometry.error())) << debug_text(geometry.error());

  // Two outlines sharing a paragraph identity: the editor's own refusal, carried unchanged.
  onestore::Outline first = text_outline(ids, {"one"});
  onestore::Outline second = text_outline(ids, {"two"}, 36.0f, 200.0f);
  second.paragraphs[0].id = first.paragraphs[0].id;
  const auto editor_error = open_page(page_of({first, second}), editor_context());
  ASSERT_FALSE(editor_error);
  auto view_error = open_page_view(page_of({first, second}), editor_context());
  ASSERT_FALSE(view_error);
  ASSERT_TRUE(std::holds_alternative<page_error::Editor>(view_error.error())) << debug_text(view_error.error());
  EXPECT_EQ(std::get<page_error::Editor>(view_error.error()).error, editor_error.error());
}

TEST(OpenPageView, BackgroundPicturesThatAreNotArtLoadAsPictures) {
  Ids ids;
  onestore::Image background = picture(ids, png(612, 792));
  background.background = true;
  auto opened = open_page_view(page_of({background}), editor_context());
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->pictures.pictures.contains(background.id));
  EXPECT_TRUE(opened->pictures.template_art.empty());
}

// Our own art, written as a picture, comes back as art: no picture record, an art entry instead.
TEST(OpenPageView, TemplateArtIsKeptAsArt) {
  const auto bytes = encode_template_art("ivy");
  if (!bytes) GTEST_SKIP() << "template art is not written yet";
  Ids ids;
  onestore::Image background = picture(ids, onestore::SharedBytes(*bytes));
  background.background = true;
  auto opened = open_page_view(page_of({background}), editor_context());
  ASSERT_TRUE(opened);
  EXPECT_FALSE(opened->pictures.pictures.contains(background.id));
  ASSERT_TRUE(opened->pictures.template_art.contains(background.id));
  EXPECT_FALSE(opened->pictures.template_art.at(background.id).changed);
  EXPECT_TRUE(std::ranges::any_of(opened->editor.objects, [&](const CanvasObject& o) {
    const auto* p = std::get_if<canvas_object::Picture>(&o);
    return p && p->image.id == background.id;
  })) << "art is no placeholder";

  // A refresh keeps an unchanged entry; a new one is marked changed for its first render.
  auto& entry = opened->pictures.template_art.at(background.id);
  entry.light.ready = ArtSlot::Ready{*draw::rgba_image_buffer(1, 1, std::vector<std::uint8_t>(4, 9)), 1,
                                     ArtVariant::Kind::Light, {}};
  ASSERT_TRUE(refresh_page_pictures(opened->pictures, opened->editor, editor_context()));
  EXPECT_TRUE(opened->pictures.template_art.at(background.id).light.ready);
  opened->pictures.template_art.clear();
  ASSERT_TRUE(refresh_page_pictures(opened->pictures, opened->editor, editor_context()));
  EXPECT_TRUE(opened->pictures.template_art.at(background.id).changed);
}

TEST(RefreshPagePictures, KeepsWhatDidNotChange) {
  Ids ids;
  const onestore::Image kept = picture(ids, png(40, 30));
  const onestore::Image changed = picture(ids, png(40, 30));
  auto opened = open_page_view(page_of({kept, changed}), editor_context());
  ASSERT_TRUE(opened);
  const draw::RgbaImage image = *draw::rgba_image_buffer(1, 1, std::vector<std::uint8_t>(4, 200));
  for (auto& [id, record] : opened->pictures.pictures) record.decoded = PagePicture::Decoded{image, 40, 30};
  const auto kept_at = opened->pictures.pictures.at(kept.id).loaded_at;

  // Equal contents in a new buffer count as unchanged; other bytes of the same identity do not.
  for (CanvasObject& object : opened->editor.objects) {
    auto* p = std::get_if<canvas_object::Picture>(&object);
    if (!p) continue;
    if (p->image.id == kept.id) p->image.bytes = onestore::SharedBytes(p->image.bytes->view());
    if (p->image.id == changed.id) p->image.bytes = png(50, 30);
  }
  ASSERT_TRUE(refresh_page_pictures(opened->pictures, opened->editor, editor_context()));
  const PagePicture& same = opened->pictures.pictures.at(kept.id);
  ASSERT_TRUE(same.decoded);
  EXPECT_EQ(same.decoded->image, image);
  EXPECT_EQ(same.loaded_at, kept_at);
  const PagePicture& fresh = opened->pictures.pictures.at(changed.id);
  EXPECT_FALSE(fresh.decoded);
  EXPECT_EQ(fresh.width, 50u);

  // A picture whose bytes became unreadable loses its record and becomes a placeholder.
  for (CanvasObject& object : opened->editor.objects) {
    auto* p = std::get_if<canvas_object::Picture>(&object);
    if (p && p->image.id == changed.id) p->image.bytes = kUnreadable;
  }
  ASSERT_TRUE(refresh_page_pictures(opened->pictures, opened->editor, editor_context()));
  EXPECT_FALSE(opened->pictures.pictures.contains(changed.id));
  EXPECT_EQ(placeholder_captions(opened->editor), std::vector<std::string>{"Image unavailable\nRead-only"});
}

TEST(FindMissingObjectData, RefreshesOnlyWhenARecordIsMissing) {
  Ids ids;
  const onestore::Image shown = picture(ids, png(40, 30));
  onestore::Attachment file = attachment_object(ids, "notes.txt", 40.0f, 400.0f);
  file.preview = png(32, 32);
  const onestore::Attachment plain = attachment_object(ids, "plain.txt", 40.0f, 500.0f);
  auto opened = open_page_view(page_of({shown, file, plain}), editor_context());
  ASSERT_TRUE(opened);
  // A refresh would build the set anew, without this own object list.
  opened->pictures.objects.emplace();
  ASSERT_TRUE(find_missing_object_data(opened->pictures, opened->editor, editor_context()));
  EXPECT_TRUE(opened->pictures.objects) << "nothing missing: nothing changed";
  for (const ExGuid& id : {shown.id, file.id}) {
    opened->pictures.pictures.erase(id);
    ASSERT_TRUE(find_missing_object_data(opened->pictures, opened->editor, editor_context()));
    EXPECT_TRUE(opened->pictures.pictures.contains(id));
    EXPECT_FALSE(opened->pictures.objects) << "refreshed";
    opened->pictures.objects.emplace();
  }
}

TEST(FindMissingObjectData, APictureInsideAnOutlineCountsOnceItsBytesGiveASize) {
  Ids ids;
  PageParagraph readable = picture_paragraph(ids);
  std::get<onestore::Image>(readable.content).bytes = png(10, 10);
  const ExGuid id = std::get<onestore::Image>(readable.content).id;
  PageParagraph unreadable = picture_paragraph(ids);
  std::get<onestore::Image>(unreadable.content).bytes = kUnreadable;
  auto opened = open_page_view(page_of({body_outline(ids, {std::move(readable), std::move(unreadable)})}),
                               editor_context());
  ASSERT_TRUE(opened);
  opened->pictures.objects.emplace();
  // The unreadable one never gets a record, so it is no reason to refresh.
  ASSERT_TRUE(find_missing_object_data(opened->pictures, opened->editor, editor_context()));
  EXPECT_TRUE(opened->pictures.objects) << "nothing missing: nothing changed";
  opened->pictures.pictures.erase(id);
  ASSERT_TRUE(find_missing_object_data(opened->pictures, opened->editor, editor_context()));
  EXPECT_TRUE(opened->pictures.pictures.contains(id));
  EXPECT_FALSE(opened->pictures.objects) << "refreshed";
}

TEST(PreparePageObjects, AFailedPlaceholderEmptiesTheList) {
  Ids ids;
  onestore::Image bad = picture(ids, kUnreadable);
  bad.layout.max_width = std::numeric_limits<float>::quiet_NaN();
  std::vector<CanvasObject> objects{canvas_object::Picture{picture(ids, kUnreadable)}, canvas_object::Picture{bad}};
  auto prepared = prepare_page_objects(PagePictures{}, objects, editor_context());
  ASSERT_FALSE(prepared);
  EXPECT_TRUE(std::holds_alternative<editor_error::InvalidGeometry>(prepared.error()));
  EXPECT_TRUE(objects.empty());
}

}  // namespace page_pictures_test
}  // namespace
