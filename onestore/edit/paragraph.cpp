// Splitting and joining stored paragraphs (the rich-text layout is described in paragraph.hpp).
//
// Split failures, in the order they are checked: "Splitting requires a single active page"; those of
// editable_page_of; "Select text belonging to one paragraph", "Select a paragraph with one parent",
// "Select ordinary paragraph text", "Select ordinary paragraph text inside an outline or table cell",
// "Title containers cannot be split into ordinary paragraphs"; those of check_splittable_text; "A split
// cannot divide a hyperlink", "Paragraph exceeds the UTF-16 offset range", "Choose a position within the
// paragraph and at most 251 list levels"; edit_time_now's; those of slice_text_object; "The paragraph list
// is unavailable"; refresh_cached_title's.
//
// Join failures: "Joining requires a single active page"; editable_page_of's; "Select text with a unique
// editable parent", "Select ordinary paragraph text", "Title containers cannot be joined with ordinary
// paragraphs", "Select the preceding paragraph's last descendant", "Select paragraphs in one outline or
// table cell", "Select adjacent text within one outline or table cell", "Select adjacent paragraph text in
// document order", "Joining these child indentation levels requires a hierarchy edit"; those of
// check_splittable_text; "Paragraph exceeds the UTF-16 offset range", "Joined text exceeds the UTF-16
// offset range", "The right paragraph's implicit font or language cannot be preserved under the left
// style", "Text-run boundaries must be strictly increasing"; random_guid's, edit_time_now's and
// refresh_cached_title's.
#include "onestore/edit/paragraph.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "onestore/document/rich_text.hpp"
#include "onestore/edit/title.hpp"
#include "onestore/page/page.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/titles.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/declare.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {

namespace {

constexpr const char* kUnavailable = "Page content is unavailable";
constexpr const char* kOrdinaryText = "Select ordinary paragraph text";
constexpr const char* kRunOrder = "Text-run boundaries must be strictly increasing";
constexpr const char* kTooLong = "Paragraph exceeds the UTF-16 offset range";
constexpr const char* kUniqueParent = "Select text with a unique editable parent";

bool is_zero(const Guid& guid) {
  return std::ranges::all_of(guid.bytes, [](std::uint8_t b) { return b == 0; });
}

std::vector<std::uint16_t> utf16_units_of(std::string_view text) {
  const std::vector<std::uint8_t> bytes = utf16le_bytes(text);
  std::vector<std::uint16_t> units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 2) {  // the terminating zero unit is left out
    units.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return units;
}

std::vector<std::uint8_t> utf16_bytes_of(std::span<const std::uint16_t> units) {
  std::vector<std::uint8_t> out;
  out.reserve(units.size() * 2);
  for (std::uint16_t unit : units) append_u16(out, unit);
  return out;
}

bool is_low_surrogate(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

template <class K>
bool is_kind(const DocumentObject* object) {
  return object && kind_of<K>(*object);
}

bool is_paragraph_container(const DocumentObject* object) {
  return is_kind<kind::Outline>(object) || is_kind<kind::OutlineGroup>(object) || is_kind<kind::Paragraph>(object) ||
         is_kind<kind::Cell>(object);
}

Result<const DocumentObject*> decoded_or_fail(const WorkingRevision& working, const ExGuid& id) {
  const DocumentObject* object = decoded_object(working, id);
  if (!object) return fail(kUnavailable, 0);
  return object;
}

// The root property set of a stored object, parsed; empty for an object without a plain set.
Result<std::vector<PropertyEntry>> own_properties(const StoredObject& object) {
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return std::vector<PropertyEntry>{};
  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->sets.empty()) return std::vector<PropertyEntry>{};
  return std::move(parsed->sets.front());
}

bool holds_property(std::span<const PropertyEntry> properties, std::uint32_t id) {
  return std::ranges::any_of(properties, [&](const PropertyEntry& p) { return property_key(p.id) == property_key(id); });
}

}  // namespace

// --- Stored-object routines ---

std::span<const ExGuid> referrers_of(const WorkingRevision& working, const ExGuid& id) {
  auto found = working.view.parents.find(id);
  if (found == working.view.parents.end()) return {};
  return found->second;
}

Result<EditableObject*> change_entry(ObjectChanges& changes, const WorkingRevision& working, const ExGuid& id) {
  if (auto found = changes.find(id); found != changes.end()) return &found->second;
  const StoredObject* stored = stored_object(working, id);
  if (!stored) return fail(kUnavailable, 0);
  auto copy = editable_properties(*stored);
  if (!copy) return std::unexpected(copy.error());
  return &changes.emplace(id, std::move(*copy)).first->second;
}

