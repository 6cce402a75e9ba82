// New pictures on a writer-made page: the stored properties of the picture node in order, its payload
// and display containers with their file data, the parent each one joins, every refusal with the page
// left as it was; layout and alternative-text changes of a stored picture; and a picture committed and
// read back as a page model.
#include "onestore/op/picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "onestore/op/tests/content_fixture.hpp"
#include "onestore/op/payload.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace picture_test {

using testing::kEditFiletime;
using testing::kEditTime32;
using testing::Bytes;

const ExGuid kPicture{testing::fixture_guid(1), 160};
const Bytes kPng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
const Bytes kJpeg{0xFF, 0xD8, 0xFF, 0xE0, 9, 9};
const Bytes kXps{0x50, 0x4B, 0x03, 0x04, 7};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t kTrue = 0x80000000u;

Image picture(Bytes bytes = kPng) {
  Image image;
  image.id = kPicture;
  image.bytes = SharedBytes(std::move(bytes));
  return image;
}

using Page = testing::ContentPage;
using testing::message_of;

Bytes f32(float points) { return testing::half_inches(points); }

TEST(AddPicture, WritesTheNodeItsContainersAndItsPayloads) {
  Page p;
  Image image = picture();
  image.size = Point{72, 36};
  image.layout.x = 18;
  image.layout.y = -36;
  image.layout.max_width = 144;
  image.layout.max_height = 72;
  image.alt = "A cat";
  image.link = "https://example.org/cat";
  image.text = Recognized{"CAT", {{0x1C001D61, {1, 2, 3}}, {0x10001CFE, {0x09, 0x04}}}};
  image.background = true;
  image.display = SharedBytes(Bytes{0x89, 0x50, 0x4E, 0x47, 0xAA});
  auto added = add_picture(p.context(), image, std::nullopt);
  ASSERT_TRUE(added) << message_of(added.error());

  EXPECT_EQ(p.ids(kPicture), (std::vector<std::uint32_t>{
                                 kModifiedPid, kPictureWidthPid, kPictureHeightPid, kLayoutXPid, kLayoutYPid,
                                 kMaxWidthPid, kMaxHeightPid, kWidthSetByUserPid, kImageAltPid, kImageLinkPid,
                                 kTextUnicodePid, 0x1C001D61, 0x10001CFE, kImageBackgroundPid | kTrue, kLanguagePid,
                                 kImagePrintoutPid, kPictureContainerPid, kPictureDisplayPid}));
  EXPECT_EQ(p.object(kPicture).jcid, kImageJcid);
  EXPECT_EQ(p.value(kPicture, kModifiedPid), testing::le32(kEditTime32));
  EXPECT_EQ(p.value(kPicture, kPictureWidthPid), f32(72));
  EXPECT_EQ(p.value(kPicture, kPictureHeightPid), f32(36));
  EXPECT_EQ(p.value(kPicture, kLayoutXPid), f32(18));
  EXPECT_EQ(p.value(kPicture, kLayoutYPid), f32(-36));
  EXPECT_EQ(p.value(kPicture, kMaxWidthPid), f32(144));
  EXPECT_EQ(p.value(kPicture, kImageAltPid), utf16le_value("A cat"));
  EXPECT_EQ(p.value(kPicture, kImageLinkPid), utf16le_value("https://example.org/cat"));
  EXPECT_EQ(p.value(kPicture, kTextUnicodePid), utf16le_value("CAT"));
  EXPECT_EQ(p.value(kPicture, 0x1C001D61), (Bytes{1, 2, 3}));
  EXPECT_EQ(p.value(kPicture, kLanguagePid), testing::le32(1033));

  const ExGuid payload = p.referenced(kPicture, kPictureContainerPid);
  const ExGuid display = p.referenced(kPicture, kPictureDisplayPid);
  EXPECT_EQ(payload.n, 1u);
  EXPECT_EQ(display.n, 1u);
  const auto payload_file = p.file(payload);
  EXPECT_EQ(payload_file.extension, ".png");
  EXPECT_EQ(payload_file.jcid, kPictureFileJcid);
  EXPECT_EQ(payload_file.bytes, kPng);
  const auto display_file = p.file(display);
  EXPECT_EQ(display_file.extension, ".png");
  EXPECT_EQ(display_file.bytes, (Bytes{0x89, 0x50, 0x4E, 0x47, 0xAA}));
  // Each payload once, beside the objects, where the model holds it.
  ASSERT_EQ(p.working().new_file_data.size(), 2u);
  EXPECT_EQ(p.working().new_file_data[0].second.data(), image.bytes->view().data());
  EXPECT_EQ(p.working().new_file_data[1].second.data(), image.display->view().data());

  EXPECT_EQ(p.object(p.page.page).children, (std::vector<ExGuid>{p.page.outline, kPicture}));
  EXPECT_EQ(p.object(p.page.page).modified, kEditTime32);
}

