// Page object edits: the object list's insertions and removals with their page operations, tags on
// pictures and files, ink strokes, the page background, objects inside outlines, and the journal replay
// of the object kinds.
//
// Index:
//   1. Finding objects
//   2. Free objects
//   3. Tags and strokes
//   4. The page background
//   5. Objects inside outlines
//   6. Journal replay
#include "canvas/editor/object_edits.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <type_traits>
#include <utility>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/page_changes.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace object_edits_detail {

// The callers check indices and kinds first; reaching these is a broken invariant.
[[noreturn]] void index_out_of_bounds() {
  std::fputs("object index out of bounds\n", stderr);
  std::abort();
}
[[noreturn]] void missing_value(const char* what) {
  std::fprintf(stderr, "missing value: %s\n", what);
  std::abort();
}

void check_insert_index(const PageEditor& editor, std::uint64_t index) {
  if (index > editor.objects.size()) index_out_of_bounds();
}
CanvasObject& object_at(PageEditor& editor, std::uint64_t index) {
  if (index >= editor.objects.size()) index_out_of_bounds();
  return editor.objects[index];
}
CanvasObject take_object(PageEditor& editor, std::uint64_t index) {
  CanvasObject out = std::move(editor.objects[index]);
  editor.objects.erase(editor.objects.begin() + static_cast<std::ptrdiff_t>(index));
  return out;
}

// Inserts the object and records its addition before whatever follows it in the page's order.
void insert_recorded(PageEditor& editor, std::uint64_t index, CanvasObject object, onestore::PageObject stored) {
  check_insert_index(editor, index);
  editor.objects.insert(editor.objects.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
  const ExGuid identity = onestore::page_object_id(stored);
  auto before = next_in_page_order(editor, identity);
  std::vector<onestore::PageOp> ops;
  ops.emplace_back(onestore::page_op::Add{std::move(stored), std::move(before)});
  record_page_ops(editor, std::move(ops));
}

void record_delete(PageEditor& editor, const ExGuid& identity) {
  std::vector<onestore::PageOp> ops;
  ops.emplace_back(onestore::page_op::Delete{identity});
  record_page_ops(editor, std::move(ops));
}

// U, const when T is.
template <class T, class U>
using like_const = std::conditional_t<std::is_const_v<T>, const U, U>;

// The image of a picture object or of a placeholder holding one.
template <class Object>
like_const<Object, onestore::Image>* picture_in(Object& object) {
  if (auto* picture = std::get_if<canvas_object::Picture>(&object)) return &picture->image;
  if (auto* placeholder = std::get_if<canvas_object::Placeholder>(&object)) {
    return std::get_if<onestore::Image>(&placeholder->box.object);
  }
  return nullptr;
}

// The tag list of the picture or file with that identity.
template <class Object>
like_const<Object, std::vector<onestore::Tag>>* object_tags(Object& object, const ExGuid& identity) {
  if (auto* image = picture_in(object); image && image->id == identity) return &image->tags;
  if (auto* file = std::get_if<canvas_object::File>(&object); file && file->attachment.id == identity) {
    return &file->attachment.tags;
  }
  return nullptr;
}

template <class Objects>
like_const<Objects, onestore::Ink>* drawing_with(Objects& objects, const ExGuid& identity) {
  for (auto& object : objects) {
    if (auto* drawing = std::get_if<canvas_object::Drawing>(&object); drawing && drawing->ink.id == identity) {
      return &drawing->ink;
    }
  }
  return nullptr;
}

// The first picture object (not a placeholder) with the identity, when it is not a background picture.
template <class Objects>
like_const<Objects, canvas_object::Picture>* placeable_picture(Objects& objects, const ExGuid& identity) {
  for (auto& object : objects) {
    auto* picture = std::get_if<canvas_object::Picture>(&object);
    if (picture && picture->image.id == identity) return picture->image.background ? nullptr : picture;
  }
  return nullptr;
}

// Two picture lists are the same background when each pair agrees in placement, natural size and bytes.
bool same_background(std::span<const onestore::Image> given, std::span<const CanvasObject> objects,
                     std::span<const std::uint64_t> indices) {
  if (given.size() != indices.size()) return false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const onestore::Image& present = *object_picture(objects[indices[i]]);
    if (!(given[i].layout == present.layout) || given[i].size != present.size || given[i].bytes != present.bytes) {
      return false;
    }
  }
  return true;
}