std::vector<std::uint8_t> u32_bytes(std::uint32_t value) {
  std::vector<std::uint8_t> out;
  append_u32(out, value);
  return out;
}

Result<std::vector<std::uint8_t>> references_value(EditableObject& object, std::span<const ExGuid> targets) {
  std::vector<std::uint8_t> out;
  out.reserve(4 * targets.size());
  for (const ExGuid& target : targets) {
    auto compact = compact_id_for(object, target);
    if (!compact) return std::unexpected(compact.error());
    append_u32(out, *compact);
  }
  return out;
}

Result<void> stamp_modified(EditableObject& object, std::uint32_t time32) {
  const std::vector<std::uint8_t> time = u32_bytes(time32);
  const PropertyUpdateView update{kModifiedPid, time};
  return patch_properties(object.bytes, std::span(&update, 1));
}

namespace {

Result<EditableObject> object_of(const Guid& guid, std::uint32_t jcid, std::span<const PropertyUpdate> properties) {
  auto bytes = encode_property_set(properties);
  if (!bytes) return std::unexpected(bytes.error());
  auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, guid}});
  return EditableObject{std::move(*bytes), std::move(table), jcid};
}

}  // namespace

Result<EditableObject> author_object(const Guid& guid, std::string_view author) {
  const std::vector<PropertyUpdate> properties = author_properties(author);
  return object_of(guid, kAuthorJcid, properties);
}

Result<EditableObject> empty_object(const Guid& guid, std::uint32_t jcid) { return object_of(guid, jcid, {}); }

// --- Splitting ---

Result<SplitRequest> prepare_split(const ExGuid& text, std::uint32_t at, std::string_view author) {
  if (is_zero(text.guid) || author.find('\0') != std::string_view::npos) {
    return fail("Choose paragraph text and an author name without NUL", 0);
  }
  auto guid = random_guid();
  if (!guid) return std::unexpected(guid.error());
  auto time = edit_time_now();
  if (!time) return std::unexpected(time.error());
  return SplitRequest{std::string(author), *guid, text, at, time->time32};
}

Result<SplittableText> check_splittable_text(const DecodedRevision& decoded, const std::map<ExGuid, StoredObject>& stored,
                                             const ExGuid& text) {
  auto found = decoded.objects.find(text);
  auto stored_text = stored.find(text);
  if (found == decoded.objects.end() || stored_text == stored.end()) return fail(kUnavailable, 0);
  const auto* rich = kind_of<kind::RichText>(found->second);
  if (!rich) return fail(kOrdinaryText, 0);
  if (rich->boilerplate) return fail("Generated text cannot be split or joined", 0);
  auto styled = decode_rich_text(decoded, text);
  if (!styled) return std::unexpected(styled.error());
  for (const StyledRun& run : *styled) {
    if (run.format.math == true || run.format.embedded_object == true || run.format.math_object ||
        run.text.find("\xEF\xBF\xBC") != std::string_view::npos) {
      return fail("This paragraph contains an equation or embedded object that cannot be split or joined", 0);
    }
  }
  auto properties = own_properties(stored_text->second);
  if (!properties) return std::unexpected(properties.error());
  if (holds_property(*properties, kTextRunDataPid) || holds_property(*properties, kTextRunDataObjectPid)) {
    return fail("This paragraph contains run metadata that cannot be split or joined", 0);
  }
  return SplittableText{rich, &found->second};
}

Result<EditableObject> slice_text_object(const StoredObject& stored, const DocumentObject& decoded, std::uint32_t start,
                                         std::uint32_t end, const ExGuid& fallback, std::vector<ExGuid>* styles_written) {
  const auto* rich = kind_of<kind::RichText>(decoded);
  if (!rich) return fail(kOrdinaryText, 0);
  const std::vector<std::uint16_t> units = utf16_units_of(rich->text);
  if (end < start || units.size() < end) return fail("Choose a position within the paragraph", 0);
  if ((start < units.size() && is_low_surrogate(units[start])) || (end < units.size() && is_low_surrogate(units[end]))) {
    return fail("Choose a position between Unicode scalars", 0);
  }

  std::vector<std::pair<std::uint32_t, ExGuid>> runs;  // end, style
  for (const TextRun& run : rich->runs) {
    if (run.start < end && start < run.end) runs.emplace_back(std::min(end, run.end) - start, run.format.value_or(fallback));
  }
  if (runs.empty()) runs.emplace_back(0, fallback);
  if (start < end && end == units.size() && !rich->runs.empty() && rich->runs.back().start == rich->runs.back().end) {
    runs.emplace_back(end - start, rich->runs.back().format.value_or(fallback));
  }
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    if (runs[i].first <= runs[i - 1].first) return fail(kRunOrder, 0);
  }

  if (!std::holds_alternative<object_data::Plain>(stored.data)) return fail("Object does not contain editable properties", 0);
  auto copy = editable_properties(stored);
  if (!copy) return std::unexpected(copy.error());
  std::vector<std::uint8_t> ends;
  std::vector<std::uint8_t> styles;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i + 1 < runs.size()) append_u32(ends, runs[i].first);
    auto compact = compact_id_for(*copy, runs[i].second);
    if (!compact) return std::unexpected(compact.error());
    append_u32(styles, *compact);
    if (styles_written) styles_written->push_back(runs[i].second);
  }
  const std::vector<std::uint8_t> text = utf16_bytes_of(std::span(units).subspan(start, end - start));
  const std::vector<PropertyUpdateView> updates{{kTextUnicodePid, text}, {kTextRunIndexPid, ends},
                                                {kTextRunFormattingPid, styles}};
  if (auto patched = patch_properties(copy->bytes, updates); !patched) return std::unexpected(patched.error());
  return copy;
}

