#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/text/tests/text_fixture.hpp"
#include "ui/text/text.hpp"

namespace {
namespace text_cache_test {

using ui_text_testing::read_font;
using ui_text_testing::shape;

TEST(TextCache, OneObjectPerKey) {
  struct Variant {
    const char* name;
    std::string text;
    float size;
    bool bold;
    bool italic;
    std::optional<std::string_view> family;
  };
  const Variant variants[] = {
      {"a size one step larger", "Label", 13.000001f, false, false, std::nullopt},
      {"bold", "Label", 13.0f, true, false, std::nullopt},
      {"italic", "Label", 13.0f, false, true, std::nullopt},
      {"a family", "Label", 13.0f, false, false, "DejaVu Sans"},
      {"another text", "Label ", 13.0f, false, false, std::nullopt},
  };
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle base = shape(text, "Label");
  EXPECT_EQ(shape(text, "Label"), base) << "the same key in the same frame";
  EXPECT_EQ(ui::text_shape_count(text), 1u);
  for (const Variant& v : variants) {
    const ui::ShapedTextHandle other = ui::ui_shape_text(text, v.text, v.bold, v.italic, v.family, 1, v.size);
    EXPECT_NE(other, base) << v.name;
    EXPECT_EQ(ui::ui_shape_text(text, v.text, v.bold, v.italic, v.family, 1, v.size), other) << v.name;
  }
  EXPECT_EQ(ui::text_shape_count(text), 1u + std::size(variants));

  // Sizes compare by their bits.
  const ui::ShapedTextHandle zero = shape(text, "Label", 1, 0.0f);
  EXPECT_NE(shape(text, "Label", 1, -0.0f), zero);
  EXPECT_EQ(shape(text, "Label", 1, 0.0f), zero);
}

TEST(TextCache, LaterFramesReuseWithoutShaping) {
  ui::TextContext text = ui::new_text_context();
  const std::vector<std::string> labels = {"File", "Edit", "View", "Insert \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"};
  std::vector<ui::ShapedTextHandle> first;
  for (const auto& label : labels) first.push_back(shape(text, label, 1));
  ui::evict_stale_text(text, 1);
  const std::uint64_t shaped = ui::text_shape_count(text);
  for (std::uint64_t frame = 2; frame <= 5; ++frame) {
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(shape(text, labels[i], frame), first[i]) << frame;
    ui::evict_stale_text(text, frame);
  }
  EXPECT_EQ(ui::text_shape_count(text), shaped);
  EXPECT_EQ(ui::text_cache_size(text), labels.size());
}

TEST(TextCache, EntriesLeaveAtTheEndOfTheSecondFrameWithoutUse) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle old = shape(text, "Asked in frame 10", 10);
  const ui::ShapedTextHandle kept = shape(text, "Asked in frames 10 and 11", 10);
  ui::evict_stale_text(text, 10);
  EXPECT_EQ(shape(text, "Asked in frames 10 and 11", 11), kept);
  ui::evict_stale_text(text, 11);
  EXPECT_EQ(ui::text_cache_size(text), 2u) << "frame 10's entry lives through frame 11";
  ui::evict_stale_text(text, 12);
  EXPECT_EQ(ui::text_cache_size(text), 1u) << "and is gone at the end of frame 12";