TEST(AddPicture, TheFormatChoosesTheExtension) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool printout;
    const char* extension;  // null: refused
    std::uint32_t jcid;
  };
  const std::vector<Case> cases = {
      {"a bitmap of its two signature bytes", {0x42, 0x4D}, false, ".bmp", kPictureFileJcid},
      {"a JPEG of its three signature bytes", {0xFF, 0xD8, 0xFF}, false, ".jpg", kPictureFileJcid},
      {"a GIF", {0x47, 0x49, 0x46, 0x38, 0x39, 0x61}, false, ".gif", kPictureFileJcid},
      {"an Intel TIFF", {0x49, 0x49, 0x2A, 0x00}, false, ".tif", kPictureFileJcid},
      {"a Motorola TIFF", {0x4D, 0x4D, 0x00, 0x2A}, false, ".tif", kPictureFileJcid},
      {"a printout package", kXps, true, ".xps", kPrintoutFileJcid},
      {"a package that is no printout", kXps, false, nullptr, 0},
      {"one byte", {0x42}, false, nullptr, 0},
      {"nothing", {}, false, nullptr, 0},
      {"a PNG cut short", {0x89, 0x50, 0x4E}, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    Image image = picture(c.bytes);
    if (c.printout) {
      image.printout = Printout{3, {{kImageFilenamePid, utf16le_value("deck.xps")}}};
      image.display = SharedBytes(kPng);
    }
    auto added = add_picture(p.context(), image, std::nullopt);
    if (!c.extension) {
      ASSERT_FALSE(added);
      EXPECT_EQ(message_of(added.error()), "Choose a PNG, JPEG, GIF, BMP or TIFF picture");
      continue;
    }
    ASSERT_TRUE(added) << message_of(added.error());
    const auto file = p.file(p.referenced(kPicture, kPictureContainerPid));
    EXPECT_EQ(file.extension, c.extension);
    EXPECT_EQ(file.jcid, c.jcid);
    EXPECT_EQ(file.bytes, c.bytes);
    if (c.printout) {
      EXPECT_EQ(p.value(kPicture, kImagePrintoutPid | kTrue), Bytes{});
      EXPECT_EQ(p.value(kPicture, kPrintoutPagePid), testing::le32(3));
      EXPECT_EQ(p.value(kPicture, kImageFilenamePid), utf16le_value("deck.xps"));
    }
  }
}