namespace {

// The paragraph, its container and every object above, each once; fails on a title among them.
Result<std::set<ExGuid>> ancestors_without_title(const WorkingRevision& working, const ExGuid& start,
                                                 const char* title_message) {
  std::vector<ExGuid> stack{start};
  std::set<ExGuid> visited;
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    const DocumentObject* object = decoded_object(working, id);
    if (!object) return fail(kUnavailable, 0);
    if (kind_of<kind::Title>(*object)) return fail(title_message, 0);
    for (const ExGuid& up : referrers_of(working, id)) stack.push_back(up);
  }
  return visited;
}

}  // namespace

Result<ObjectChanges> split_paragraph(const SplitRequest& request, const WorkingRevision& working, const ExGuid& paragraph,
                                      const ExGuid& right, std::span<const ExGuid> lists) {
  const auto& view = working.view;
  if (view.roots.size() != 1) return fail("Splitting requires a single active page", 0);
  const ExGuid page = view.roots.front();
  if (auto editable = editable_page_of(view.decoded, view.parents, std::span(&page, 1), request.text); !editable) {
    return std::unexpected(editable.error());
  }
  const auto text_parents = referrers_of(working, request.text);
  if (text_parents.size() != 1) return fail("Select text belonging to one paragraph", 0);
  const ExGuid old_paragraph = text_parents.front();
  const auto paragraph_parents = referrers_of(working, old_paragraph);
  if (paragraph_parents.size() != 1) return fail("Select a paragraph with one parent", 0);
  const ExGuid container_id = paragraph_parents.front();

  auto old_decoded = decoded_or_fail(working, old_paragraph);
  if (!old_decoded) return std::unexpected(old_decoded.error());
  const DocumentObject& old = **old_decoded;
  const auto* old_kind = kind_of<kind::Paragraph>(old);
  if (!old_kind || old.contents.size() != 1 || old.contents.front() != request.text) return fail(kOrdinaryText, 0);
  const DocumentObject* container = decoded_object(working, container_id);
  if (!is_paragraph_container(container) || std::ranges::find(container->children, old_paragraph) == container->children.end()) {
    return fail("Select ordinary paragraph text inside an outline or table cell", 0);
  }
  auto above = ancestors_without_title(working, old_paragraph, "Title containers cannot be split into ordinary paragraphs");
  if (!above) return std::unexpected(above.error());

  auto splittable = check_splittable_text(view.decoded, working.objects.revision.objects, request.text);
  if (!splittable) return std::unexpected(splittable.error());
  auto styled = decode_rich_text(view.decoded, request.text);
  if (!styled) return std::unexpected(styled.error());
  const kind::RichText& rich = *splittable->text;
  const auto& runs = rich.runs;
  const std::uint32_t at = request.at;

  for (std::size_t i = 0; i < runs.size() && i < styled->size(); ++i) {
    const bool link = (*styled)[i].format.hyperlink == true;
    if (link && runs[i].start < at && at < runs[i].end) return fail("A split cannot divide a hyperlink", 0);
    if (at != 0 && i > 0 && runs[i].start == at && runs[i].start < runs[i].end && link &&
        (*styled)[i - 1].format.hyperlink == true && !(*styled)[i].text.starts_with("\xEF\xB7\x9F")) {
      return fail("A split cannot divide a hyperlink", 0);
    }
  }

  const std::vector<std::uint16_t> units = utf16_units_of(rich.text);
  if (units.size() > std::numeric_limits<std::uint32_t>::max()) return fail(kTooLong, 0);
  const auto length = static_cast<std::uint32_t>(units.size());
  if (at > length || old_kind->lists.size() > 251 || lists.size() < old_kind->lists.size()) {
    return fail("Choose a position within the paragraph and at most 251 list levels", 0);
  }

  const ExGuid author_id{request.guid, 3};
  const ExGuid fallback_id{request.guid, 4};
  ExGuid right_fallback = fallback_id;
  {
    const TextRun* last = nullptr;
    for (const TextRun& run : runs) {
      if (run.start < run.end) last = &run;
    }
    if (!last && !runs.empty()) last = &runs.back();
    if (last && last->format) right_fallback = *last->format;
  }
  ExGuid left_fallback = fallback_id;
  if (length == 0) left_fallback = right_fallback;
  if (at == 0 && !runs.empty() && runs.front().format) left_fallback = *runs.front().format;

  auto now = edit_time_now();
  if (!now) return std::unexpected(now.error());
  const std::uint32_t stamp = now->time32;
  const std::vector<std::uint8_t> stamp_bytes = u32_bytes(stamp);
  const std::vector<std::uint8_t> created_bytes = u32_bytes(request.time);

  const StoredObject* stored_text = stored_object(working, request.text);
  const StoredObject* stored_paragraph = stored_object(working, old_paragraph);
  if (!stored_text || !stored_paragraph) return fail(kUnavailable, 0);

  ObjectChanges changes;
  std::vector<ExGuid> styles;
  auto left = slice_text_object(*stored_text, *splittable->object, 0, at, left_fallback, &styles);
  if (!left) return std::unexpected(left.error());
  auto right_text = slice_text_object(*stored_text, *splittable->object, at, length, right_fallback, &styles);
  if (!right_text) return std::unexpected(right_text.error());
  // The fallback style object is written whenever a run refers to it, whether a stored run lacked a style
  // or the text had no run, so that no run names a style that does not exist.
  if (std::ranges::find(styles, fallback_id) != styles.end()) {
    auto fallback = empty_object(request.guid, kStyleJcid);
    if (!fallback) return std::unexpected(fallback.error());
    changes.emplace(fallback_id, std::move(*fallback));
  }
  if (auto stamped = stamp_modified(*left, stamp); !stamped) return std::unexpected(stamped.error());
  {
    static constexpr std::uint32_t kLeftWithOldText[] = {kNoteTagsPid, kMediaPid, kMediaTimePid};
    if (auto removed = replace_properties(right_text->bytes, kLeftWithOldText); !removed) {
      return std::unexpected(removed.error());
    }
    if (auto stamped = stamp_modified(*right_text, stamp); !stamped) return std::unexpected(stamped.error());
    if (auto entered = compact_id_for(*right_text, right); !entered) return std::unexpected(entered.error());
  }
  changes.insert_or_assign(request.text, std::move(*left));
  changes.insert_or_assign(right, std::move(*right_text));

  auto author = author_object(request.guid, request.author);
  if (!author) return std::unexpected(author.error());
  changes.insert_or_assign(author_id, std::move(*author));

  // The new paragraph: a copy of the old one, its indented children included, which now follow it.
  auto fresh = editable_properties(*stored_paragraph);
  if (!fresh) return std::unexpected(fresh.error());
  if (auto entered = compact_id_for(*fresh, paragraph); !entered) return std::unexpected(entered.error());
  {
    auto content = references_value(*fresh, std::span(&right, 1));
    if (!content) return std::unexpected(content.error());
    auto author_ref = references_value(*fresh, std::span(&author_id, 1));
    if (!author_ref) return std::unexpected(author_ref.error());
    const std::vector<PropertyUpdateView> updates{{kContentsPid, *content},
                                                  {kCreatedPid, created_bytes},
                                                  {kAuthorOriginalPid, *author_ref},
                                                  {kAuthorMostRecentPid, *author_ref},
                                                  {kModifiedPid, stamp_bytes}};
    if (auto patched = patch_properties(fresh->bytes, updates); !patched) return std::unexpected(patched.error());
  }
  if (!old_kind->lists.empty()) {
    const std::span<const ExGuid> copies = lists.first(old_kind->lists.size());
    for (std::size_t i = 0; i < old_kind->lists.size(); ++i) {
      const ExGuid& node = old_kind->lists[i];
      const StoredObject* stored_node = stored_object(working, node);
      if (!kind_of<kind::List>(view.decoded.objects, node) || !stored_node) return fail("The paragraph list is unavailable", 0);
      auto copy = editable_properties(*stored_node);
      if (!copy) return std::unexpected(copy.error());
      // The copy continues the numbering of the list it was made from.
      static constexpr std::uint32_t kRestart[] = {kListRestartPid};
      if (auto removed = replace_properties(copy->bytes, kRestart); !removed) return std::unexpected(removed.error());
      if (auto entered = compact_id_for(*copy, copies[i]); !entered) return std::unexpected(entered.error());
      changes.insert_or_assign(copies[i], std::move(*copy));
    }
    auto nodes = references_value(*fresh, copies);
    if (!nodes) return std::unexpected(nodes.error());
    const PropertyUpdateView update{kListsPid, *nodes};
    if (auto patched = patch_properties(fresh->bytes, std::span(&update, 1)); !patched) return std::unexpected(patched.error());
  }
  changes.insert_or_assign(paragraph, std::move(*fresh));

  {
    auto kept = change_entry(changes, working, old_paragraph);
    if (!kept) return std::unexpected(kept.error());
    static constexpr std::uint32_t kChildren[] = {kChildrenPid};
    if (auto removed = replace_properties((*kept)->bytes, kChildren); !removed) return std::unexpected(removed.error());
    auto author_ref = references_value(**kept, std::span(&author_id, 1));
    if (!author_ref) return std::unexpected(author_ref.error());
    const std::vector<PropertyUpdateView> updates{{kAuthorMostRecentPid, *author_ref}, {kModifiedPid, stamp_bytes}};
    if (auto patched = patch_properties((*kept)->bytes, updates); !patched) return std::unexpected(patched.error());
  }
  {
    auto holder = change_entry(changes, working, container_id);
    if (!holder) return std::unexpected(holder.error());
    std::vector<ExGuid> children;
    for (const ExGuid& child : container->children) {
      children.push_back(child);
      if (child == old_paragraph) children.push_back(paragraph);
    }
    auto value = references_value(**holder, children);
    if (!value) return std::unexpected(value.error());
    const PropertyUpdateView update{kChildrenPid, *value};
    if (auto patched = patch_properties((*holder)->bytes, std::span(&update, 1)); !patched) {
      return std::unexpected(patched.error());
    }
  }
  for (const ExGuid& id : *above) {
    auto entry = change_entry(changes, working, id);
    if (!entry) return std::unexpected(entry.error());
    if (auto stamped = stamp_modified(**entry, stamp); !stamped) return std::unexpected(stamped.error());
  }
  if (auto refreshed = refresh_cached_title(working, changes); !refreshed) {
    return std::unexpected(refreshed.error());
  }
  return changes;
}

