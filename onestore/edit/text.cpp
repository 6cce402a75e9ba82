#include "onestore/edit/text.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "onestore/document/rich_text.hpp"
#include "onestore/document/strings.hpp"
#include "onestore/page/selection.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr std::string_view kTextObjectReplacement = "\xEF\xBF\xBC";  // U+FFFC
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

bool all_latin1(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    auto c = next_utf8_code_point(text, at);
    if (!c || *c > 0xFF) return false;
  }
  return true;
}

// Kept bytes of one property edit, so that the borrowed update views stay valid.
class EditList {
 public:
  ObjectEdit& edit(const ExGuid& object) {
    for (ObjectEdit& e : edits_) {
      if (e.object == object) return e;
    }
    edits_.push_back(ObjectEdit{{}, {}, object});
    return edits_.back();
  }
  void drop(const ExGuid& object) { std::erase_if(edits_, [&](const ObjectEdit& e) { return e.object == object; }); }
  ByteView keep(std::vector<std::uint8_t> bytes) { return ByteView(values_.emplace_back(std::move(bytes))); }
  const std::vector<ObjectEdit>& edits() const { return edits_; }

 private:
  std::vector<ObjectEdit> edits_;
  std::deque<std::vector<std::uint8_t>> values_;
};

}  // namespace

