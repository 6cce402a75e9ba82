// Whether the page the store ends up with is the page the editor shows: the editor's outlines and their
// documents, its objects in order with their tags and places, compared with a stored page opened again;
// and the editor's recorded page operations taken and resolved on a page model.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/tests/editor_changes_fixture.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "onestore/onestore.hpp"

namespace canvas::testing {


// Every outline the editor holds, by identity, with its document's paragraphs.
inline std::map<ExGuid, std::vector<PageParagraph>> outline_documents(const PageEditor& editor) {
  std::map<ExGuid, std::vector<PageParagraph>> out;
  for (const EditableOutline& outline : editor.outlines) out.emplace(outline.identity, outline.document.paragraphs);
  return out;
}

// The documents up to the identities an undo or a redo renews (renewals_undone), outline by outline.
using Documents = std::map<ExGuid, std::vector<PageParagraph>>;
// An outline renewed whole is taken back to the identity, held only by `expected`, whose paragraphs it
// gives up to their renewals.
inline Documents renewals_undone(Documents actual, const Documents& expected) {
  Documents out;
  for (auto& [outline, paragraphs] : actual) {
    ExGuid key = outline;
    if (const auto found = expected.find(outline); found != expected.end()) {
      paragraphs = renewals_undone(std::move(paragraphs), found->second);
    } else {
      for (const auto& [candidate, wanted] : expected) {
        if (actual.contains(candidate) || renewals_undone(paragraphs, wanted) != wanted) continue;
        key = candidate;
        paragraphs = renewals_undone(std::move(paragraphs), wanted);
        break;
      }
    }
    out.insert_or_assign(key, std::move(paragraphs));
  }
  return out;
}

// The same, without the empty paragraphs the editor gave outlines without text and has not sent to the
// store (each opening makes its own).
inline std::map<ExGuid, std::vector<PageParagraph>> stored_documents(const PageEditor& editor) {
  auto out = outline_documents(editor);
  for (const auto& [outline, deferred] : editor.deferred_paragraphs) {
    if (deferred.sent) continue;
    const auto found = out.find(outline);
    if (found == out.end()) continue;
    std::erase_if(found->second, [&](const PageParagraph& p) { return p.id == deferred.paragraph.id; });
  }
  return out;
}

// The identities of the pictures, files and drawings in the object list, in order.
inline std::vector<ExGuid> object_order(const PageEditor& editor) {
  std::vector<ExGuid> out;
  for (const CanvasObject& object : editor.objects) {
    if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) out.push_back(picture->image.id);
    if (const auto* file = std::get_if<canvas_object::File>(&object)) out.push_back(file->attachment.id);
    if (const auto* drawing = std::get_if<canvas_object::Drawing>(&object)) out.push_back(drawing->ink.id);
  }
  return out;
}

// Where each outline and free picture stands and how wide it is: x, y, width (the maximum width for an
// outline), height (pictures only); unset as NaN.
using StorePlace = std::array<float, 4>;
inline std::map<ExGuid, StorePlace> places(const PageEditor& editor) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  std::map<ExGuid, StorePlace> out;
  for (const EditableOutline& outline : editor.outlines)
    out[outline.identity] = {outline.x.value_or(none), outline.y.value_or(none), outline.max_width.value_or(none), none};
  for (const CanvasObject& object : editor.objects) {
    if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
      const onestore::Layout& l = picture->image.layout;
      out[picture->image.id] = {l.x.value_or(none), l.y.value_or(none), l.max_width.value_or(none),
                                l.max_height.value_or(none)};
    }
  }
  return out;
}

// The store keeps positions and widths in its own units, so they come back within a hundredth of a point.
inline void expect_same_places(const PageEditor& stored, const PageEditor& editor) {
  const auto kept = places(stored);
  const auto shown = places(editor);
  ASSERT_EQ(kept.size(), shown.size());
  for (const auto& [identity, place] : shown) {
    const auto found = kept.find(identity);
    ASSERT_NE(found, kept.end());
    for (std::size_t i = 0; i < place.size(); ++i) {
      if (std::isnan(place[i])) continue;  // the store may give what the editor leaves open
      EXPECT_NEAR(found->second[i], place[i], 0.01f) << "coordinate " << i;
    }
  }
}

inline std::map<ExGuid, std::vector<onestore::Tag>> object_tags(const PageEditor& editor) {
  std::map<ExGuid, std::vector<onestore::Tag>> out;
  for (const CanvasObject& object : editor.objects) {
    if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) out[picture->image.id] = picture->image.tags;
    if (const auto* file = std::get_if<canvas_object::File>(&object)) out[file->attachment.id] = file->attachment.tags;
  }
  return out;
}