// The Strokes operation from `previous` to `present`. The store removes strokes by identity and appends
// the added ones, and a written section refuses to add a stroke whose identity it still holds. So when
// every stroke both lists hold is unchanged (strokes erased, drawn or put back), only the strokes that
// went are removed and those that came are added: a stroke put back between others (undoing the erasure
// of a middle stroke) comes last in the store's order, which changes only which of two crossing strokes
// is drawn on top. When a stroke kept its identity and changed, that stroke and every one after it go
// and come back, so the stored order stays the editor's.
onestore::page_op::Strokes stroke_changes(const ExGuid& ink, std::span<const onestore::InkStroke> previous,
                                          std::span<const onestore::InkStroke> present) {
  const auto find = [](std::span<const onestore::InkStroke> list, const ExGuid& id) {
    return std::ranges::find(list, id, &onestore::InkStroke::id);
  };
  const bool changed_in_place = std::ranges::any_of(present, [&](const onestore::InkStroke& stroke) {
    const auto before = find(previous, stroke.id);
    return before != previous.end() && !(*before == stroke);
  });
  onestore::page_op::Strokes op{ink, {}, {}};
  if (changed_in_place) {
    const auto kept = static_cast<std::size_t>(std::ranges::mismatch(previous, present).in1 - previous.begin());
    for (std::size_t i = kept; i < previous.size(); ++i) op.remove.push_back(previous[i].id);
    op.add.assign(present.begin() + static_cast<std::ptrdiff_t>(kept), present.end());
    return op;
  }
  for (const onestore::InkStroke& stroke : previous) {
    if (find(present, stroke.id) == present.end()) op.remove.push_back(stroke.id);
  }
  for (const onestore::InkStroke& stroke : present) {
    if (find(previous, stroke.id) == previous.end()) op.add.push_back(stroke);
  }
  return op;
}

}  // namespace object_edits_detail

namespace oed = object_edits_detail;

// --- 1. Finding objects ---

const onestore::Image* object_picture(const CanvasObject& object) { return oed::picture_in(object); }

bool is_background_picture(const CanvasObject& object) {
  const onestore::Image* image = object_picture(object);
  return image && image->background;
}

// --- 2. Free objects ---

void insert_picture_object(PageEditor& editor, std::uint64_t index, onestore::Image picture) {
  onestore::PageObject stored = picture;
  oed::insert_recorded(editor, index, canvas_object::Picture{std::move(picture)}, std::move(stored));
}

onestore::Image remove_picture_object(PageEditor& editor, std::uint64_t index) {
  const onestore::Image* held = object_picture(oed::object_at(editor, index));
  if (!held) oed::missing_value("a picture at the object index");
  onestore::Image picture = *held;
  (void)oed::take_object(editor, index);  // a placeholder goes whole; its picture is returned
  oed::record_delete(editor, picture.id);
  return picture;
}

void insert_attachment_object(PageEditor& editor, std::uint64_t index, CanvasObject attachment) {
  const auto* file = std::get_if<canvas_object::File>(&attachment);
  if (!file) oed::missing_value("a file object to insert");
  onestore::PageObject stored = file->attachment;
  oed::insert_recorded(editor, index, std::move(attachment), std::move(stored));
}

CanvasObject remove_attachment_object(PageEditor& editor, std::uint64_t index) {
  const auto* file = std::get_if<canvas_object::File>(&oed::object_at(editor, index));
  if (!file) oed::missing_value("a file at the object index");
  const ExGuid identity = file->attachment.id;
  CanvasObject removed = oed::take_object(editor, index);
  oed::record_delete(editor, identity);
  return removed;
}

void insert_ink_object(PageEditor& editor, std::uint64_t index, onestore::Ink ink) {
  onestore::PageObject stored = ink;
  oed::insert_recorded(editor, index, canvas_object::Drawing{std::move(ink)}, std::move(stored));
}

