#include "onestore/op/lower/top_level.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "onestore/op/ink.hpp"
#include "onestore/op/lower/objects.hpp"
#include "onestore/op/lower/tags.hpp"
#include "onestore/op/picture.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

constexpr const char* kFileExtent = "A file on the page keeps its extent";
constexpr const char* kFilePosition = "A file position needs both coordinates";
constexpr const char* kFixedOrder = "Images and unsupported objects cannot be reordered";
constexpr const char* kTitleOutlineAdded = "Title outlines cannot be added";
constexpr const char* kOutlineTakesStored = "A new outline holds new paragraphs; move stored ones after";
constexpr const char* kFrozenObjects = "Titles and unsupported objects cannot be edited through the page model";
constexpr const char* kObjectType = "Page object type cannot change";

// The top-level objects of one kind by identity; the first one counts.
template <class T>
std::map<ExGuid, const T*> top_level(const Page& page) {
  std::map<ExGuid, const T*> out;
  for (const PageObject& object : page.objects) {
    if (const auto* typed = std::get_if<T>(&object)) out.emplace(typed->id, typed);
  }
  return out;
}

bool same_position(const Layout& a, const Layout& b) { return a.x == b.x && a.y == b.y; }

bool same_extent(const Layout& a, const Layout& b) {
  return a.max_width == b.max_width && a.max_height == b.max_height && a.reserved_width == b.reserved_width &&
         a.width_set_by_user == b.width_set_by_user;
}

// A kept top-level object and its place among the page after's objects that are not titles; fixed
// unless it is an outline.
struct OrderPair {
  ExGuid id;
  std::size_t position = 0;
  bool fixed = false;
};

std::vector<OrderPair> order_pairs(const IndexedPage& before, const IndexedPage& after) {
  std::map<ExGuid, std::size_t> places;
  std::size_t place = 0;
  for (const PageObject& object : after.page->objects) {
    if (std::holds_alternative<Title>(object)) continue;
    places.emplace(page_object_id(object), place++);
  }
  std::set<ExGuid> titles_before;
  for (const PageObject& object : before.page->objects) {
    if (std::holds_alternative<Title>(object)) titles_before.insert(page_object_id(object));
  }
  std::vector<OrderPair> pairs;
  for (const ExGuid& id : before.objects) {
    if (titles_before.contains(id)) continue;
    auto found = places.find(id);
    if (found == places.end()) continue;  // gone, or a title after
    pairs.push_back({id, found->second, !after.outlines.contains(id)});
  }
  return pairs;
}

