#include "onestore/op/lower/objects.hpp"

#include <algorithm>
#include <vector>

#include "onestore/op/ink.hpp"

namespace onestore {

namespace {

constexpr const char* kInkExtent = "Ink size and groups stay as stored";
constexpr const char* kInkShape = "An ink shape stays as stored";
constexpr const char* kStoredStroke = "A stored stroke keeps its path and pen";
constexpr const char* kStrokeOrder = "Stored strokes keep their order; new ones follow";
constexpr const char* kStoredFile = "A stored file keeps its contents, preview and recording";
constexpr const char* kParagraphFileLayout = "A file in a paragraph keeps its layout";

const InkStroke* stroke_with(std::span<const InkStroke> strokes, const ExGuid& id) {
  auto found = std::ranges::find_if(strokes, [&](const InkStroke& s) { return s.id == id; });
  return found == strokes.end() ? nullptr : &*found;
}

Result<void> lower_paragraph_object(LoweringContext& context, const ParagraphContent& before,
                                    const ParagraphContent& after) {
  if (const auto* picture = std::get_if<Image>(&before)) {
    const auto* now = std::get_if<Image>(&after);
    if (!now || *now == *picture) return {};
    return push_page_op(context, page_op::Picture{now->id, now->layout, now->alt});
  }
  if (const auto* file = std::get_if<Attachment>(&before)) {
    const auto* now = std::get_if<Attachment>(&after);
    if (!now || *now == *file) return {};
    if (auto kept = check_stored_file_unchanged(*file, *now); !kept) return kept;
    if (!(now->layout == file->layout)) return fail(kParagraphFileLayout, 0);
    return push_page_op(context, page_op::Attachment{now->id, now->filename, now->source_path, now->size});
  }
  if (const auto* ink = std::get_if<Ink>(&before)) {
    const auto* now = std::get_if<Ink>(&after);
    if (!now || *now == *ink) return {};
    return lower_ink_strokes(context, *ink, *now);
  }
  return {};  // text, tables and the rest belong to other phases; kind changes to the acceptance checks
}

}  // namespace

Result<void> check_stored_file_unchanged(const Attachment& before, const Attachment& after) {
  if (before.bytes != after.bytes || before.preview != after.preview || before.recording != after.recording) {
    return fail(kStoredFile, 0);
  }
  return {};
}

Result<void> lower_paragraph_objects(LoweringContext& context, const IndexedPage& before, const IndexedPage& after) {
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    auto old = before.paragraphs.find(id);
    if (old == before.paragraphs.end()) continue;
    if (auto lowered = lower_paragraph_object(context, old->second->content, paragraph->content); !lowered) {
      return lowered;
    }
  }
  return {};
}

Result<void> lower_ink_strokes(LoweringContext& context, const Ink& before, const Ink& after) {
  const Layout& was = before.layout;
  const Layout& now = after.layout;
  if (!(was.max_width == now.max_width) || was.width_set_by_user != now.width_set_by_user ||
      !(was.max_height == now.max_height) || !(was.reserved_width == now.reserved_width) ||
      before.groups != after.groups) {
    return fail(kInkExtent, 0);
  }
  // No operation rewrites a stored shape: lowering an empty stroke change for it would drop the edit.
  if (before.shape != after.shape) return fail(kInkShape, 0);

  const bool position_kept = was.x == now.x && was.y == now.y;
  if (!position_kept) {
    if (!now.x || !now.y) return fail(kInkPosition, 0);
    if (auto moved = push_page_op(context, page_op::Outline{after.id, outline_edit::Position{*now.x, *now.y}}); !moved) {
      return moved;
    }
    if (before.strokes == after.strokes) return {};
  }

  std::vector<InkStroke> add;
  for (const InkStroke& stroke : after.strokes) {
    const InkStroke* stored = stroke_with(before.strokes, stroke.id);
    if (!stored) {
      add.push_back(stroke);
    } else if (!(*stored == stroke)) {
      return fail(kStoredStroke, 0);
    }
  }
  std::vector<ExGuid> remove;
  std::vector<ExGuid> expected;
  for (const InkStroke& stroke : before.strokes) {
    if (stroke_with(after.strokes, stroke.id)) {
      expected.push_back(stroke.id);
    } else {
      remove.push_back(stroke.id);
    }
  }
  for (const InkStroke& stroke : add) expected.push_back(stroke.id);
  if (!std::ranges::equal(expected, after.strokes, {}, {}, &InkStroke::id)) return fail(kStrokeOrder, 0);

  // What the stored ink takes, checked here as the store checks it: refused there, the recorded edit
  // would fail on every publish.
  if (!before.groups.empty()) return fail(kGroupedInk, 0);
  for (const InkStroke& stroke : add) {
    if (auto storable = check_stroke(stroke); !storable) return storable;
  }
  return push_page_op(context, page_op::Strokes{after.id, std::move(add), std::move(remove)});
}

}  // namespace onestore
