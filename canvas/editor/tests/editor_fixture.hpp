// Pages for the editor's tests: the shared canvas fonts and layout context, page models built from the
// document tests' paragraphs (body outlines of given texts, tables, pictures, attached files, ink and a
// title with its date block), and the editor of such a page as open_page makes it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "canvas/editor/open.hpp"
#include "canvas/outline/tests/outline_fixture.hpp"

namespace canvas::testing {

inline const LayoutContext& editor_context() { return shared_context(); }

// Text paragraphs, one per text, all at level 1.
inline std::vector<PageParagraph> text_paragraphs(Ids& ids, const std::vector<std::string>& texts) {
  std::vector<PageParagraph> out;
  for (const std::string& text : texts) out.push_back(text_paragraph(ids, text));
  return out;
}

// A body outline at (x, y), `width` points wide (its maximum width), holding the paragraphs.
inline onestore::Outline body_outline(Ids& ids, std::vector<PageParagraph> paragraphs, float x = 36.0f,
                                      float y = 86.4f, float width = 400.0f) {
  onestore::Outline outline;
  outline.id = ids.next();
  outline.layout.x = x;
  outline.layout.y = y;
  outline.layout.max_width = width;
  outline.indents = {18.0f, 0.0f, 27.0f, 27.0f};
  outline.paragraphs = std::move(paragraphs);
  return outline;
}
inline onestore::Outline text_outline(Ids& ids, const std::vector<std::string>& texts, float x = 36.0f,
                                      float y = 86.4f, float width = 400.0f) {
  return body_outline(ids, text_paragraphs(ids, texts), x, y, width);
}

// A free picture of `width` × `height` points with a few data bytes, unless `bytes` is false.
inline onestore::Image picture_object(Ids& ids, float x, float y, float width, float height, bool bytes = true) {
  onestore::Image image;
  image.id = ids.next();
  image.layout.x = x;
  image.layout.y = y;
  image.layout.max_width = width;
  image.layout.max_height = height;
  image.size = onestore::Point{width, height};
  if (bytes) image.bytes = onestore::SharedBytes(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
  return image;
}

inline onestore::Attachment attachment_object(Ids& ids, std::string filename, std::optional<float> x,
                                              std::optional<float> y) {
  onestore::Attachment attachment;
  attachment.id = ids.next();
  attachment.filename = std::move(filename);
  attachment.layout.x = x;
  attachment.layout.y = y;
  attachment.bytes = onestore::SharedBytes(std::vector<std::uint8_t>{'d', 'a', 't', 'a'});
  return attachment;
}

// An ink drawing of one stroke through the points, pen 2 × 2 points.
inline onestore::Ink ink_object(Ids& ids, std::vector<onestore::Point> points, std::optional<float> x = std::nullopt,
                                std::optional<float> y = std::nullopt) {
  onestore::Ink ink;
  ink.id = ids.next();
  ink.layout.x = x;
  ink.layout.y = y;
  onestore::InkStroke stroke;
  stroke.id = ids.next();
  stroke.points = std::move(points);
  stroke.width = 2.0f;
  stroke.height = 2.0f;
  ink.strokes.push_back(std::move(stroke));
  return ink;
}

inline PageParagraph date_line(Ids& ids, std::string text, onestore::DateField field) {
  PageParagraph p = text_paragraph(ids, std::move(text));
  std::get<onestore::TextObject>(p.content).date_field = field;
  return p;
}

// A page title: the title's own text (its `title` flag set) and, unless `date` is empty, the date block of
// a date and a time line, named by the title's `date`.
inline onestore::Title title_object(Ids& ids, const std::string& text, const std::string& date = "Monday, 1 June 2026",
                                    const std::string& time = "09:30") {
  onestore::Title title;
  title.id = ids.next();
  onestore::Outline own;
  own.id = ids.next();
  own.title = true;
  own.layout.max_width = 468.0f;
  own.paragraphs = text_paragraphs(ids, {text});
  title.outlines.push_back(std::move(own));
  if (!date.empty()) {
    onestore::Outline block;
    block.id = ids.next();
    block.layout.y = 0.0f;
    block.layout.max_width = 468.0f;
    block.paragraphs.push_back(date_line(ids, date, onestore::DateField::Date));
    if (!time.empty()) block.paragraphs.push_back(date_line(ids, time, onestore::DateField::Time));
    title.date = block.id;
    title.outlines.push_back(std::move(block));
  }
  return title;
}

// 1 June 2026 as a FILETIME.
inline constexpr std::uint64_t kTestCreated = 134247456000000000ull;

inline onestore::Page page_of(std::vector<onestore::PageObject> objects,
                              std::optional<std::uint64_t> created = kTestCreated) {
  onestore::Page page;
  page.title = "Test page";
  page.created = created;
  page.objects = std::move(objects);
  return page;
}

// A page of one title and one body outline per list of texts.
inline onestore::Page text_page(Ids& ids, const std::vector<std::vector<std::string>>& outlines,
                                const std::string& title = "Test page") {
  std::vector<onestore::PageObject> objects;
  objects.push_back(title_object(ids, title));
  float y = 86.4f;
  for (const auto& texts : outlines) {
    objects.push_back(text_outline(ids, texts, 36.0f, y));
    y += 100.0f;
  }
  return page_of(std::move(objects));
}

inline std::expected<PageEditor, EditorError> open_test_page(onestore::Page page) {
  return open_page(std::move(page), editor_context());
}

// The outline of a stored page with that identity; a failed test (and an empty outline) without one.
inline onestore::Outline& stored_outline(onestore::Page& page, const ExGuid& id) {
  for (onestore::PageObject& object : page.objects)
    if (auto* outline = std::get_if<onestore::Outline>(&object); outline && outline->id == id) return *outline;
  ADD_FAILURE() << "no such outline";
  static onestore::Outline none;
  return none;
}

// The editor of the page, failing the test (and giving an empty editor) when it does not open.
inline PageEditor opened(onestore::Page page) {
  auto editor = open_test_page(std::move(page));
  if (!editor) {
    ADD_FAILURE() << "the page does not open: " << debug_text(editor.error());
    return {};
  }
  return std::move(*editor);
}

// The editor of one outline of the texts, failing the test when it does not open.
inline PageEditor opened_texts(Ids& ids, const std::vector<std::string>& texts) {
  return opened(page_of({text_outline(ids, texts)}));
}

// An undo or a redo brings what the store keeps unlinked back under fresh identities: a paragraph (its
// own, its content's, its table's rows' and cells' and its lists'), an outline. What the actual paragraphs
// renewed: each identity `expected` does not hold, standing where `expected` holds one that `actual` no
// longer does, with the one it stands for.
// One identity renewed: `a` stands where `e` stood, `expected` not holding `a` and `actual` no longer `e`.
inline void pair_renewed(std::map<ExGuid, ExGuid>& back, const std::set<ExGuid>& in_actual,
                         const std::set<ExGuid>& in_expected, const ExGuid& a, const ExGuid& e) {
  if (a != e && !in_expected.contains(a) && !in_actual.contains(e)) back.emplace(a, e);
}

inline std::map<ExGuid, ExGuid> renewed_identities(const std::vector<PageParagraph>& actual,
                                                   const std::vector<PageParagraph>& expected) {
  const auto ids = [](std::span<const PageParagraph> paragraphs) {
    const std::vector<ExGuid> all = onestore::paragraph_object_ids(paragraphs);
    return std::set<ExGuid>(all.begin(), all.end());
  };
  const std::set<ExGuid> in_actual = ids(actual);
  const std::set<ExGuid> in_expected = ids(expected);
  std::map<ExGuid, ExGuid> back;
  const auto pair = [&](const ExGuid& a, const ExGuid& e) { pair_renewed(back, in_actual, in_expected, a, e); };
  const auto match = [&](auto& self, std::span<const PageParagraph> as, std::span<const PageParagraph> es) -> void {
    for (std::size_t i = 0; i < std::min(as.size(), es.size()); ++i) {
      const PageParagraph& a = as[i];
      const PageParagraph& e = es[i];
      pair(a.id, e.id);
      for (std::size_t l = 0; l < std::min(a.lists.size(), e.lists.size()); ++l) pair(a.lists[l], e.lists[l]);
      if (a.content.index() == e.content.index()) pair(content_id(a), content_id(e));
      const auto* atable = std::get_if<onestore::Table>(&a.content);
      const auto* etable = std::get_if<onestore::Table>(&e.content);
      if (!atable || !etable) continue;
      for (std::size_t r = 0; r < std::min(atable->rows.size(), etable->rows.size()); ++r) {
        pair(atable->rows[r].id, etable->rows[r].id);
        const auto& acells = atable->rows[r].cells;
        const auto& ecells = etable->rows[r].cells;
        for (std::size_t c = 0; c < std::min(acells.size(), ecells.size()); ++c) {
          pair(acells[c].id, ecells[c].id);
          self(self, acells[c].paragraphs, ecells[c].paragraphs);
        }
      }
    }
  };
  match(match, actual, expected);
  return back;
}

// The identity through the renewal taken back.
inline ExGuid taken_back(const ExGuid& id, const std::map<ExGuid, ExGuid>& back) {
  const auto found = back.find(id);
  return found == back.end() ? id : found->second;
}

// Page objects come back renewed too (a picture, a file, a drawing with its strokes and nested
// drawings, a drawing's erased strokes): what a list of identities paired by place renewed, by the same
// rule; an unset identity pairs with nothing.
using IdentityList = std::vector<std::optional<ExGuid>>;
inline std::map<ExGuid, ExGuid> renewed_identities(const IdentityList& actual, const IdentityList& expected) {
  const auto ids = [](const IdentityList& list) {
    std::set<ExGuid> out;
    for (const auto& id : list) {
      if (id) out.insert(*id);
    }
    return out;
  };
  const std::set<ExGuid> in_actual = ids(actual);
  const std::set<ExGuid> in_expected = ids(expected);
  std::map<ExGuid, ExGuid> back;
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (actual[i] && expected[i]) pair_renewed(back, in_actual, in_expected, *actual[i], *expected[i]);
  }
  return back;
}
// A drawing's identities in the order they pair in: its own, its strokes', its nested drawings'.
inline void drawing_identities(const onestore::Ink& ink, IdentityList& out) {
  out.emplace_back(ink.id);
  for (const onestore::InkStroke& stroke : ink.strokes) out.emplace_back(stroke.id);
  for (const onestore::Ink& group : ink.groups) drawing_identities(group, out);
}
inline IdentityList renewals_undone(IdentityList actual, const IdentityList& expected) {
  const auto back = renewed_identities(actual, expected);
  for (auto& id : actual) {
    if (id) id = taken_back(*id, back);
  }
  return actual;
}
// A value of the model with the renewed identities taken back through every identity field it has.
template <class Codec, class T>
T renewals_undone(T value, const std::map<ExGuid, ExGuid>& back) {
  auto take_back = [&](ExGuid& id) -> onestore::Result<void> {
    id = taken_back(id, back);
    return {};
  };
  EXPECT_TRUE(Codec::identities(value, take_back));
  return value;
}
inline std::vector<onestore::PageOp> renewals_undone(std::vector<onestore::PageOp> actual,
                                                     const std::map<ExGuid, ExGuid>& back) {
  for (onestore::PageOp& op : actual) op = renewals_undone<onestore::json::Enum<onestore::PageOp>>(std::move(op), back);
  return actual;
}

// The actual paragraphs with what they renewed taken back wherever it occurs (every identity field of
// the model, a parent link too), so they compare with `expected` up to those identities; any other
// difference of identities stays.
inline std::vector<PageParagraph> renewals_undone(std::vector<PageParagraph> actual,
                                                  const std::vector<PageParagraph>& expected) {
  const std::map<ExGuid, ExGuid> back = renewed_identities(actual, expected);
  for (PageParagraph& paragraph : actual) {
    paragraph = renewals_undone<onestore::json::Record<PageParagraph>>(std::move(paragraph), back);
  }
  return actual;
}

inline OutlineDocument renewals_undone(OutlineDocument actual, const OutlineDocument& expected) {
  actual.paragraphs = renewals_undone(std::move(actual.paragraphs), expected.paragraphs);
  return actual;
}

}  // namespace canvas::testing
