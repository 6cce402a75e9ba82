// Ink on a writer-made page: the objects new ink stores (node, data, strokes, shared styles), shapes,
// stroke indexes, positions and ink inside a paragraph; strokes kept, dropped and added; every refusal with
// the page left as it was; and a page committed and reopened, whose dropped strokes are gone.
#include "onestore/op/ink.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/op/insertion.hpp"
#include "onestore/page/ink/ink.hpp"
#include "onestore/page/open.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace ink_test {

using Bytes = std::vector<std::uint8_t>;
using testing::EditSection;
using testing::kEditFiletime;
using testing::kEditTime32;
using testing::le32;

ExGuid new_id(std::uint32_t n) { return ExGuid{testing::fixture_guid(1), 180 + n}; }
const ExGuid kInk = new_id(0);

Bytes f32s(std::initializer_list<float> values) {
  Bytes out;
  for (float v : values) {
    const Bytes b = le32(std::bit_cast<std::uint32_t>(v));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

InkStroke pen_stroke(std::uint32_t n, std::vector<Point> points = {{0, 0}, {72, 36}}) {
  InkStroke s;
  s.id = new_id(n);
  s.points = std::move(points);
  s.width = 2;
  s.height = 3;
  return s;
}

Ink drawing(std::vector<InkStroke> strokes) {
  Ink ink;
  ink.id = kInk;
  ink.strokes = std::move(strokes);
  return ink;
}

std::string message_of(const OpFailure& failure) {
  if (const auto* error = std::get_if<Error>(&failure)) return error->message;
  return to_string(std::get<PageEditError>(failure));
}

// The text page, with stored ink of `strokes` strokes after its outline when `strokes` is not zero; the
// strokes carry the indexes 1, 2, ... when `indexed`.
struct InkPage : testing::TextPage {
  ExGuid ink, data, style;
  std::vector<ExGuid> strokes;

  explicit InkPage(std::uint32_t count = 0, bool indexed = true) {
    if (count == 0) return;
    ink = layout.add(kInkJcid, {});
    data = layout.add(kInkDataJcid, {});
    style = layout.add(kInkStyleJcid, {{kInkDimensionsPid, ink_dimension_table(false, false)},
                                       testing::f32_of(kInkHeightPid, 100.0f), testing::f32_of(kInkWidthPid, 100.0f),
                                       testing::flag(kIgnorePressurePid | 0x80000000u)});
    PropertyUpdate list{kInkStrokesPid, {}};
    for (std::uint32_t k = 0; k < count; ++k) {
      InkStroke geometry = pen_stroke(0, {{float(k), 1}, {float(k) + 1, 2}});
      std::vector<PropertyUpdate> properties{{kStrokePathPid, encode_ink_path(geometry)}};
      if (indexed) properties.push_back(testing::u32_of(kStrokeIndexPid, k + 1));
      const ExGuid stroke = layout.add(kInkStrokeJcid, std::move(properties));
      layout.set(stroke, testing::refs(kStrokeStylePid, {style}));
      const Bytes ref = le32(testing::fixture_compact_id(stroke));
      list.value.insert(list.value.end(), ref.begin(), ref.end());
      strokes.push_back(stroke);
    }
    layout.set(data, std::move(list));
    layout.set(ink, testing::refs(kInkDataPid, {data}));
    layout.set(ink, testing::u32_of(kModifiedPid, testing::kLayoutTime));
    layout.set(page, testing::refs(kChildrenPid, {outline, ink}));
  }
};

// The page after an operation: its working revision and readers of its stored objects.
struct After {
  std::unique_ptr<EditSection> s;
  const WorkingRevision* working = nullptr;

  const StoredObject& stored(const ExGuid& id) const { return working->objects.revision.objects.at(id); }
  std::optional<testing::StoredProperty> property(const ExGuid& id, std::uint32_t pid) const {
    const auto& plain = std::get<object_data::Plain>(stored(id).data);
    return testing::property_in(plain.bytes, pid);
  }
  Bytes value(const ExGuid& id, std::uint32_t pid) const {
    auto p = property(id, pid);
    return p ? p->value : Bytes{};
  }
  std::vector<std::uint32_t> property_ids(const ExGuid& id) const {
    auto parsed = parse_property_set(std::get<object_data::Plain>(stored(id).data).bytes);
    std::vector<std::uint32_t> out;
    for (const PropertyEntry& entry : parsed->sets.front()) out.push_back(entry.id);
    return out;
  }
  std::vector<ExGuid> references(const ExGuid& id, std::uint32_t pid) const {
    std::vector<ExGuid> out;
    const Bytes bytes = value(id, pid);
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
      const std::uint32_t cid = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
      out.push_back(*resolve_compact_id(cid, *stored(id).global_ids, 0));
    }
    return out;
  }
  ExGuid reference(const ExGuid& id, std::uint32_t pid) const {
    auto refs = references(id, pid);
    EXPECT_EQ(refs.size(), 1u) << ex_guid_text(id);
    return refs.empty() ? ExGuid{} : refs.front();
  }
  const DocumentObject& object(const ExGuid& id) const { return working->view.decoded.objects.at(id); }
};

// Runs `operation` on the page under the edit time kEditFiletime; the working revision afterwards.
After run(const InkPage& page, const std::function<OpResult(const PageOpContext&)>& operation,
          const std::string& failure = "") {
  After out{page.open()};
  if (!out.s) return out;
  ScopedEditTimeOverride time(kEditFiletime);
  const PageOpContext context{out.s->section, "Ann Lee", testing::PageLayout::space()};
  auto result = operation(context);
  if (failure.empty()) {
    EXPECT_TRUE(result) << message_of(result.error());
  } else {
    EXPECT_FALSE(result);
    if (!result) {
      EXPECT_EQ(message_of(result.error()), failure);
    }
  }
  auto working = working_revision(out.s->section, testing::PageLayout::space());
  EXPECT_TRUE(working);
  out.working = out.s->working = *working;
  return out;
}

After added(const InkPage& page, const Ink& ink, std::optional<ExGuid> container = std::nullopt) {
  return run(page, [&](const PageOpContext& context) { return add_ink(context, ink, container); });
}

// A new stroke as the page reads it back: HIMETRIC points, pressure in 1023 steps, the pen through HIMETRIC.
InkStroke as_stored(const InkStroke& stroke) {
  InkStroke out = normalized_stroke(stroke);
  out.width = out.width * 2540.0f / 72.0f * 72.0f / 2540.0f;
  out.height = out.height * 2540.0f / 72.0f * 72.0f / 2540.0f;
  return out;
}

const Outline* outline_of(const Page& page, const ExGuid& id) {
  for (const PageObject& object : page.objects) {
    if (const auto* outline = std::get_if<Outline>(&object); outline && outline->id == id) return outline;
  }
  return nullptr;
}

std::vector<std::uint8_t> stroke_origin(float x, float y) { return f32s({x / 36.0f, y / 36.0f}); }

TEST(AddInk, WritesTheNodeItsDataTheStrokesAndTheirStyles) {
  const InkPage page;
  InkStroke third = pen_stroke(3, {{5, 7}});
  third.color = 0x00FF0000u;
  const Ink ink = drawing({pen_stroke(1), pen_stroke(2, {{10, 40}, {4, 50}, {8, 9}}), third});
  const After after = added(page, ink);
  ASSERT_TRUE(after.working);

  EXPECT_EQ(after.object(page.page).children, (std::vector<ExGuid>{page.outline, kInk}));
  EXPECT_EQ(after.object(page.page).modified, kEditTime32);
  EXPECT_EQ(after.stored(kInk).jcid, kInkJcid);
  EXPECT_EQ(after.property_ids(kInk), (std::vector<std::uint32_t>{kModifiedPid, kInkKindPid, kInkDataPid}));
  EXPECT_EQ(after.value(kInk, kModifiedPid), le32(kEditTime32));
  EXPECT_EQ(after.value(kInk, kInkKindPid), le32(1));

  const ExGuid data = after.reference(kInk, kInkDataPid);
  EXPECT_EQ(data.n, 1u);
  EXPECT_EQ(after.stored(data).jcid, kInkDataJcid);
  EXPECT_EQ(after.references(data, kInkStrokesPid), (std::vector<ExGuid>{new_id(1), new_id(2), new_id(3)}));

  std::vector<ExGuid> styles;
  std::set<Bytes> identities;
  for (std::uint32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const InkStroke& stroke = ink.strokes[k];
    const ExGuid id = stroke.id;
    EXPECT_EQ(after.stored(id).jcid, kInkStrokeJcid);
    EXPECT_EQ(after.property_ids(id),
              (std::vector<std::uint32_t>{kStrokePathPid, kStrokeIndexPid, kStrokeLanguagePid, kStrokeBiasPid,
                                          kStrokeIdentityPid, kStrokeTimePid, kStrokeOriginPid, kStrokeStylePid}));
    EXPECT_EQ(after.value(id, kStrokePathPid), encode_ink_path(stroke));
    EXPECT_EQ(after.value(id, kStrokeIndexPid), le32(k + 1));
    EXPECT_EQ(after.value(id, kStrokeLanguagePid), (Bytes{0x09, 0x04}));
    EXPECT_EQ(after.value(id, kStrokeBiasPid), Bytes{0});
    EXPECT_EQ(after.value(id, kStrokeIdentityPid).size(), 16u);
    identities.insert(after.value(id, kStrokeIdentityPid));
    EXPECT_EQ(after.value(id, kStrokeTimePid), le_value(kEditFiletime, 8));
    styles.push_back(after.reference(id, kStrokeStylePid));
  }
  EXPECT_EQ(identities.size(), 3u);
  EXPECT_EQ(after.value(new_id(1), kStrokeOriginPid), stroke_origin(0 - 1, 0 - 1.5f));
  EXPECT_EQ(after.value(new_id(2), kStrokeOriginPid), stroke_origin(4 - 1, 9 - 1.5f));
  EXPECT_EQ(after.value(new_id(3), kStrokeOriginPid), stroke_origin(5 - 1, 7 - 1.5f));

  // One pen, one style; the third stroke's colour makes a second.
  EXPECT_EQ(styles[0], styles[1]);
  EXPECT_NE(styles[0], styles[2]);
  const float width = 2.0f * 2540.0f / 72.0f, height = 3.0f * 2540.0f / 72.0f;
  for (const ExGuid& style : {styles[0], styles[2]}) {
    EXPECT_EQ(style.n, 1u);
    EXPECT_EQ(after.stored(style).jcid, kInkStyleJcid);
    EXPECT_EQ(after.value(style, kInkDimensionsPid), ink_dimension_table(false, false));
    EXPECT_EQ(after.value(style, kInkHeightPid), f32s({height}));
    EXPECT_EQ(after.value(style, kInkWidthPid), f32s({width}));
    EXPECT_EQ(after.property(style, kIgnorePressurePid)->id, kIgnorePressurePid | 0x80000000u);
  }
  EXPECT_EQ(after.property_ids(styles[0]), (std::vector<std::uint32_t>{kInkDimensionsPid, kInkHeightPid, kInkWidthPid,
                                                                       kIgnorePressurePid | 0x80000000u}));
  EXPECT_EQ(after.property_ids(styles[2]), (std::vector<std::uint32_t>{kInkDimensionsPid, kInkHeightPid, kInkWidthPid,
                                                                       kInkColorPid, kIgnorePressurePid | 0x80000000u}));
  EXPECT_EQ(after.value(styles[2], kInkColorPid), le32(0x00FF0000u));
}

TEST(AddInk, LookAlikeStrokesShareAStyle) {
  struct Case {
    const char* name;
    std::function<void(InkStroke&)> second;
    bool shared;
  };
  const std::vector<Case> cases{
      {"the same pen", [](InkStroke&) {}, true},
      {"another colour", [](InkStroke& s) { s.color = 0x123456u; }, false},
      {"pressure", [](InkStroke& s) { s.pressure = {0.5f, 0.5f}; }, false},
      {"a transparency", [](InkStroke& s) { s.transparency = 0x80; }, false},
      {"a pen tip", [](InkStroke& s) { s.pen_tip = 1; }, false},
      {"a raster operation", [](InkStroke& s) { s.raster_operation = 9; }, false},
      {"a wider pen", [](InkStroke& s) { s.width = 2.5f; }, false},
      {"a taller pen", [](InkStroke& s) { s.height = 2.5f; }, false},
      {"other points", [](InkStroke& s) { s.points = {{100, 100}}; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkStroke second = pen_stroke(2);
    c.second(second);
    const After after = added(InkPage{}, drawing({pen_stroke(1), second}));
    ASSERT_TRUE(after.working);
    const ExGuid first_style = after.reference(new_id(1), kStrokeStylePid);
    const ExGuid second_style = after.reference(new_id(2), kStrokeStylePid);
    EXPECT_EQ(first_style == second_style, c.shared);
  }
}

TEST(AddInk, StrokeAndStyleValues) {
  struct Case {
    const char* name;
    InkStroke stroke;
    std::uint8_t bias;
    Bytes origin;
    bool pressure;
  };
  InkStroke highlighter = pen_stroke(1);
  highlighter.raster_operation = 9;
  InkStroke plain_raster = pen_stroke(1);
  plain_raster.raster_operation = 13;
  InkStroke dot = pen_stroke(1, {{72, 36}});
  dot.width = 2;
  dot.height = 2;
  InkStroke pressed = pen_stroke(1);
  pressed.pressure = {0.5f, 1.0f};
  const std::vector<Case> cases{
      {"a highlighter", highlighter, 2, stroke_origin(-1, -1.5f), false},
      {"another raster operation", plain_raster, 0, stroke_origin(-1, -1.5f), false},
      {"one point with a 2 x 2 pen", dot, 0, f32s({(72 - 1) / 36.0f, (36 - 1) / 36.0f}), false},
      {"pressure", pressed, 0, stroke_origin(-1, -1.5f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const After after = added(InkPage{}, drawing({c.stroke}));
    ASSERT_TRUE(after.working);
    EXPECT_EQ(after.value(new_id(1), kStrokeBiasPid), Bytes{c.bias});
    EXPECT_EQ(after.value(new_id(1), kStrokeOriginPid), c.origin);
    const ExGuid style = after.reference(new_id(1), kStrokeStylePid);
    EXPECT_EQ(after.value(style, kInkDimensionsPid), ink_dimension_table(false, c.pressure));
    EXPECT_EQ(after.value(style, kInkDimensionsPid).size(), c.pressure ? 96u : 64u);
    EXPECT_EQ(after.property(style, kIgnorePressurePid).has_value(), !c.pressure);
    if (c.stroke.raster_operation) {
      EXPECT_EQ(after.value(style, kRasterOperationPid), Bytes{*c.stroke.raster_operation});
    }
  }
}

TEST(AddInk, StrokeIndexesFollowThoseOfThePage) {
  struct Case {
    const char* name;
    std::uint32_t stored;
    bool indexed;
    std::uint32_t first;
  };
  const std::vector<Case> cases{
      {"no ink on the page", 0, false, 1},
      {"stored strokes 1 to 7", 7, true, 8},
      {"stored strokes without indexes", 3, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const After after = added(InkPage(c.stored, c.indexed), drawing({pen_stroke(1), pen_stroke(2), pen_stroke(3)}));
    ASSERT_TRUE(after.working);
    for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(after.value(new_id(k + 1), kStrokeIndexPid), le32(c.first + k));
  }
}

TEST(AddInk, Shapes) {
  struct Case {
    const char* name;
    InkShape shape;
    std::uint8_t kind;
    std::uint32_t pid;
    Bytes numbers;
  };
  const std::vector<Case> cases{
      {"a line", ink_shape::Line{{18, 36}, {72, 9}}, 11, kInkLinePid, f32s({0.5f, 1.0f, 2.0f, 0.25f})},
      // The anchors are unit-square numbers and stay as they are.
      {"a closed shape", ink_shape::Closed{{72, 0, 0, 36, 18, 9}, {{0.5f, 0}, {1, 0.5f}}}, 12, kInkAnchorsPid,
       f32s({2, 0, 0, 1, 0.5f, 0.25f, 0.5f, 0, 1, 0.5f})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ink ink = drawing({pen_stroke(1), pen_stroke(2)});
    ink.shape = c.shape;
    const After after = added(InkPage{}, ink);
    ASSERT_TRUE(after.working);
    EXPECT_EQ(after.property_ids(kInk),
              (std::vector<std::uint32_t>{kModifiedPid, kInkShapeKindPid, c.pid, kInkKindPid, kInkDataPid}));
    EXPECT_EQ(after.value(kInk, kInkShapeKindPid), Bytes{c.kind});
    EXPECT_EQ(after.value(kInk, c.pid), c.numbers);
    EXPECT_EQ(after.value(kInk, kInkKindPid), le32(2));
    const auto [kind, numbers] = ink_shape_properties(c.shape);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(numbers.id, c.pid);
    EXPECT_EQ(numbers.value, c.numbers);
    for (const InkStroke& stroke : ink.strokes) {
      EXPECT_EQ(after.property_ids(stroke.id), (std::vector<std::uint32_t>{kStrokePathPid, kStrokeStylePid}));
    }
    const ExGuid style = after.reference(new_id(1), kStrokeStylePid);
    EXPECT_EQ(after.reference(new_id(2), kStrokeStylePid), style);
    EXPECT_EQ(after.value(style, kInkDimensionsPid), ink_dimension_table(true, false));
    EXPECT_FALSE(after.property(style, kIgnorePressurePid));
  }
}

TEST(AddInk, RefusalsLeaveThePageAsItWas) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const InkPage page(2);
  struct Case {
    const char* name;
    std::function<void(Ink&)> change;
    std::string message;
  };
  const auto stroke = [](std::function<void(InkStroke&)> f) { return [f](Ink& ink) { f(ink.strokes[1]); }; };
  const std::vector<Case> cases{
      {"nested groups", [](Ink& ink) { ink.groups.push_back(drawing({pen_stroke(7)})); }, kInkGroups},
      {"no strokes", [](Ink& ink) { ink.strokes.clear(); }, kInkWithoutStrokes},
      {"a width", [](Ink& ink) { ink.layout.max_width = 100; }, kInkSizes},
      {"a height", [](Ink& ink) { ink.layout.max_height = 100; }, kInkSizes},
      {"a reserved width", [](Ink& ink) { ink.layout.reserved_width = 100; }, kInkSizes},
      {"a user-set width", [](Ink& ink) { ink.layout.width_set_by_user = false; }, kInkSizes},
      {"x without y", [](Ink& ink) { ink.layout.x = 10; }, kInkPosition},
      {"y without x", [](Ink& ink) { ink.layout.y = 10; }, kInkPosition},
      {"a shape that is not a number", [=](Ink& ink) { ink.shape = ink_shape::Line{{0, kNaN}, {1, 1}}; }, kInkShapeNumbers},
      {"a stroke without points", stroke([](InkStroke& s) { s.points.clear(); }), kStrokeWithoutPoints},
      {"a pen width of 0", stroke([](InkStroke& s) { s.width = 0; }), kStrokeNumbers},
      {"a negative pen height", stroke([](InkStroke& s) { s.height = -1; }), kStrokeNumbers},
      {"a pen too wide for HIMETRIC", stroke([](InkStroke& s) { s.width = 3e38f; }), kStrokeNumbers},
      {"an infinite point", stroke([=](InkStroke& s) { s.points[0].first = kInf; }), kStrokeNumbers},
      {"a point that is not a number", stroke([=](InkStroke& s) { s.points[1].second = kNaN; }), kStrokeNumbers},
      {"a point beyond the coordinate range", stroke([](InkStroke& s) { s.points[1].first = 1e8f; }), kStrokeRange},
      {"three points, two pressure levels", stroke([](InkStroke& s) {
         s.points.push_back({1, 1});
         s.pressure = {0.5f, 0.5f};
       }),
       kStrokePressure},
      {"a pressure that is not a number", stroke([=](InkStroke& s) { s.pressure = {0.5f, kNaN}; }), kStrokePressure},
      {"a zero stroke identity", stroke([](InkStroke& s) { s.id = ExGuid{Guid{}, 3}; }),
       ex_guid_text(ExGuid{Guid{}, 3}) + " already exists"},
      {"a stroke identity on the page", [&](Ink& ink) { ink.strokes[1].id = page.strokes[0]; },
       ex_guid_text(page.strokes[0]) + " already exists"},
      {"the ink's own identity", stroke([](InkStroke& s) { s.id = kInk; }), ex_guid_text(kInk) + " already exists"},
      {"a stroke identity twice", stroke([](InkStroke& s) { s.id = new_id(1); }),
       ex_guid_text(new_id(1)) + " already exists"},
      {"an ink identity on the page", [&](Ink& ink) { ink.id = page.ink; }, ex_guid_text(page.ink) + " already exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ink ink = drawing({pen_stroke(1), pen_stroke(2)});
    c.change(ink);
    auto before = page.open();
    ASSERT_TRUE(before);
    const After after = run(page, [&](const PageOpContext& context) { return add_ink(context, ink, std::nullopt); },
                            c.message);
    ASSERT_TRUE(after.working);
    EXPECT_EQ(after.s->stored_bytes(), before->stored_bytes());
  }
}

TEST(AddInk, APositionFromTheLayout) {
  Ink ink = drawing({pen_stroke(1)});
  ink.layout.x = 72;
  ink.layout.y = 18;
  const After after = added(InkPage{}, ink);
  ASSERT_TRUE(after.working);
  EXPECT_EQ(after.value(kInk, kLayoutXPid), f32s({2.0f}));
  EXPECT_EQ(after.value(kInk, kLayoutYPid), f32s({0.5f}));
  EXPECT_EQ(after.object(kInk).layout.x, 72.0f);
  EXPECT_EQ(after.object(kInk).layout.y, 18.0f);
}

// Ink inserted as a new paragraph: the ink becomes the paragraph's only content, in place of the empty
// text of the paragraph's shell.
TEST(AddInk, IntoANewParagraph) {
  const InkPage page;
  PageParagraph paragraph;
  paragraph.id = new_id(20);
  paragraph.content = drawing({pen_stroke(1), pen_stroke(2)});
  const After after = run(page, [&](const PageOpContext& context) {
    return insert_at_anchor(context, page.outline, insert_anchor::AtEnd{}, paragraph, std::nullopt);
  });
  ASSERT_TRUE(after.working);
  EXPECT_EQ(after.object(page.outline).children, (std::vector<ExGuid>{page.paragraph, paragraph.id}));
  EXPECT_EQ(after.references(paragraph.id, kContentsPid), std::vector<ExGuid>{kInk});
  EXPECT_EQ(after.value(paragraph.id, kModifiedPid), le32(kEditTime32));
  EXPECT_EQ(after.object(page.page).children, std::vector<ExGuid>{page.outline});
  auto model = open_page_model(after.s->section, testing::PageLayout::space());
  ASSERT_TRUE(model) << to_string(model.error());
  const Outline* outline = outline_of(*model, page.outline);
  ASSERT_TRUE(outline);
  ASSERT_EQ(outline->paragraphs.size(), 2u);
  const Ink* ink = std::get_if<Ink>(&outline->paragraphs[1].content);
  ASSERT_TRUE(ink);
  EXPECT_EQ(*ink, drawing({as_stored(pen_stroke(1)), as_stored(pen_stroke(2))}));
}

Edit strokes_edit(const ExGuid& ink, std::vector<InkStroke> add, std::vector<ExGuid> remove) {
  return Edit{kEditFiletime, {op::Page{testing::PageLayout::space(), page_op::Strokes{ink, std::move(add), std::move(remove)}}}};
}

TEST(ApplyStrokes, KeepsTheOthersInOrderAndAppendsTheNewOnes) {
  const InkPage page(3);
  auto s = page.open();
  ASSERT_TRUE(s);
  InkStroke pressed = pen_stroke(1);
  pressed.pressure = {0.25f, 0.75f};
  auto applied = apply_ops(s->section, "Ann", strokes_edit(page.ink, {pressed}, {page.strokes[1]}));
  ASSERT_TRUE(applied) << to_string(applied.error());
  After after{std::move(s)};
  after.working = *working_revision(after.s->section, testing::PageLayout::space());
  EXPECT_EQ(after.references(page.data, kInkStrokesPid), (std::vector<ExGuid>{page.strokes[0], page.strokes[2], new_id(1)}));
  EXPECT_EQ(after.value(page.ink, kModifiedPid), le32(kEditTime32));
  // Indexes continue after the stored ones; the stored style is not reused.
  EXPECT_EQ(after.value(new_id(1), kStrokeIndexPid), le32(4));
  const ExGuid style = after.reference(new_id(1), kStrokeStylePid);
  EXPECT_NE(style, page.style);
  EXPECT_EQ(after.value(style, kInkDimensionsPid), ink_dimension_table(false, true));
  EXPECT_EQ(after.value(new_id(1), kStrokePathPid), encode_ink_path(pressed));
}

TEST(ApplyStrokes, RefusalsLeaveThePageAsItWas) {
  const InkPage page(3);
  struct Case {
    const char* name;
    std::function<Edit(const InkPage&)> edit;
    std::function<void(testing::PageLayout&, const InkPage&)> layout;
    std::string message;
  };
  const auto none = [](testing::PageLayout&, const InkPage&) {};
  const std::vector<Case> cases{
      {"not ink", [](const InkPage& p) { return strokes_edit(p.outline, {}, {}); }, none, "Select ink"},
      {"a stroke of no ink removed", [](const InkPage& p) { return strokes_edit(p.ink, {}, {p.paragraph}); }, none,
       ex_guid_text(page.paragraph) + " is not on the page"},
      {"an added stroke on the page", [](const InkPage& p) {
         InkStroke s = pen_stroke(1);
         s.id = p.strokes[1];
         return strokes_edit(p.ink, {s}, {p.strokes[1]});
       },
       none, ex_guid_text(page.strokes[1]) + " already exists"},
      {"an added stroke twice", [](const InkPage& p) { return strokes_edit(p.ink, {pen_stroke(1), pen_stroke(1)}, {}); },
       none, ex_guid_text(new_id(1)) + " already exists"},
      {"an added stroke without points",
       [](const InkPage& p) { return strokes_edit(p.ink, {pen_stroke(1, {})}, {}); }, none, kStrokeWithoutPoints},
      {"grouped ink", [](const InkPage& p) { return strokes_edit(p.ink, {}, {}); },
       [](testing::PageLayout& layout, const InkPage& p) {
         const ExGuid group = layout.add(kInkJcid, {});
         layout.set(p.ink, testing::refs(kChildrenPid, {group}));
       },
       kGroupedInk},
      {"ink without data", [](const InkPage& p) { return strokes_edit(p.ink, {pen_stroke(1)}, {}); },
       [](testing::PageLayout& layout, const InkPage& p) { layout.remove(p.ink, kInkDataPid); }, kInkWithoutData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkPage changed(3);
    c.layout(changed.layout, changed);
    auto s = changed.open();
    ASSERT_TRUE(s);
    const auto before = s->stored_bytes();
    auto applied = apply_ops(s->section, "Ann", c.edit(changed));
    ASSERT_FALSE(applied);
    EXPECT_EQ(to_string(applied.error()), c.message);
    s->working = *working_revision(s->section, testing::PageLayout::space());
    EXPECT_EQ(s->stored_bytes(), before);
  }
}

// Ink added on the page and in a paragraph, then strokes dropped and added, committed and reopened: the
// page model holds the strokes at their stored precision, and the dropped strokes, with the style only
// they used, are not in the revision the commit wrote.
TEST(Ink, CommittedAndReopened) {
  InkPage page(2);
  // A second stored style, used by the second stroke alone.
  const ExGuid lone_style = page.layout.add(kInkStyleJcid, {{kInkDimensionsPid, ink_dimension_table(false, false)},
                                                            testing::f32_of(kInkHeightPid, 50.0f),
                                                            testing::f32_of(kInkWidthPid, 50.0f)});
  page.layout.set(page.strokes[1], testing::refs(kStrokeStylePid, {lone_style}));
  auto s = page.open();
  ASSERT_TRUE(s);

  Ink free_hand = drawing({pen_stroke(1, {{10, 20}, {5, 20}}), pen_stroke(2, {{100.3f, 7.7f}})});
  free_hand.strokes[0].pressure = {0.5f, 1.0f};
  free_hand.strokes[1].color = 0x000000FFu;
  free_hand.strokes[1].transparency = 0x40;
  free_hand.strokes[1].pen_tip = 1;
  free_hand.layout.x = 36;
  free_hand.layout.y = 72;
  Ink line = drawing({pen_stroke(3, {{0, 0}, {50, 50}})});
  line.id = new_id(10);
  line.shape = ink_shape::Line{{0, 0}, {50.5f, 50}};
  PageParagraph paragraph;
  paragraph.id = new_id(20);
  paragraph.level = 1;
  Ink in_paragraph = drawing({pen_stroke(4)});
  in_paragraph.id = new_id(21);
  paragraph.content = in_paragraph;
  {
    ScopedEditTimeOverride time(kEditFiletime);
    const PageOpContext context{s->section, "Ann", testing::PageLayout::space()};
    for (const Ink* ink : {&free_hand, &line}) {
      auto added_ink = add_ink(context, *ink, std::nullopt);
      ASSERT_TRUE(added_ink) << message_of(added_ink.error());
    }
  }
  const Edit insert{kEditFiletime, {op::Page{testing::PageLayout::space(),
                                             page_op::Insert{page.outline, std::nullopt, {paragraph}}}}};
  auto inserted = apply_ops(s->section, "Ann", insert);
  ASSERT_TRUE(inserted) << to_string(inserted.error());
  InkStroke kept_new = pen_stroke(5, {{1, 1}, {2, 2}, {3, 5}});
  auto rewritten = apply_ops(s->section, "Ann", strokes_edit(page.ink, {kept_new}, {page.strokes[1]}));
  ASSERT_TRUE(rewritten) << to_string(rewritten.error());
  auto dropped = apply_ops(s->section, "Ann", strokes_edit(free_hand.id, {}, {new_id(2)}));
  ASSERT_TRUE(dropped) << to_string(dropped.error());
  const ExGuid dropped_style = [&] {
    auto working = working_revision(s->section, testing::PageLayout::space());
    After view{nullptr, *working};
    return view.reference(new_id(2), kStrokeStylePid);
  }();

  auto committed = commit_section(s->section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  const Bytes image = current_image(s->section);
  OpenSection reopened = testing::open_or_fail(image);
  auto model = open_page_model(reopened, testing::PageLayout::space());
  ASSERT_TRUE(model) << to_string(model.error());
  std::vector<const Ink*> drawings;
  for (const PageObject& object : model->objects) {
    if (const auto* ink = std::get_if<Ink>(&object)) drawings.push_back(ink);
  }
  ASSERT_EQ(drawings.size(), 3u);

  const Ink* stored = drawings[0];
  EXPECT_EQ(stored->id, page.ink);
  ASSERT_EQ(stored->strokes.size(), 2u);
  EXPECT_EQ(stored->strokes[0].id, page.strokes[0]);
  EXPECT_EQ(stored->strokes[1], as_stored(kept_new));

  const Ink* drawn = drawings[1];
  EXPECT_EQ(drawn->id, free_hand.id);
  EXPECT_EQ(drawn->layout.x, 36.0f);
  EXPECT_EQ(drawn->layout.y, 72.0f);
  ASSERT_EQ(drawn->strokes.size(), 1u);
  EXPECT_EQ(drawn->strokes[0], as_stored(free_hand.strokes[0]));

  const Ink* shaped = drawings[2];
  EXPECT_EQ(shaped->id, line.id);
  EXPECT_EQ(shaped->shape, std::optional<InkShape>(ink_shape::Line{{0, 0}, {50.5f, 50}}));
  ASSERT_EQ(shaped->strokes.size(), 1u);
  EXPECT_EQ(shaped->strokes[0].points, normalized_stroke(line.strokes[0]).points);

  const Outline* outline = outline_of(*model, page.outline);
  ASSERT_TRUE(outline);
  ASSERT_EQ(outline->paragraphs.size(), 2u);
  const Ink* held = std::get_if<Ink>(&outline->paragraphs[1].content);
  ASSERT_TRUE(held);
  Ink expected_held = in_paragraph;
  expected_held.strokes = {as_stored(pen_stroke(4))};
  EXPECT_EQ(*held, expected_held);

  // Dropped strokes and the style only one of them used are unreachable in the written revision: gone
  // from the reopened page; stored ones are declared there with no references left (the format's
  // deletion), and the one added and dropped before the commit is not written at all.
  auto working = working_revision(reopened, testing::PageLayout::space());
  ASSERT_TRUE(working);
  auto read = testing::read_back(image);
  ASSERT_TRUE(read);
  auto revision = load_active_default_revision(read->revisions, testing::PageLayout::space());
  ASSERT_TRUE(revision) << to_string(revision.error());
  auto reachable = reachable_object_ids(*revision);
  ASSERT_TRUE(reachable);
  struct Gone {
    ExGuid id;
    bool stored_before;
  };
  for (const Gone& gone : {Gone{page.strokes[1], true}, Gone{lone_style, true}, Gone{new_id(2), false},
                           Gone{dropped_style, false}}) {
    SCOPED_TRACE(ex_guid_text(gone.id));
    EXPECT_FALSE((*working)->objects.revision.objects.contains(gone.id));
    EXPECT_FALSE((*working)->view.decoded.objects.contains(gone.id));
    EXPECT_FALSE(std::ranges::binary_search(*reachable, gone.id));
    const auto declared = revision->objects.find(gone.id);
    ASSERT_EQ(declared != revision->objects.end(), gone.stored_before);
    if (gone.stored_before) {
      EXPECT_EQ(declared->second.ref_count, 0u);
    }
  }
  // The style the kept stroke shares stays.
  EXPECT_TRUE((*working)->objects.revision.objects.contains(page.style));
}

}  // namespace ink_test
}  // namespace
}  // namespace onestore