Result<ObjectChanges> replace_stored_text(const WorkingRevision& revision, const ExGuid& target, std::uint32_t start,
                                          std::uint32_t end, std::string_view text, bool title_field) {
  const StoredObject* stored = stored_object(revision, target);
  if (!stored) return fail("Object is not reachable in the active revision", 0);
  if (!title_field) {
    if (auto editable = editable_in(revision, target); !editable) return std::unexpected(editable.error());
  }
  const DocumentObject* object = decoded_object(revision, target);
  if (!object) return fail("The text object is unavailable", 0);
  const auto* rich = kind_of<kind::RichText>(*object);
  if (!rich) return fail("Select a rich-text object", 0);
  if (rich->boilerplate && !title_field) return fail("Generated title fields cannot be edited as ordinary text", 0);
  if (!rich->boilerplate && title_field) return fail("Select the title's date or time", 0);
  if (start > end) return fail("Select a text range that does not end before it starts", 0);

  const std::vector<TextRun>& runs = rich->runs;
  std::optional<std::size_t> anchor;
  for (std::size_t i = runs.size(); i-- > 0;) {
    if (runs[i].start <= start && runs[i].end >= start) {
      anchor = i;
      break;
    }
  }
  if (!anchor) return fail("The edit range exceeds the text", 0);

  auto styled = decode_rich_text(revision.view.decoded, target);
  if (!styled) return std::unexpected(styled.error());
  // The decoder gives one styled run per stored run; a shorter list is a damaged object.
  if (styled->size() != runs.size()) return fail("Text runs do not partition the text", 0);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i != *anchor && !(runs[i].start < end && runs[i].end > start)) continue;
    const StyledRun& run = (*styled)[i];
    const bool extra = runs[i].extra_set && *runs[i].extra_set < object->extra.size() && !object->extra[*runs[i].extra_set].empty();
    if (run.format.math == true || run.format.embedded_object == true ||
        run.text.find(kTextObjectReplacement) != std::string_view::npos || extra) {
      return fail("This text run contains a field or embedded data", 0);
    }
  }

  const auto* plain = std::get_if<object_data::Plain>(&stored->data);
  if (!plain) return fail("Object does not contain editable properties", 0);
  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());
  const std::vector<PropertyEntry>& own = parsed->sets.front();
  const auto find = [&](std::uint32_t pid) -> const PropertyEntry* {
    for (const PropertyEntry& e : own) {
      if (property_key(e.id) == property_key(pid)) return &e;
    }
    return nullptr;
  };
  const bool read_only = std::ranges::any_of(own, [](const PropertyEntry& e) { return e.id == kReadOnlyFlag; });
  if (find(kTextRunDataObjectPid) || (read_only && !title_field)) {
    return fail("This text object is read-only or contains associated run data", 0);
  }

  const std::string_view old_text = rich->text;
  const std::uint64_t total = utf16_length(old_text);
  const auto start_byte = utf16_byte_offset(old_text, start);
  const auto end_byte = utf16_byte_offset(old_text, end);
  if (!start_byte || !end_byte) return fail("The edit range splits a surrogate pair or exceeds the text", 0);
  if (old_text.substr(*start_byte, *end_byte - *start_byte) == text) return ObjectChanges{};
  const std::uint64_t inserted = utf16_length(text);
  if (inserted > kMaxOffset) return fail("Replacement text exceeds the UTF-16 offset range", 0);
  if (total - (end - start) + inserted > kMaxOffset) return fail("Edited text exceeds the UTF-16 offset range", 0);

  // The runs after the edit: each keeps what lies ahead of and behind the range, the anchor gains the
  // inserted units; emptied runs go, but for the anchor when it is the last.
  std::vector<std::size_t> kept;
  std::vector<std::uint64_t> sums;
  std::uint64_t sum = 0;
  bool dropped = false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::uint64_t a = runs[i].start, b = runs[i].end;
    const std::uint64_t ahead_end = std::min<std::uint64_t>(b, start);
    const std::uint64_t behind_start = std::max<std::uint64_t>(a, end);
    const std::uint64_t length = (a <= ahead_end ? ahead_end - a : 0) + (behind_start <= b ? b - behind_start : 0) +
                                 (i == *anchor ? inserted : 0);
    const bool last = i + 1 == runs.size();
    const bool stays = i == *anchor ? length != 0 || last : b <= start || a >= end || length != 0 || last;
    if (!stays) {
      dropped = true;
      continue;
    }
    sum += length;
    kept.push_back(i);
    sums.push_back(sum);
  }
  if (dropped && find(kTextRunDataPid)) return fail("Text edits cannot remove preserved run data", 0);
  for (std::size_t i = 1; i + 1 < sums.size(); ++i) {
    if (sums[i] <= sums[i - 1]) return fail("Text-run boundaries must be strictly increasing", 0);
  }

  EditList edits;
  ObjectEdit& own_edit = edits.edit(target);
  std::string new_text;
  new_text.reserve(old_text.size() - (*end_byte - *start_byte) + text.size());
  new_text.append(old_text.substr(0, *start_byte)).append(text).append(old_text.substr(*end_byte));
  if (find(kTextUnicodePid)) {
    own_edit.existing.emplace_back(kTextUnicodePid, edits.keep(utf16z_bytes(new_text)));
  } else if (find(kTextAsciiPid) && all_latin1(new_text)) {
    own_edit.existing.emplace_back(kTextAsciiPid, edits.keep(*string_to_latin1(new_text)));
  } else {
    own_edit.added.emplace_back(kTextUnicodePid, edits.keep(utf16z_bytes(new_text)));
  }
  if (find(kTextRunIndexPid)) {
    std::vector<std::uint8_t> ends;
    for (std::size_t i = 0; i + 1 < sums.size(); ++i) append_u32(ends, static_cast<std::uint32_t>(sums[i]));
    own_edit.existing.emplace_back(kTextRunIndexPid, edits.keep(std::move(ends)));
  }
  if (const PropertyEntry* formats = find(kTextRunFormattingPid)) {
    const auto* ids = std::get_if<property_value::References>(&formats->value);
    if (!ids || (ids->ids.size() != 0 && ids->ids.size() != 4 * runs.size())) return fail("Text runs do not partition the text", 0);
    std::vector<std::uint8_t> kept_formats;
    if (!ids->ids.empty()) {
      for (std::size_t i : kept) kept_formats.insert(kept_formats.end(), ids->ids.begin() + 4 * i, ids->ids.begin() + 4 * i + 4);
    }
    own_edit.existing.emplace_back(kTextRunFormattingPid, edits.keep(std::move(kept_formats)));
  }

  auto time = edit_time32();
  if (!time) return std::unexpected(time.error());
  const ByteView stamp = edits.keep(time32_bytes(*time));
  // Other writers may leave the time out: the edit then writes it.
  (find(kModifiedPid) ? own_edit.existing : own_edit.added).emplace_back(kModifiedPid, stamp);

  // Every object above the text that records a last-modified time gets the same one.
  const Referrers& referrers = revision.view.parents;
  std::vector<ExGuid> stack;
  if (auto up = referrers.find(target); up != referrers.end()) stack.assign(up->second.begin(), up->second.end());
  std::set<ExGuid> visited;
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    const DocumentObject* above = decoded_object(revision, id);
    if (above && above->modified) edits.edit(id).existing.emplace_back(kModifiedPid, stamp);
    if (auto next = referrers.find(id); next != referrers.end()) stack.insert(stack.end(), next->second.begin(), next->second.end());
  }

  auto title = edit_title_in_view(revision, {}, target, new_text);
  if (!title) return std::unexpected(title.error());
  if (*title) {
    const TitleChange& change = **title;
    edits.drop(change.page);
    auto role = revision.objects.revision.roots.find(2);
    const DocumentObject* metadata = role == revision.objects.revision.roots.end() ? nullptr : decoded_object(revision, role->second);
    if (!metadata || !(kind_of<kind::Metadata>(*metadata) || kind_of<kind::ConflictMetadata>(*metadata))) {
      return fail("Page title metadata is unavailable", 0);
    }
    const ByteView encoded = edits.keep(utf16z_bytes(change.title));
    auto holds_metadata_title = stored_holds(revision, role->second, kTitlePid);
    if (!holds_metadata_title) return std::unexpected(holds_metadata_title.error());
    ObjectEdit& metadata_edit = edits.edit(role->second);
    (*holds_metadata_title ? metadata_edit.existing : metadata_edit.added).emplace_back(kTitlePid, encoded);

    const ByteView copy = change.from_content ? encoded : edits.keep({0, 0});
    auto holds_copy = stored_holds(revision, change.page, kAlternateTitlePid);
    if (!holds_copy) return std::unexpected(holds_copy.error());
    ObjectEdit& page_edit = edits.edit(change.page);
    (*holds_copy ? page_edit.existing : page_edit.added).emplace_back(kAlternateTitlePid, copy);
    const DocumentObject* page = decoded_object(revision, change.page);
    if (page && page->modified) page_edit.existing.emplace_back(kModifiedPid, stamp);
  }
  return apply_object_edits(revision.objects.revision, edits.edits());
}