  // The holder keeps its text; asking again shapes a new one.
  EXPECT_EQ(old->text(), "Asked in frame 10");
  EXPECT_FALSE(ui_text_testing::runs_of(*old).empty());
  const std::uint64_t shaped = ui::text_shape_count(text);
  EXPECT_NE(shape(text, "Asked in frame 10", 13), old);
  EXPECT_EQ(ui::text_shape_count(text), shaped + 1);
}

TEST(TextCache, StyledTextsAreKeptByEveryFieldAndLeaveLikeLabels) {
  ui::TextContext text = ui::new_text_context();
  ui::TextStyle regular;
  regular.size = 13;
  ui::TextStyle bold = regular;
  bold.bold = true;
  const ui::TextStyle styles[] = {regular, bold};
  const ui::StyledSpan spans[] = {{2, 0}, {4, 1}};
  const ui::StyledSpan other_spans[] = {{1, 0}, {4, 1}};
  const ui::FontFeature no_kerning[] = {{ui::font_feature_tag("kern"), 0}};
  const ui::StyledText styled{"abcd", styles, spans, {}, std::nullopt};
  const auto first = ui::ui_shape_styled_text(text, styled, 1);
  EXPECT_EQ(ui::ui_shape_styled_text(text, styled, 1), first);
  EXPECT_EQ(ui::text_shape_count(text), 1u);
  EXPECT_EQ(ui::text_cache_size(text), 1u);
  const ui::StyledText others[] = {
      {"abce", styles, spans, {}, std::nullopt},
      {"abcd", std::span(styles).first(1), spans, {}, std::nullopt},
      {"abcd", styles, other_spans, {}, std::nullopt},
      {"abcd", styles, spans, no_kerning, std::nullopt},
      {"abcd", styles, spans, {}, false},
  };
  for (const ui::StyledText& other : others) EXPECT_NE(ui::ui_shape_styled_text(text, other, 1), first);
  EXPECT_EQ(ui::text_cache_size(text), 6u);
  EXPECT_NE(ui::ui_shape_styled_text(text, styled), first) << "not cached without a frame";

  ui::ui_shape_styled_text(text, styled, 2);
  ui::evict_stale_text(text, 3);
  EXPECT_EQ(ui::text_cache_size(text), 1u) << "only the one used in frame 2 is left";
  EXPECT_EQ(ui::ui_shape_styled_text(text, styled, 3), first);
  ASSERT_TRUE(ui::ui_register_font(text, read_font(ui_text_testing::kDejaVuSans), "Quill Sans").has_value());
  EXPECT_EQ(ui::text_cache_size(text), 0u);
}

TEST(FontRegistration, EmptiesTheCacheAndServesTheFamily) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle before = shape(text, "Quill", 1, 13.0f, false, false, "Quill Sans");
  EXPECT_NE(ui_text_testing::family_at(*before, 0), "Quill Sans");

  const auto added = ui::ui_register_font(text, read_font(ui_text_testing::kDejaVuSans), "Quill Sans");
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(*added, 1u);
  EXPECT_EQ(ui::text_cache_size(text), 0u);

  // The old text still draws with the faces it was shaped with.
  EXPECT_FALSE(ui_text_testing::runs_of(*before).empty());
  const ui::ShapedTextHandle after = shape(text, "Quill", 1, 13.0f, false, false, "Quill Sans");
  EXPECT_NE(after, before);
  const ui::ClusterBox* q = ui_text_testing::cluster_at(*after, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->font->family(), "Quill Sans");
  EXPECT_TRUE(q->font->path().empty()) << "registered from memory";
  // Family names match without regard to ASCII case.
  EXPECT_EQ(ui_text_testing::family_at(*shape(text, "Quill", 1, 13.0f, false, false, "quill sans"), 0), "Quill Sans");
}

TEST(FontRegistration, GenericFamiliesCanBeRegistered) {
  ui::TextContext text = ui::new_text_context();
  ASSERT_TRUE(ui::ui_register_font(text, read_font(ui_text_testing::kDejaVuSans), "system-ui").has_value());
  EXPECT_EQ(ui_text_testing::family_at(*shape(text, "Default"), 0), "system-ui");
}