TEST(AddPicture, RefusalsLeaveThePageAsItWas) {
  struct Case {
    const char* name;
    std::function<void(Image&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no payload", [](Image& i) { i.bytes.reset(); }, "A new picture needs its payload"},
      {"tags", [](Image& i) { i.tags.emplace_back(); }, "Set a picture's tags with their own op"},
      {"a shown raster that is no PNG", [](Image& i) { i.bytes = SharedBytes(kJpeg); i.display = SharedBytes(kJpeg); },
       "A picture's shown raster is a PNG stored beside it"},
      {"a shown raster cut short", [](Image& i) { i.display = SharedBytes(Bytes{0x89, 0x50}); },
       "A picture's shown raster is a PNG stored beside it"},
      {"a zero width", [](Image& i) { i.size = Point{0, 10}; }, "Picture size must be positive"},
      {"a height that is not a number", [](Image& i) { i.size = Point{10, kNaN}; }, "Picture size must be positive"},
      {"an infinite width", [](Image& i) { i.size = Point{std::numeric_limits<float>::infinity(), 10}; },
       "Picture size must be positive"},
      {"x without y", [](Image& i) { i.layout.x = 10; }, "A picture position needs both coordinates"},
      {"a position that is not finite", [](Image& i) { i.layout.x = 10; i.layout.y = kNaN; },
       "A picture position must be finite"},
      {"a width without a height", [](Image& i) { i.layout.max_width = 10; }, "A picture size needs both dimensions"},
      {"a maximum size of zero", [](Image& i) { i.layout.max_width = 0; i.layout.max_height = 10; },
       "Picture size must be positive"},
      {"a reserved width", [](Image& i) { i.layout.reserved_width = 10; }, "A picture has no reserved width"},
      {"recognized text with another property", [](Image& i) { i.text = Recognized{"a", {{kImageAltPid, {}}}}; },
       "A picture's text stores only its known properties"},
      {"recognized text with a language of the wrong width",
       [](Image& i) { i.text = Recognized{"a", {{0x10001CFE, {1, 2, 3, 4}}}}; },
       "A picture's text stores only its known properties"},
      {"recognized text repeating a property",
       [](Image& i) { i.text = Recognized{"a", {{0x1C001D61, {1}}, {0x1C001D61, {2}}}}; },
       "A picture's text stores only its known properties"},
      {"a printout page with another property", [](Image& i) { i.printout = Printout{1, {{kImageLinkPid, {}}}}; },
       "A printout page stores only its known properties"},
      {"a printout value of the wrong width", [](Image& i) { i.printout = Printout{1, {{0x14003480, {1}}}}; },
       "A printout page stores only its known properties"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    const auto before = p.s->stored_bytes();
    Image image = picture();
    c.change(image);
    auto added = add_picture(p.context(), image, std::nullopt);
    ASSERT_FALSE(added);
    EXPECT_EQ(message_of(added.error()), c.message);
    EXPECT_EQ(p.s->stored_bytes(), before);
    EXPECT_TRUE(p.working().new_file_data.empty());
    EXPECT_FALSE(p.s->section.failed);
  }
}

TEST(AddPicture, InAContainerItIsTheOnlyContent) {
  Page p;
  Image image = picture(kJpeg);
  image.layout.max_width = 100;
  image.layout.max_height = 50;
  auto added = add_picture(p.context(), image, p.page.paragraph);
  ASSERT_TRUE(added) << message_of(added.error());
  EXPECT_EQ(p.object(p.page.paragraph).contents, std::vector<ExGuid>{kPicture});
  EXPECT_EQ(p.object(p.page.paragraph).modified, kEditTime32);
  EXPECT_EQ(p.object(p.page.page).children, std::vector<ExGuid>{p.page.outline});
  // No position is written, and an absent user-set flag is written false.
  EXPECT_FALSE(p.value(kPicture, kLayoutXPid));
  EXPECT_FALSE(p.value(kPicture, kPictureWidthPid));
  const auto ids = p.ids(kPicture);
  EXPECT_NE(std::ranges::find(ids, kWidthSetByUserPid), ids.end());
  EXPECT_EQ(p.file(p.referenced(kPicture, kPictureContainerPid)).extension, ".jpg");
}

TEST(AddPicture, APagePictureComesAfterThePagesObjects) {
  Page p;
  const ExGuid second{testing::fixture_guid(1), 161};
  ASSERT_TRUE(add_picture(p.context(), picture(), std::nullopt));
  Image other = picture();
  other.id = second;
  ASSERT_TRUE(add_picture(p.context(), other, std::nullopt));
  EXPECT_EQ(p.object(p.page.page).children, (std::vector<ExGuid>{p.page.outline, kPicture, second}));
}

TEST(InternalFileDataReference, BracesTheGuidInUpperCase) {
  Guid guid;
  for (int i = 0; i < 16; ++i) guid.bytes[i] = static_cast<std::uint8_t>(0x11 * i);
  EXPECT_EQ(internal_file_data_reference(guid), "<ifndf>{33221100-5544-7766-8899-AABBCCDDEEFF}");
}

TEST(PictureLayoutProperties, WritesWhatChanges) {
  const auto layout = [](std::optional<float> x, std::optional<float> y, std::optional<float> w,
                         std::optional<float> h, std::optional<bool> user = std::nullopt) {
    Layout l;
    l.x = x;
    l.y = y;
    l.max_width = w;
    l.max_height = h;
    l.width_set_by_user = user;
    return l;
  };
  struct Case {
    const char* name;
    Layout old, now;
    std::vector<std::uint32_t> set;
    std::vector<std::uint32_t> remove;
    const char* message = nullptr;
  };
  const std::vector<Case> cases = {
      {"nothing changes", layout(1, 2, 3, 4), layout(1, 2, 3, 4), {}, {}},
      {"a move", layout(1, 2, 3, 4), layout(5, 2, 3, 4), {kLayoutXPid, kLayoutYPid}, {}},
      {"a negative position", {}, layout(-5, -6, {}, {}), {kLayoutXPid, kLayoutYPid}, {}},
      {"a stored position removed", layout(1, 2, {}, {}), {}, {}, {}, "A picture position needs both coordinates"},
      {"a position that is not a number keeps failing", layout(kNaN, 2, {}, {}), layout(kNaN, 2, {}, {}), {}, {},
       "A picture position must be finite"},
      {"a resize", layout({}, {}, 3, 4), layout({}, {}, 6, 8, true),
       {kMaxWidthPid, kMaxHeightPid, kWidthSetByUserPid | kTrue}, {}},
      {"only the flag", layout({}, {}, 3, 4, false), layout({}, {}, 3, 4, true),
       {kMaxWidthPid, kMaxHeightPid, kWidthSetByUserPid | kTrue}, {}},
      {"one dimension stored and kept", layout({}, {}, 3, {}), layout({}, {}, 3, {}), {}, {}},
      {"the size removed", layout({}, {}, 3, 4, true), {}, {}, {kMaxWidthPid, kMaxHeightPid, kWidthSetByUserPid}},
      {"one dimension given", {}, layout({}, {}, {}, 4), {}, {}, "A picture size needs both dimensions"},
      {"a negative height", {}, layout({}, {}, 4, -1), {}, {}, "Picture size must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = picture_layout_properties(c.old, c.now);
    if (c.message) {
      ASSERT_FALSE(result);
      EXPECT_STREQ(result.error().message, c.message);
      continue;
    }
    ASSERT_TRUE(result) << to_string(result.error());
    std::vector<std::uint32_t> set;
    for (const PropertyUpdate& u : result->set) set.push_back(u.id);
    EXPECT_EQ(set, c.set);
    EXPECT_EQ(result->remove, c.remove);
  }
  Layout reserved;
  reserved.reserved_width = 5;
  EXPECT_TRUE(picture_layout_properties(reserved, reserved));
  EXPECT_STREQ(picture_layout_properties(reserved, {}).error().message, "A picture has no reserved width");
  auto moved = picture_layout_properties({}, layout(36, 72, {}, {}));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->set[0].value, f32(36));
  EXPECT_EQ(moved->set[1].value, f32(72));
}

TEST(CheckStoredPictureUnchanged, AllowsLayoutAndTextOnly) {
  const Image before = picture();
  Image after = before;
  after.layout.x = 40;
  after.layout.y = 40;
  after.alt = "new";
  after.display = SharedBytes(kPng);
  EXPECT_TRUE(check_stored_picture_unchanged(before, after));
  after.bytes = SharedBytes(kPng);  // equal contents in another buffer
  EXPECT_TRUE(check_stored_picture_unchanged(before, after));
  for (const auto& change : std::vector<std::function<void(Image&)>>{
           [](Image& i) { i.background = true; }, [](Image& i) { i.bytes = SharedBytes(kJpeg); },
           [](Image& i) { i.size = Point{1, 1}; }, [](Image& i) { i.link = "x"; },
           [](Image& i) { i.text = Recognized{"x", {}}; }}) {
    Image changed = before;
    change(changed);
    auto checked = check_stored_picture_unchanged(before, changed);
    ASSERT_FALSE(checked);
    EXPECT_STREQ(checked.error().message,
                 "A stored picture keeps its payload, intrinsic size, background state, link and text");
  }
}

TEST(ApplyPicture, WritesTheStampAndWhatChanges) {
  struct Case {
    const char* name;
    std::optional<std::string> alt;
    std::function<void(Layout&)> layout;
    std::vector<std::uint32_t> ids;  // the picture's properties afterwards
    std::optional<std::string> stored_alt;
  };
  const auto keep = [](Layout&) {};
  const std::vector<std::uint32_t> base{kModifiedPid, kLayoutXPid, kLayoutYPid, kImageAltPid, kLanguagePid,
                                        kImagePrintoutPid, kPictureContainerPid};
  const std::vector<Case> cases = {
      {"the same text", "Old", keep, base, "Old"},
      {"new text", "New", keep, base, "New"},
      {"text cleared", std::nullopt, keep,
       {kModifiedPid, kLayoutXPid, kLayoutYPid, kLanguagePid, kImagePrintoutPid, kPictureContainerPid}, std::nullopt},
      {"a size given", "Old", [](Layout& l) { l.max_width = 10; l.max_height = 20; },
       {kModifiedPid, kLayoutXPid, kLayoutYPid, kImageAltPid, kLanguagePid, kImagePrintoutPid, kPictureContainerPid,
        kMaxWidthPid, kMaxHeightPid, kWidthSetByUserPid},
       "Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    Image image = picture();
    image.layout.x = 36;
    image.layout.y = 36;
    image.alt = "Old";
    {
      ScopedEditTimeOverride earlier(kEditFiletime - 600'000'000ull);
      ASSERT_TRUE(add_picture(p.context(), image, std::nullopt));
    }
    const Bytes position = *p.value(kPicture, kLayoutXPid);
    Layout layout = image.layout;
    c.layout(layout);
    auto applied = apply_page_op(p.context(), page_op::Picture{kPicture, layout, c.alt});
    ASSERT_TRUE(applied) << message_of(applied.error());
    EXPECT_EQ(p.ids(kPicture), c.ids);
    EXPECT_EQ(p.value(kPicture, kModifiedPid), testing::le32(kEditTime32));
    EXPECT_EQ(p.value(kPicture, kLayoutXPid), position);
    EXPECT_EQ(kind_of<kind::Image>(p.object(kPicture))->alt, c.stored_alt);
    // The page above keeps the time the picture was added at.
    EXPECT_EQ(p.object(p.page.page).modified, kEditTime32 - 60);
  }
}

TEST(ApplyPicture, RefusesWhatIsNoPictureAndBadLayouts) {
  Page p;
  auto refused = apply_page_op(p.context(), page_op::Picture{p.page.paragraph, {}, std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(message_of(refused.error()), "Select a picture");

  Image image = picture();
  image.layout.x = 36;
  image.layout.y = 36;
  ASSERT_TRUE(add_picture(p.context(), image, std::nullopt));
  const Bytes before = p.stored(kPicture);
  Layout unplaced;
  auto moved = apply_page_op(p.context(), page_op::Picture{kPicture, unplaced, std::nullopt});
  ASSERT_FALSE(moved);
  EXPECT_EQ(message_of(moved.error()), "A picture position needs both coordinates");
  EXPECT_EQ(p.stored(kPicture), before);
}

TEST(AddPicture, CommittedAndReopenedItIsThePagesPicture) {
  Page p;
  Image image = picture();
  image.size = Point{72, 36};
  image.layout.x = 36;
  image.layout.y = 72;
  image.layout.max_width = 144;
  image.layout.max_height = 72;
  image.layout.width_set_by_user = true;
  image.alt = "A cat";
  image.link = "https://example.org";
  image.display = SharedBytes(Bytes{0x89, 0x50, 0x4E, 0x47, 0x01});
  {
    // Buffers of its own, let go of before the commit: the section keeps what it shares.
    Image handed = image;
    handed.bytes = SharedBytes(image.bytes->view());
    handed.display = SharedBytes(image.display->view());
    ASSERT_TRUE(add_picture(p.context(), handed, std::nullopt));
  }
  auto committed = commit_section(p.s->section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  ASSERT_TRUE(*committed);
  auto reopened = open_section_image(std::make_shared<ClearArena>(), current_image(p.s->section));
  ASSERT_TRUE(reopened) << to_string(reopened.error());
  auto model = open_page_model(*reopened, testing::PageLayout::space());
  ASSERT_TRUE(model) << to_string(model.error());
  ASSERT_EQ(model->objects.size(), 3u);  // the outline, the picture, the title
  const auto* read = std::get_if<Image>(&model->objects[1]);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, image);
}

}  // namespace picture_test
}  // namespace
}  // namespace onestore