// --- Joining ---

Result<JoinRequest> prepare_join(const ExGuid& left, const ExGuid& right, std::string_view author) {
  if (is_zero(left.guid) || is_zero(right.guid) || left == right || author.find('\0') != std::string_view::npos) {
    return fail("Choose two distinct text objects and an author name without NUL", 0);
  }
  return JoinRequest{std::string(author), left, right};
}

namespace {

// The character-format properties that implicit formatting compares.
constexpr std::uint32_t kCharacterFormatPids[] = {
    kBoldPid,     kItalicPid,    kUnderlinePid,     kStrikePid,     kSuperscriptPid, kSubscriptPid,
    kFontPid,     kFontSizePid,  kFontColorPid,     kHighlightPid,  kLanguagePid,    kHyperlinkPid,
    kHiddenPid,   kHyperlinkLabelPid, kEmbeddedObjectPid, kMathPid, kRtlPid};

// Each as stored, bit 31 of its id included.
using FormatProperties = std::map<std::uint32_t, StoredProperty>;  // by id, bit 31 cleared

bool is_character_format(std::uint32_t id) {
  return std::ranges::any_of(kCharacterFormatPids, [&](std::uint32_t f) { return property_key(f) == property_key(id); });
}

// The character-format properties of one stored object's own set, laid over `into`.
Result<void> add_character_format(const StoredObject& object, FormatProperties& into) {
  auto properties = own_properties(object);
  if (!properties) return std::unexpected(properties.error());
  for (const PropertyEntry& entry : *properties) {
    if (!is_character_format(entry.id)) continue;
    StoredProperty property{entry.id, {}};
    if (const auto* bytes = std::get_if<property_value::Bytes>(&entry.value)) {
      property.value.assign(bytes->bytes.begin(), bytes->bytes.end());
    }
    into.insert_or_assign(property_key(entry.id), std::move(property));
  }
  return {};
}

// A text's paragraph style's character format, overridden by the text's own.
Result<FormatProperties> implicit_format(const WorkingRevision& working, const DocumentObject& text,
                                         const StoredObject& stored) {
  FormatProperties format;
  const auto* rich = kind_of<kind::RichText>(text);
  if (rich && rich->paragraph_style) {
    const StoredObject* style = stored_object(working, *rich->paragraph_style);
    if (!style) return fail(kUnavailable, 0);
    if (auto added = add_character_format(*style, format); !added) return std::unexpected(added.error());
  }
  if (auto added = add_character_format(stored, format); !added) return std::unexpected(added.error());
  return format;
}

// The only referrer of `id`.
Result<ExGuid> single_parent(const WorkingRevision& working, const ExGuid& id) {
  const auto parents = referrers_of(working, id);
  if (parents.size() != 1) return fail(kUniqueParent, 0);
  return parents.front();
}

// From a paragraph up to the page: one referrer each, no title.
Result<void> check_join_path(const WorkingRevision& working, const ExGuid& page, const ExGuid& paragraph) {
  std::set<ExGuid> visited;
  ExGuid at = paragraph;
  while (true) {
    if (!visited.insert(at).second) return fail(kUniqueParent, 0);
    const DocumentObject* object = decoded_object(working, at);
    if (!object) return fail(kUnavailable, 0);
    if (kind_of<kind::Title>(*object)) return fail("Title containers cannot be joined with ordinary paragraphs", 0);
    if (at == page) return {};
    auto up = single_parent(working, at);
    if (!up) return std::unexpected(up.error());
    at = *up;
  }
}

// The paragraph that holds `text` as its only content.
Result<ExGuid> paragraph_of_text(const WorkingRevision& working, const ExGuid& page, const ExGuid& text) {
  auto paragraph = single_parent(working, text);
  if (!paragraph) return std::unexpected(paragraph.error());
  const DocumentObject* object = decoded_object(working, *paragraph);
  if (!object || !kind_of<kind::Paragraph>(*object) || object->contents.size() != 1 || object->contents.front() != text) {
    return fail(kOrdinaryText, 0);
  }
  if (auto path = check_join_path(working, page, *paragraph); !path) return std::unexpected(path.error());
  return *paragraph;
}

}  // namespace