// The identities of the pairs that stay where they are: all of them when already in order, else the
// longest chain of increasing places (the first such chain), without outlines caught on the wrong side
// of a fixed object. Fixed pairs are in order among themselves, so every longest chain holds them all.
std::set<ExGuid> kept_objects(const std::vector<OrderPair>& pairs) {
  std::set<ExGuid> kept;
  const bool in_order =
      std::ranges::adjacent_find(pairs, [](const OrderPair& a, const OrderPair& b) { return a.position >= b.position; }) ==
      pairs.end();
  if (in_order) {
    for (const OrderPair& pair : pairs) kept.insert(pair.id);
    return kept;
  }
  const std::size_t n = pairs.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> length(n, 1);
  std::vector<std::size_t> previous(n, kNone);
  for (std::size_t i = 0; i < n; ++i) {
    if (!pairs[i].fixed) {
      bool caught = false;
      for (std::size_t j = 0; j < n && !caught; ++j) {
        if (!pairs[j].fixed || j == i) continue;
        caught = j < i ? pairs[j].position > pairs[i].position : pairs[j].position < pairs[i].position;
      }
      if (caught) {
        length[i] = 0;
        continue;
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (length[j] == 0 || pairs[j].position >= pairs[i].position) continue;
      if (length[j] + 1 > length[i]) {
        length[i] = length[j] + 1;
        previous[i] = j;
      }
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (length[i] > length[best]) best = i;
  }
  if (n == 0 || length[best] == 0) return kept;
  for (std::size_t i = best; i != kNone; i = previous[i]) kept.insert(pairs[i].id);
  return kept;
}

// The refusals the store gives every new ink, as a lowering failure: refused there, the recorded edit
// would fail on every publish.
Result<void> storable_new_ink(const Ink& ink) {
  auto checked = check_new_ink(ink);
  if (checked) return {};
  if (const auto* error = std::get_if<Error>(&checked.error())) return std::unexpected(*error);
  if (const auto* fixed = std::get_if<page_edit_error::Fixed>(&std::get<PageEditError>(checked.error()))) {
    return fail(fixed->text, 0);
  }
  end_on_broken("new ink checks", "a refusal of new ink is a store failure or a fixed message");
}

Result<void> lower_kept_pictures(LoweringContext& context, const Page& before, const Page& after) {
  const auto stored = top_level<Image>(before);
  for (const auto& [id, picture] : top_level<Image>(after)) {
    auto old = stored.find(id);
    if (old == stored.end()) continue;
    const Image& was = *old->second;
    if (auto kept = check_stored_picture_unchanged(was, *picture); !kept) return kept;
    if (!(was.layout == picture->layout) || was.alt != picture->alt) {
      if (auto r = push_page_op(context, page_op::Picture{id, picture->layout, picture->alt}); !r) return r;
    }
    if (auto r = lower_tags(context, after.definitions, id, picture->tags, was.tags); !r) return r;
  }
  return {};
}

Result<void> lower_kept_files(LoweringContext& context, const Page& before, const Page& after) {
  const auto stored = top_level<Attachment>(before);
  for (const auto& [id, file] : top_level<Attachment>(after)) {
    auto old = stored.find(id);
    if (old == stored.end()) continue;
    const Attachment& was = *old->second;
    if (!same_extent(was.layout, file->layout)) return fail(kFileExtent, 0);
    if (auto kept = check_stored_file_unchanged(was, *file); !kept) return kept;
    if (!same_position(was.layout, file->layout)) {
      if (!file->layout.x || !file->layout.y) return fail(kFilePosition, 0);
      const outline_edit::Position position{*file->layout.x, *file->layout.y};
      if (auto r = push_page_op(context, page_op::Outline{id, position}); !r) return r;
    }
    if (was.filename != file->filename || was.source_path != file->source_path || was.size != file->size) {
      if (auto r = push_page_op(context, page_op::Attachment{id, file->filename, file->source_path, file->size}); !r) {
        return r;
      }
    }
    if (auto r = lower_tags(context, after.definitions, id, file->tags, was.tags); !r) return r;
  }
  return {};
}

Result<void> lower_kept_ink(LoweringContext& context, const Page& before, const Page& after) {
  const auto stored = top_level<Ink>(before);
  for (const auto& [id, ink] : top_level<Ink>(after)) {
    auto old = stored.find(id);
    if (old == stored.end() || *old->second == *ink) continue;
    if (auto r = lower_ink_strokes(context, *old->second, *ink); !r) return r;
  }
  return {};
}

// An object kept by identity stays the kind it was: no operation turns one into another.
Result<void> check_object_types(const Page& before, const Page& after) {
  std::map<ExGuid, std::size_t> kinds;
  for (const PageObject& object : before.objects) kinds.emplace(page_object_id(object), object.index());
  for (const PageObject& object : after.objects) {
    auto kind = kinds.find(page_object_id(object));
    if (kind != kinds.end() && kind->second != object.index()) return fail(kObjectType, 0);
  }
  return {};
}

// The op that puts a new top-level object on the page before `next`, with the tags it is then given.
Result<void> add_new_object(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                            const IndexedPage& before, const IndexedPage& after, const PageObject& object,
                            const std::optional<ExGuid>& next) {
  const ExGuid& id = page_object_id(object);
  if (after.title_outlines.contains(id)) return fail(kTitleOutlineAdded, 0);
  std::span<const Tag> tags;
  PageObject added = object;
  const auto checked = std::visit(
      overloaded{
          [&](Outline& outline) -> Result<void> {
            for (const PageParagraph& paragraph : outline.paragraphs) {
              if (before.paragraphs.contains(paragraph.id)) return fail(kOutlineTakesStored, 0);
            }
            for (const ExGuid& created : paragraph_object_ids(outline.paragraphs)) context.created.insert(created);
            for (PageParagraph& paragraph : outline.paragraphs) paragraph = bare_paragraph(paragraph);
            return {};
          },
          [&](Image& picture) -> Result<void> {
            tags = std::get<Image>(object).tags;
            picture.tags.clear();
            return {};
          },
          [&](Attachment& file) -> Result<void> {
            tags = std::get<Attachment>(object).tags;
            file.tags.clear();
            return {};
          },
          [&](Ink& ink) -> Result<void> { return storable_new_ink(ink); },
          [&](Title&) -> Result<void> { return fail(kFrozenObjects, 0); },
          [&](Unsupported&) -> Result<void> { return fail(kFrozenObjects, 0); },
      },
      added);
  if (!checked) return checked;
  if (auto r = push_page_op(context, page_op::Add{std::move(added), next}); !r) return r;
  return lower_tags(context, definitions, id, tags, {});
}

}  // namespace

Result<void> lower_existing_objects(LoweringContext& context, const Page& before, const Page& after,
                                    const IndexedPage& before_index, const IndexedPage& after_index) {
  if (auto r = check_object_types(before, after); !r) return r;
  if (auto r = lower_kept_pictures(context, before, after); !r) return r;
  if (auto r = lower_kept_files(context, before, after); !r) return r;
  if (auto r = lower_kept_ink(context, before, after); !r) return r;
  std::optional<std::size_t> last_fixed;
  for (const OrderPair& pair : order_pairs(before_index, after_index)) {
    if (!pair.fixed) continue;
    if (last_fixed && pair.position < *last_fixed) return fail(kFixedOrder, 0);
    last_fixed = pair.position;
  }
  return {};
}

Result<void> lower_object_order(LoweringContext& context, const IndexedPage& before, const IndexedPage& after) {
  const std::set<ExGuid> kept = kept_objects(order_pairs(before, after));
  const std::set<ExGuid> stored(before.objects.begin(), before.objects.end());
  std::optional<ExGuid> next;
  for (auto object = after.page->objects.rbegin(); object != after.page->objects.rend(); ++object) {
    if (std::holds_alternative<Title>(*object)) continue;
    const ExGuid& id = page_object_id(*object);
    if (stored.contains(id)) {
      if (!kept.contains(id)) {
        if (auto r = push_page_op(context, page_op::Move{id, std::nullopt, next}); !r) return r;
      }
    } else if (auto r = add_new_object(context, after.page->definitions, before, after, *object, next); !r) {
      return r;
    }
    next = id;
  }
  return {};
}

float quantize_unit(float value) {
  if (std::isnan(value)) return value;
  constexpr auto levels = static_cast<float>(kInkPressureLevels);
  return std::round(std::clamp(value, 0.0f, 1.0f) * levels) / levels;
}

}  // namespace onestore