TEST(FontRegistration, MissingStylesAreSynthesized) {
  ui::TextContext text = ui::new_text_context();
  ASSERT_TRUE(ui::ui_register_font(text, read_font(ui_text_testing::kDejaVuSans), "Quill Sans").has_value());
  struct Case {
    const char* name;
    bool bold;
    bool italic;
    bool synthetic_bold;
    bool synthetic_italic;
  };
  const Case regular_only[] = {
      {"regular", false, false, false, false},
      {"bold", true, false, true, false},
      {"italic", false, true, false, true},
      {"bold italic", true, true, true, true},
  };
  for (const Case& c : regular_only) {
    const auto runs = ui_text_testing::runs_of(*shape(text, "Styled", 1, 13.0f, c.bold, c.italic, "Quill Sans"));
    ASSERT_EQ(runs.size(), 1u) << c.name;
    EXPECT_EQ(runs[0].bold, c.synthetic_bold) << c.name;
    EXPECT_EQ(runs[0].italic, c.synthetic_italic) << c.name;
    EXPECT_EQ(runs[0].skew, c.synthetic_italic ? 14.0f : 0.0f) << c.name;
  }
  // With a bold face registered, bold text uses it instead of emboldening the regular one.
  ASSERT_TRUE(ui::ui_register_font(text, read_font(ui_text_testing::kDejaVuSansBold), "Quill Sans").has_value());
  const auto regular = ui_text_testing::runs_of(*shape(text, "Styled", 1, 13.0f, false, false, "Quill Sans"));
  const auto bold = ui_text_testing::runs_of(*shape(text, "Styled", 1, 13.0f, true, false, "Quill Sans"));
  ASSERT_EQ(bold.size(), 1u);
  EXPECT_FALSE(bold[0].bold);
  EXPECT_GT(bold[0].glyphs.back().x, regular[0].glyphs.back().x) << "the bold face is wider";
}

TEST(FontRegistration, DataThatDoesNotParseIsRefused) {
  const ui::FontBytes dejavu = read_font(ui_text_testing::kDejaVuSans);
  struct Case {
    const char* name;
    ui::FontBytes bytes;
    ui::FontErrorKind kind;
  };
  const std::string text_bytes = "This is not a font, only some text.";
  const Case cases[] = {
      {"no data", nullptr, ui::FontErrorKind::Empty},
      {"empty", std::make_shared<const std::vector<std::uint8_t>>(), ui::FontErrorKind::Empty},
      {"text", std::make_shared<const std::vector<std::uint8_t>>(text_bytes.begin(), text_bytes.end()),
       ui::FontErrorKind::Unreadable},
      {"a header only", std::make_shared<const std::vector<std::uint8_t>>(dejavu->begin(), dejavu->begin() + 12),
       ui::FontErrorKind::Unreadable},
      {"zeros", std::make_shared<const std::vector<std::uint8_t>>(4096, 0), ui::FontErrorKind::Unreadable},
  };
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle held = shape(text, "Kept");
  for (const Case& c : cases) {
    const auto added = ui::ui_register_font(text, c.bytes, "Broken");
    ASSERT_FALSE(added.has_value()) << c.name;
    EXPECT_EQ(added.error().kind, c.kind) << c.name;
    EXPECT_FALSE(added.error().message.empty()) << c.name;
    EXPECT_EQ(ui::text_cache_size(text), 1u) << c.name << ": nothing changed, so nothing is shaped again";
  }
  EXPECT_EQ(shape(text, "Kept"), held);
  // The family was never registered: its text falls back to the default families.
  EXPECT_NE(ui_text_testing::family_at(*shape(text, "Broken", 1, 13.0f, false, false, "Broken"), 0), "Broken");
}

TEST(FontRegistration, LifelongBytesAreHeldWhereTheyAre) {
  // Bytes the program keeps until it ends, as read-only data linked into it is kept.
  static const ui::FontBytes lifelong = read_font(ui_text_testing::kDejaVuSans);
  ui::TextContext text = ui::new_text_context();
  const std::span<const std::uint8_t> bytes(*lifelong);
  const auto added = ui::ui_register_font(text, ui::FontView::lifelong(bytes), "Quill Sans");
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(*added, 1u);
  const ui::ClusterBox* q = ui_text_testing::cluster_at(*shape(text, "Quill", 1, 13.0f, false, false, "Quill Sans"), 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->font->family(), "Quill Sans");
  EXPECT_EQ(q->font->bytes().data(), bytes.data()) << "not copied";
  EXPECT_EQ(q->font->bytes().size(), bytes.size());
  EXPECT_EQ(lifelong.use_count(), 1) << "nothing owned";
  // An empty view is refused like empty owned bytes.
  EXPECT_EQ(ui::ui_register_font(text, ui::FontView::lifelong({}), "Broken").error().kind, ui::FontErrorKind::Empty);
}