// The stored page, opened again, shows what the editor shows.
inline void expect_shows(const onestore::Page& stored, const PageEditor& editor) {
  auto reopened = open_test_page(stored);
  ASSERT_TRUE(reopened) << "the stored page does not open: " << debug_text(reopened.error());
  const auto kept = stored_documents(*reopened);
  const auto shown = stored_documents(editor);
  ASSERT_EQ(kept.size(), shown.size()) << "the store holds another number of outlines";
  for (const auto& [identity, paragraphs] : shown) {
    const auto found = kept.find(identity);
    ASSERT_NE(found, kept.end()) << "an outline of the editor is not on the stored page";
    const auto expected = as_kept(paragraphs, found->second);
    const auto actual = as_kept(found->second);
    EXPECT_EQ(actual, expected) << "stored:\n" << texts_of(actual) << "editor:\n" << texts_of(expected)
                                << differences(actual, expected);
  }
  EXPECT_EQ(object_order(*reopened), object_order(editor));
  EXPECT_EQ(object_tags(*reopened), object_tags(editor));
  expect_same_places(*reopened, editor);
}

inline std::vector<onestore::PageOp> taken_ops(PageEditor& editor) {
  PendingPageChanges taken = take_page_changes(editor);
  if (const auto* failed = std::get_if<pending_changes::Failed>(&taken)) {
    ADD_FAILURE() << "the page changes failed: " << failed->message;
    return {};
  }
  return std::get<pending_changes::Ok>(std::move(taken)).ops;
}

// A picture of one transparent pixel, a PNG the store accepts.
inline onestore::SharedBytes pixel_png() {
  return onestore::SharedBytes(std::vector<std::uint8_t>{
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
      0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00,
      0x01, 0x7A, 0x5E, 0xAB, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82});
}

// A picture paragraph of that PNG.
inline PageParagraph inline_picture(Ids& ids, float width, float height) {
  PageParagraph p = picture_paragraph(ids, width, height, onestore::Point{width, height});
  std::get<onestore::Image>(p.content).bytes = pixel_png();
  return p;
}

// The page model with the operations resolved on it, each one required to succeed.
inline onestore::Page resolved(onestore::Page page, const std::vector<onestore::PageOp>& ops) {
  for (const onestore::PageOp& op : ops) {
    auto applied = onestore::resolve_page_op(page, op);
    EXPECT_TRUE(applied) << "the page model refuses an operation: " << applied.error().message;
    if (!applied) break;
  }
  return page;
}

// --- A section our own writer makes, holding one page ---

inline constexpr std::uint64_t kEditTime = kTestCreated + 36'000'000'000ull;

inline onestore::PageCreation creation() {
  onestore::PageCreation made;
  made.guid.bytes = {0x5E, 0xC7, 0x10, 0x17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  made.series_guid.bytes = {0x5E, 0xC7, 0x10, 0x17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  made.title = "Store check";
  made.author = "Ann";
  made.created = 1'400'000'000;
  return made;
}

struct StoreSection {
  onestore::OpenSection section;
  ExGuid space;
};

inline std::optional<onestore::OpenSection> reopened(const onestore::OpenSection& section) {
  auto opened_again = onestore::open_section_image(std::make_shared<onestore::ClearArena>(),
                                                   onestore::current_image(section));
  if (!opened_again) {
    ADD_FAILURE() << "the section does not open again: " << onestore::to_string(opened_again.error());
    return std::nullopt;
  }
  return std::move(*opened_again);
}

// Applies the edit to the section, commits it and opens the section again.
inline std::optional<onestore::OpenSection> committed(onestore::OpenSection& section, const onestore::Edit& edit) {
  auto applied = onestore::apply_ops(section, "Ann", edit);
  if (!applied) {
    ADD_FAILURE() << "the store refuses the edit: " << onestore::to_string(applied.error());
    return std::nullopt;
  }
  auto commit = onestore::commit_section(section);
  if (!commit) {
    ADD_FAILURE() << "the commit fails: " << onestore::to_string(commit.error());
    return std::nullopt;
  }
  return reopened(section);
}

// A new section whose one page is the stored page, written by the store and read back.
inline std::optional<StoreSection> section_of(const onestore::Page& page) {
  auto image = onestore::create_section_image("Notes.one", std::nullopt);
  if (!image) {
    ADD_FAILURE() << onestore::to_string(image.error());
    return std::nullopt;
  }
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), *image);
  if (!section) {
    ADD_FAILURE() << onestore::to_string(section.error());
    return std::nullopt;
  }
  const onestore::PageCreation made = creation();
  auto imported = committed(*section, onestore::Edit{kEditTime, {onestore::op::Section{onestore::section_op::Import{made, page}}}});
  if (!imported) return std::nullopt;
  return StoreSection{std::move(*imported), ExGuid{made.guid, 1}};
}

inline std::optional<onestore::Page> page_in(const StoreSection& section) {
  auto model = onestore::open_page_model(section.section, section.space);
  if (!model) {
    ADD_FAILURE() << "the page does not read back: " << onestore::to_string(model.error());
    return std::nullopt;
  }
  return std::move(*model);
}

// The operations applied to the section's page as one edit at `time`, committed, the section opened again
// in its place and its page read back.
inline std::optional<onestore::Page> page_after_ops(StoreSection& section, std::vector<onestore::PageOp> ops,
                                                    std::uint64_t time) {
  onestore::Edit edit{time, {}};
  for (onestore::PageOp& op : ops) edit.ops.emplace_back(onestore::op::Page{section.space, std::move(op)});
  std::optional<onestore::OpenSection> after = committed(section.section, edit);
  if (!after) return std::nullopt;
  section.section = std::move(*after);
  return page_in(section);
}

}  // namespace canvas::testing