Result<ObjectChanges> join_paragraphs(const JoinRequest& request, const WorkingRevision& working) {
  const auto& view = working.view;
  if (view.roots.size() != 1) return fail("Joining requires a single active page", 0);
  const ExGuid page = view.roots.front();
  for (const ExGuid& text : {request.left, request.right}) {
    if (auto editable = editable_page_of(view.decoded, view.parents, std::span(&page, 1), text); !editable) {
      return std::unexpected(editable.error());
    }
  }
  if (auto l = single_parent(working, request.left); !l) return std::unexpected(l.error());
  if (auto r = single_parent(working, request.right); !r) return std::unexpected(r.error());
  auto left_paragraph = paragraph_of_text(working, page, request.left);
  if (!left_paragraph) return std::unexpected(left_paragraph.error());
  auto right_paragraph = paragraph_of_text(working, page, request.right);
  if (!right_paragraph) return std::unexpected(right_paragraph.error());
  const ExGuid L = *left_paragraph;
  const ExGuid R = *right_paragraph;
  const DocumentObject& l_object = *decoded_object(working, L);
  const DocumentObject& r_object = *decoded_object(working, R);
  if (!l_object.children.empty()) return fail("Select the preceding paragraph's last descendant", 0);

  auto container_id = single_parent(working, R);
  if (!container_id) return std::unexpected(container_id.error());
  const ExGuid C = *container_id;
  const DocumentObject* container = decoded_object(working, C);
  if (!is_paragraph_container(container)) return fail("Select paragraphs in one outline or table cell", 0);

  ExGuid A = L;
  while (true) {
    auto up = single_parent(working, A);
    if (!up) return std::unexpected(up.error());
    if (*up == C) break;
    const DocumentObject* holder = decoded_object(working, *up);
    if (!(is_kind<kind::Paragraph>(holder) || is_kind<kind::OutlineGroup>(holder)) || holder->children.empty() ||
        holder->children.back() != A) {
      return fail("Select adjacent text within one outline or table cell", 0);
    }
    A = *up;
  }
  {
    const auto& siblings = container->children;
    auto r_at = std::ranges::find(siblings, R);
    if (r_at == siblings.end() || r_at == siblings.begin() || *(r_at - 1) != A) {
      return fail("Select adjacent paragraph text in document order", 0);
    }
  }
  const DocumentObject& a_object = *decoded_object(working, A);
  if (!r_object.children.empty() && !a_object.children.empty() && child_level(a_object) != child_level(r_object)) {
    return fail("Joining these child indentation levels requires a hierarchy edit", 0);
  }

  const auto& stored = working.objects.revision.objects;
  auto left_text = check_splittable_text(view.decoded, stored, request.left);
  if (!left_text) return std::unexpected(left_text.error());
  auto right_text = check_splittable_text(view.decoded, stored, request.right);
  if (!right_text) return std::unexpected(right_text.error());
  const std::uint64_t left_length = utf16_length(left_text->text->text);
  const std::uint64_t right_length = utf16_length(right_text->text->text);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (left_length > kMax || right_length > kMax) return fail(kTooLong, 0);
  if (left_length + right_length > kMax) return fail("Joined text exceeds the UTF-16 offset range", 0);

  auto now = edit_time_now();
  if (!now) return std::unexpected(now.error());
  const std::uint32_t stamp = now->time32;

  const StoredObject* stored_left = stored_object(working, request.left);
  const StoredObject* stored_right = stored_object(working, request.right);
  if (!stored_left || !stored_right) return fail(kUnavailable, 0);

  ObjectChanges changes;
  const auto fresh_identity = [&]() -> Result<ExGuid> {
    auto guid = random_guid();
    if (!guid) return std::unexpected(guid.error());
    return ExGuid{*guid, 1};
  };

  EditableObject joined;
  if (left_length == 0) {
    auto copy = editable_properties(*stored_right);
    if (!copy) return std::unexpected(copy.error());
    auto left_copy = editable_properties(*stored_left);
    if (!left_copy) return std::unexpected(left_copy.error());
    // The note tags stay with the text that keeps its identity.
    if (auto carried = reencode_property_set(*copy, *left_copy, kNoteTagsPid); !carried) {
      return std::unexpected(carried.error());
    }
    if (auto entered = compact_id_for(*copy, request.left); !entered) return std::unexpected(entered.error());
    joined = std::move(*copy);
  } else {
    auto copy = editable_properties(*stored_left);
    if (!copy) return std::unexpected(copy.error());
    joined = std::move(*copy);
    std::vector<std::pair<std::uint64_t, ExGuid>> runs;  // end, style
    std::optional<ExGuid> fallback;
    for (const TextRun& run : left_text->text->runs) {
      if (run.start == run.end) continue;
      ExGuid style;
      if (run.format) {
        style = *run.format;
      } else {
        if (!fallback) {
          auto id = fresh_identity();
          if (!id) return std::unexpected(id.error());
          auto object = empty_object(id->guid, kStyleJcid);
          if (!object) return std::unexpected(object.error());
          changes.insert_or_assign(*id, std::move(*object));
          fallback = *id;
        }
        style = *fallback;
      }
      runs.emplace_back(run.end, style);
    }

    auto f_left = implicit_format(working, *left_text->object, *stored_left);
    if (!f_left) return std::unexpected(f_left.error());
    auto f_right = implicit_format(working, *right_text->object, *stored_right);
    if (!f_right) return std::unexpected(f_right.error());
    const bool differ = *f_left != *f_right;

    std::map<std::optional<ExGuid>, ExGuid> decided;  // a right run's style -> the style it takes
    const auto& right_runs = right_text->text->runs;
    for (std::size_t i = 0; i < right_runs.size(); ++i) {
      const TextRun& run = right_runs[i];
      if (run.start == run.end && i + 1 != right_runs.size()) continue;
      auto known = decided.find(run.format);
      if (known == decided.end()) {
        EditableObject style_copy;
        const StoredObject* stored_style = run.format ? stored_object(working, *run.format) : nullptr;
        if (run.format && !stored_style) return fail(kUnavailable, 0);
        std::optional<ExGuid> new_id;
        if (stored_style) {
          auto own = editable_properties(*stored_style);
          if (!own) return std::unexpected(own.error());
          style_copy = std::move(*own);
        } else {
          auto id = fresh_identity();
          if (!id) return std::unexpected(id.error());
          auto object = empty_object(id->guid, kStyleJcid);
          if (!object) return std::unexpected(object.error());
          style_copy = std::move(*object);
          new_id = *id;
        }
        if (differ) {
          FormatProperties result = *f_right;
          if (stored_style) {
            if (auto own = add_character_format(*stored_style, result); !own) return std::unexpected(own.error());
          }
          for (const auto& [key, property] : *f_left) {
            if (result.contains(key)) continue;
            if (property_type(property.id) == PropertyType::Bool) {
              result.emplace(key, StoredProperty{key, {}});
            } else if (key == property_key(kFontColorPid) || key == property_key(kHighlightPid)) {
              result.emplace(key, StoredProperty{key, u32_bytes(0xFF000000)});
            } else {
              return fail("The right paragraph's implicit font or language cannot be preserved under the left style", 0);
            }
          }
          std::vector<PropertyUpdateView> updates;
          for (const auto& [key, property] : result) updates.emplace_back(property.id, property.value);
          if (auto patched = patch_properties(style_copy.bytes, updates); !patched) return std::unexpected(patched.error());
        }
        ExGuid taken;
        if (stored_style && std::ranges::equal(style_copy.bytes, std::get<object_data::Plain>(stored_style->data).bytes)) {
          taken = *run.format;
        } else {
          if (!new_id) {
            auto id = fresh_identity();
            if (!id) return std::unexpected(id.error());
            new_id = *id;
          }
          if (auto entered = compact_id_for(style_copy, *new_id); !entered) return std::unexpected(entered.error());
          changes.insert_or_assign(*new_id, std::move(style_copy));
          taken = *new_id;
        }
        known = decided.emplace(run.format, taken).first;
      }
      runs.emplace_back(run.end + left_length, known->second);
    }

    std::vector<std::uint8_t> ends;
    std::vector<ExGuid> styles;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (i + 1 < runs.size()) {
        if (i > 0 && runs[i].first <= runs[i - 1].first) return fail(kRunOrder, 0);
        append_u32(ends, static_cast<std::uint32_t>(runs[i].first));
      }
      styles.push_back(runs[i].second);
    }
    auto style_refs = references_value(joined, styles);
    if (!style_refs) return std::unexpected(style_refs.error());
    std::vector<std::uint16_t> units = utf16_units_of(left_text->text->text);
    const std::vector<std::uint16_t> more = utf16_units_of(right_text->text->text);
    units.insert(units.end(), more.begin(), more.end());
    const std::vector<std::uint8_t> text = utf16_bytes_of(units);
    const std::vector<PropertyUpdateView> updates{{kTextUnicodePid, text}, {kTextRunIndexPid, ends},
                                                  {kTextRunFormattingPid, *style_refs}};
    if (auto patched = patch_properties(joined.bytes, updates); !patched) return std::unexpected(patched.error());
  }
  if (auto stamped = stamp_modified(joined, stamp); !stamped) return std::unexpected(stamped.error());
  changes.insert_or_assign(request.left, std::move(joined));

  auto author_id = fresh_identity();
  if (!author_id) return std::unexpected(author_id.error());
  {
    auto author = author_object(author_id->guid, request.author);
    if (!author) return std::unexpected(author.error());
    changes.insert_or_assign(*author_id, std::move(*author));
  }
  {
    auto entry = change_entry(changes, working, L);
    if (!entry) return std::unexpected(entry.error());
    auto content = references_value(**entry, std::span(&request.left, 1));
    if (!content) return std::unexpected(content.error());
    auto author_ref = references_value(**entry, std::span(&*author_id, 1));
    if (!author_ref) return std::unexpected(author_ref.error());
    const std::vector<PropertyUpdateView> updates{{kContentsPid, *content}, {kAuthorMostRecentPid, *author_ref}};
    if (auto patched = patch_properties((*entry)->bytes, updates); !patched) return std::unexpected(patched.error());
  }
  if (!r_object.children.empty()) {
    auto entry = change_entry(changes, working, A);
    if (!entry) return std::unexpected(entry.error());
    std::vector<ExGuid> children = a_object.children;
    children.insert(children.end(), r_object.children.begin(), r_object.children.end());
    auto value = references_value(**entry, children);
    if (!value) return std::unexpected(value.error());
    const PropertyUpdateView update{kChildrenPid, *value};
    if (auto patched = patch_properties((*entry)->bytes, std::span(&update, 1)); !patched) {
      return std::unexpected(patched.error());
    }
    const StoredObject* stored_r = stored_object(working, R);
    if (!stored_r) return fail(kUnavailable, 0);
    auto r_copy = editable_properties(*stored_r);
    if (!r_copy) return std::unexpected(r_copy.error());
    if (auto level = reencode_property_set(**entry, *r_copy, kLevelPid); !level) return std::unexpected(level.error());
  }
  {
    auto entry = change_entry(changes, working, C);
    if (!entry) return std::unexpected(entry.error());
    std::vector<ExGuid> children;
    for (const ExGuid& child : container->children) {
      if (child != R) children.push_back(child);
    }
    auto value = references_value(**entry, children);
    if (!value) return std::unexpected(value.error());
    const PropertyUpdateView update{kChildrenPid, *value};
    if (auto patched = patch_properties((*entry)->bytes, std::span(&update, 1)); !patched) {
      return std::unexpected(patched.error());
    }
  }
  std::vector<ExGuid> stack{C, L};
  std::set<ExGuid> visited;
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    auto entry = change_entry(changes, working, id);
    if (!entry) return std::unexpected(entry.error());
    if (auto stamped = stamp_modified(**entry, stamp); !stamped) return std::unexpected(stamped.error());
    for (const ExGuid& up : referrers_of(working, id)) stack.push_back(up);
  }
  if (auto refreshed = refresh_cached_title(working, changes); !refreshed) {
    return std::unexpected(refreshed.error());
  }
  return changes;
}

}  // namespace onestore