Result<ObjectChanges> set_title_date_text(const WorkingRevision& revision, const ExGuid& target, std::string_view text) {
  auto selected = resolve_text_selection(revision.view.decoded, revision.view.parents, target);
  if (!selected) return std::unexpected(selected.error());
  // The whole stored text is replaced: what a reader sees may leave field instructions out.
  const auto* stored_text = kind_of<kind::RichText>(revision.view.decoded.objects, target);
  const std::uint64_t units = utf16_length(stored_text ? std::string_view(stored_text->text) : std::string_view(selected->text));
  if (units > kMaxOffset) return fail("Edited text exceeds the UTF-16 offset range", 0);
  auto changes = replace_stored_text(revision, target, 0, static_cast<std::uint32_t>(units), text, true);
  if (!changes) return std::unexpected(changes.error());

  const Referrers& referrers = revision.view.parents;
  auto holders = referrers.find(target);
  if (holders == referrers.end() || holders->second.size() != 1) return fail("Select a date field belonging to one element", 0);
  const ExGuid paragraph = holders->second.front();
  std::optional<ExGuid> above;
  if (auto up = referrers.find(paragraph); up != referrers.end() && !up->second.empty()) above = up->second.front();
  std::erase_if(*changes, [&](const auto& entry) {
    return entry.first != target && entry.first != paragraph && entry.first != above;
  });

  auto time = edit_time32();
  if (!time) return std::unexpected(time.error());
  const std::vector<std::uint8_t> created = time32_bytes(*time);
  const PropertyUpdateView stamp(kCreatedPid, created);
  auto held = changes->find(paragraph);
  if (held == changes->end()) {
    auto copy = editable_copy(revision, paragraph);
    if (!copy) return std::unexpected(copy.error());
    held = changes->emplace(paragraph, std::move(*copy)).first;
  }
  if (auto patched = patch_properties(held->second.bytes, std::span(&stamp, 1)); !patched) return std::unexpected(patched.error());
  return changes;
}

}  // namespace onestore