onestore::Ink remove_ink_object(PageEditor& editor, std::uint64_t index) {
  auto* drawing = std::get_if<canvas_object::Drawing>(&oed::object_at(editor, index));
  if (!drawing) oed::missing_value("a drawing at the object index");
  onestore::Ink ink = std::move(drawing->ink);
  (void)oed::take_object(editor, index);
  oed::record_delete(editor, ink.id);
  return ink;
}

// --- 3. Tags and strokes ---

journal::InkStrokes replace_ink_strokes(PageEditor& editor, const ExGuid& ink,
                                        std::vector<onestore::InkStroke> strokes) {
  onestore::Ink* drawing = oed::drawing_with(editor.objects, ink);
  if (!drawing) oed::missing_value("a drawing with the identity");
  std::vector<onestore::InkStroke> previous = std::exchange(drawing->strokes, std::move(strokes));
  onestore::page_op::Strokes op = oed::stroke_changes(ink, previous, drawing->strokes);
  if (!op.add.empty() || !op.remove.empty()) {
    std::vector<onestore::PageOp> ops;
    ops.emplace_back(std::move(op));
    record_page_ops(editor, std::move(ops));
  }
  return journal::InkStrokes{std::move(previous), ink};
}

std::vector<onestore::Tag> replace_object_tags(PageEditor& editor, const ExGuid& object,
                                               std::vector<onestore::Tag> tags) {
  std::vector<onestore::Tag>* held = nullptr;
  for (CanvasObject& candidate : editor.objects) {
    if ((held = oed::object_tags(candidate, object))) break;
  }
  if (!held) oed::missing_value("a picture or file with the identity");
  std::swap(*held, tags);
  std::vector<onestore::PageOp> ops;
  ops.push_back(tag_page_changes(object, *held, editor.definitions));
  record_page_ops(editor, std::move(ops));
  return tags;
}

void set_object_tags(PageEditor& editor, const ExGuid& object, std::vector<onestore::Tag> tags) {
  auto previous = replace_object_tags(editor, object, std::move(tags));
  editor.undo.push_back(JournalEntry{journal::ObjectTags{std::move(previous), object}});
  editor.redo.clear();
}

// --- 4. The page background ---

std::vector<std::uint64_t> background_picture_indices(std::span<const CanvasObject> objects, std::uint64_t from,
                                                      std::uint64_t to) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i = from; i < std::min<std::uint64_t>(to, objects.size()); ++i) {
    if (is_background_picture(objects[i])) out.push_back(i);
  }
  return out;
}

bool set_page_background(PageEditor& editor, std::optional<std::uint32_t> color,
                         std::optional<onestore::RuleLines> rule_lines,
                         std::optional<std::vector<onestore::Image>> pictures) {
  const auto background = background_picture_indices(editor.objects, 0, editor.objects.size());
  const bool replace = pictures && !oed::same_background(*pictures, editor.objects, background);
  const bool appearance = color != editor.color || rule_lines != editor.rule_lines;
  if (!replace && !appearance) return false;

  if (editor.provisional) finish_provisional_edit(editor);
  const std::uint64_t mark = editor.undo.size();
  if (appearance) {
    editor.undo.push_back(JournalEntry{set_page_appearance(editor, color, std::move(rule_lines))});
  }
  if (replace) {
    for (auto index = background.rbegin(); index != background.rend(); ++index) {
      auto removed = std::make_unique<onestore::Image>(remove_picture_object(editor, *index));
      editor.undo.push_back(JournalEntry{journal::Picture{*index, std::move(removed)}});
    }
    for (auto picture = pictures->rbegin(); picture != pictures->rend(); ++picture) {
      insert_picture_object(editor, 0, std::move(*picture));
      editor.undo.push_back(JournalEntry{journal::Picture{0, nullptr}});
    }
  }
  (void)group_journal_since(editor, mark, false);  // something was pushed: the step is never empty
  editor.redo.clear();
  return true;
}

// --- 5. Objects inside outlines ---

std::expected<bool, EditorError> replace_object_element(PageEditor& editor, const LayoutContext& context,
                                                        const ExGuid& object,
                                                        std::optional<PageParagraph> replacement) {
  const auto found = locate_object_element(editor.outlines, object);
  if (!found || !focus_outline(editor, found->outline)) return false;
  DocumentSplice splice;
  if (replacement) splice.paragraphs.push_back(std::move(*replacement));
  splice.container = found->element.container;
  splice.start = found->element.position;
  splice.end = found->element.position + 1;
  const OutlineSelection selection = active_outline(editor).selection;
  auto done = perform_edit(editor, context, std::move(splice), selection);
  if (!done) return std::unexpected(done.error());
  return true;
}