TEST(FontRegistration, RemovedFacesNoLongerServe) {
  ui::TextContext text = ui::new_text_context();
  const ui::FontBytes regular = read_font(ui_text_testing::kDejaVuSans);
  const ui::FontBytes bold = read_font(ui_text_testing::kDejaVuSansBold);
  ASSERT_TRUE(ui::ui_register_font(text, regular, "Quill Sans").has_value());
  ASSERT_TRUE(ui::ui_register_font(text, bold, "Quill Sans").has_value());
  const ui::ShapedTextHandle before = shape(text, "Styled", 1, 13.0f, true, false, "Quill Sans");
  ASSERT_FALSE(ui_text_testing::runs_of(*before).at(0).bold) << "the bold face serves";

  // Equal bytes elsewhere are not the registered ones.
  const ui::FontBytes copy = read_font(ui_text_testing::kDejaVuSansBold);
  EXPECT_EQ(ui::ui_unregister_font(text, *copy), 0u);
  EXPECT_EQ(ui::text_cache_size(text), 1u);

  EXPECT_EQ(ui::ui_unregister_font(text, *bold), 1u);
  EXPECT_EQ(ui::text_cache_size(text), 0u);
  EXPECT_FALSE(ui_text_testing::runs_of(*before).empty()) << "a text shaped before still draws";
  const auto after = ui_text_testing::runs_of(*shape(text, "Styled", 1, 13.0f, true, false, "Quill Sans"));
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].family, "Quill Sans");
  EXPECT_TRUE(after[0].bold) << "the regular face is emboldened";
  EXPECT_EQ(ui::ui_unregister_font(text, *bold), 0u);

  EXPECT_EQ(ui::ui_unregister_font(text, *regular), 1u);
  EXPECT_NE(ui_text_testing::family_at(*shape(text, "Styled", 1, 13.0f, false, false, "Quill Sans"), 0), "Quill Sans");
}

TEST(SystemFonts, FamiliesAreAskedOfFontconfig) {
  // The pinned setup of the tests has Noto and DejaVu.
  const struct {
    const char* family;
    bool found;
  } cases[] = {{"DejaVu Sans", true}, {"Noto Sans Arabic", true}, {"Calibri", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(ui::system_has_font_family(c.family), c.found) << c.family;
}

TEST(FontFiles, LetGoAfter128ShapingsWithoutUse) {
  ui::TextContext text = ui::new_text_context();
  // Chinese needs a file of its own beside the Latin face.
  const ui::ShapedTextHandle chinese = shape(text, "Latin \xe4\xbd\xa0\xe5\xa5\xbd");
  const std::size_t loaded = ui::text_loaded_font_files(text);
  ASSERT_GE(loaded, 2u);
  for (int i = 0; i < 128; ++i) (void)shape(text, "Latin " + std::to_string(i));
  EXPECT_EQ(ui::text_loaded_font_files(text), loaded) << "used 128 shapings ago";
  (void)shape(text, "One more");
  EXPECT_EQ(ui::text_loaded_font_files(text), loaded - 1);
  // The text shaped with it keeps the file's bytes; shaping Chinese again opens the file again.
  EXPECT_EQ(ui_text_testing::runs_of(*chinese).at(1).family, "Noto Sans CJK SC");
  (void)shape(text, "\xe4\xbd\xa0");
  EXPECT_EQ(ui::text_loaded_font_files(text), loaded);
}

}  // namespace text_cache_test
}  // namespace