// --- 6. Journal replay ---

bool picture_entry_applies(const PageEditor& editor, const journal::Picture& entry) {
  if (entry.image) return entry.index <= editor.objects.size();
  return entry.index < editor.objects.size() && object_picture(editor.objects[entry.index]);
}

journal::Picture replay_picture_entry(PageEditor& editor, journal::Picture entry) {
  if (entry.image) {
    insert_picture_object(editor, entry.index, std::move(*entry.image));
    return journal::Picture{entry.index, nullptr};
  }
  return journal::Picture{entry.index, std::make_unique<onestore::Image>(remove_picture_object(editor, entry.index))};
}

bool attachment_entry_applies(const PageEditor& editor, const journal::Attachment& entry) {
  if (entry.attachment) {
    return entry.index <= editor.objects.size() && std::holds_alternative<canvas_object::File>(*entry.attachment);
  }
  return entry.index < editor.objects.size() && std::holds_alternative<canvas_object::File>(editor.objects[entry.index]);
}

journal::Attachment replay_attachment_entry(PageEditor& editor, journal::Attachment entry) {
  if (entry.attachment) {
    insert_attachment_object(editor, entry.index, std::move(*entry.attachment));
    return journal::Attachment{entry.index, nullptr};
  }
  return journal::Attachment{entry.index,
                             std::make_unique<CanvasObject>(remove_attachment_object(editor, entry.index))};
}

bool ink_object_entry_applies(const PageEditor& editor, const journal::InkObject& entry) {
  if (entry.ink) return entry.index <= editor.objects.size();
  return entry.index < editor.objects.size() &&
         std::holds_alternative<canvas_object::Drawing>(editor.objects[entry.index]);
}

journal::InkObject replay_ink_object_entry(PageEditor& editor, journal::InkObject entry) {
  if (entry.ink) {
    insert_ink_object(editor, entry.index, std::move(*entry.ink));
    return journal::InkObject{entry.index, nullptr};
  }
  return journal::InkObject{entry.index, std::make_unique<onestore::Ink>(remove_ink_object(editor, entry.index))};
}

bool object_tags_entry_applies(const PageEditor& editor, const journal::ObjectTags& entry) {
  return std::ranges::any_of(editor.objects,
                             [&](const CanvasObject& object) { return oed::object_tags(object, entry.object); });
}

journal::ObjectTags replay_object_tags_entry(PageEditor& editor, journal::ObjectTags entry) {
  auto previous = replace_object_tags(editor, entry.object, std::move(entry.tags));
  return journal::ObjectTags{std::move(previous), entry.object};
}

bool ink_strokes_entry_applies(const PageEditor& editor, const journal::InkStrokes& entry) {
  return oed::drawing_with(editor.objects, entry.ink) != nullptr;
}

journal::InkStrokes replay_ink_strokes_entry(PageEditor& editor, journal::InkStrokes entry) {
  return replace_ink_strokes(editor, entry.ink, std::move(entry.strokes));
}

bool picture_placement_entry_applies(const PageEditor& editor, const journal::PicturePlacement& entry) {
  return oed::placeable_picture(editor.objects, entry.picture) != nullptr;
}

journal::PicturePlacement replay_picture_placement_entry(PageEditor& editor, journal::PicturePlacement entry) {
  canvas_object::Picture* picture = oed::placeable_picture(editor.objects, entry.picture);
  if (!picture) oed::missing_value("a placeable picture with the identity");
  std::swap(picture->image.layout, entry.layout);
  std::vector<onestore::PageOp> ops;
  ops.emplace_back(onestore::page_op::Picture{entry.picture, picture->image.layout, picture->image.alt});
  record_page_ops(editor, std::move(ops));
  return journal::PicturePlacement{std::move(entry.layout), entry.picture};
}

journal::PageBackground replay_page_background_entry(PageEditor& editor, journal::PageBackground entry) {
  return set_page_appearance(editor, entry.color, std::move(entry.rule_lines));
}

}  // namespace canvas
