#include "onestore/section/titles.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <variant>

#include "onestore/read/schema.hpp"
#include "onestore/section/active.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr std::string_view kPlaceholder = "\xEF\xB7\x9F";  // U+FDDF
constexpr std::string_view kHyperlinkOpening = "\xEF\xB7\x9FHYPERLINK \"";

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view without_leading_white_space(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Character c = utf8_character(text, at);
    if (!is_white_space(c.code_point)) break;
    at += c.bytes;
  }
  return text.substr(at);
}

namespace {

std::string_view trim_end(std::string_view text) {
  std::size_t end = 0;  // just past the last character that is not white space
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = utf8_character(text, at);
    at += c.bytes;
    if (!is_white_space(c.code_point)) end = at;
  }
  return text.substr(0, end);
}

// The part before the first carriage return, leading white space dropped: a title whose first line is
// blank counts as empty even when a later line is not.
std::string_view first_line(std::string_view text) { return without_leading_white_space(text.substr(0, text.find('\r'))); }

template <class Objects>
const DocumentObject* find_in(const Objects& objects, const ExGuid& id) {
  auto found = objects.find(id);
  return found == objects.end() ? nullptr : &found->second;
}

// The new form first, then the view's.
const DocumentObject* lookup(const TitleView& view, const DocumentObjects& new_objects,
                             const ExGuid& id) {
  if (const DocumentObject* fresh = find_in(new_objects, id)) return fresh;
  return find_in(view.decoded.objects, id);
}

bool reached(const std::map<ExGuid, std::vector<ExGuid>>& referrers, std::span<const ExGuid> roots, const ExGuid& id) {
  return referrers.contains(id) || std::find(roots.begin(), roots.end(), id) != roots.end();
}

// The total order of single floats as signed integers.
std::int32_t float_order_key(float value) {
  std::int32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

// The first line of text on the page, in page content order and depth first.
std::string title_from_content(const TitleView& view, const DocumentObjects& new_objects,
                               const DocumentObject& page, const ExGuid& target,
                               const std::optional<std::string>& new_text) {
  const auto* page_kind = kind_of<kind::Page>(page);
  const bool rtl = page_kind && page_kind->rtl.value_or(false);
  std::vector<std::pair<ExGuid, const DocumentObject*>> children;
  for (const ExGuid& child : page.children) children.emplace_back(child, lookup(view, new_objects, child));
  std::stable_sort(children.begin(), children.end(), [rtl](const auto& a, const auto& b) {
    if (!a.second || !b.second) return false;
    return page_content_before(*a.second, *b.second, rtl);
  });

  std::vector<ExGuid> stack;
  for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back(child->first);
  std::set<ExGuid> visited;
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    const DocumentObject* object = lookup(view, new_objects, id);
    if (!object) continue;
    if (const auto* text = kind_of<kind::RichText>(*object); text && !text->boilerplate) {
      std::string line = title_text(id == target && new_text ? *new_text : text->text);
      if (!line.empty()) return line;
    }
    std::vector<ExGuid> next = object->children;
    if (rtl && kind_of<kind::Row>(*object)) std::reverse(next.begin(), next.end());
    next.insert(next.end(), object->contents.begin(), object->contents.end());
    for (auto child = next.rbegin(); child != next.rend(); ++child) stack.push_back(*child);
  }
  return {};
}

}  // namespace

Result<void> editable_page_of(const DecodedRevision& decoded, const std::map<ExGuid, std::vector<ExGuid>>& referrers,
                              std::span<const ExGuid> roots, const ExGuid& target) {
  if (!reached(referrers, roots, target)) return fail("Select content on an active editable page", 0);
  std::vector<ExGuid> stack{target};
  std::set<ExGuid> visited;
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    const DocumentObject* object = find_in(decoded.objects, id);
    // Maps built from other objects than `decoded` may name one it lacks.
    if (!object) return fail("Page content is unavailable", 0);
    if (has_own_property(*object, kReadOnlyFlag)) return fail("This page or its content is read-only", 0);
    if (auto up = referrers.find(id); up != referrers.end()) stack.insert(stack.end(), up->second.begin(), up->second.end());
  }
  return {};
}

Result<std::map<ExGuid, std::vector<ExGuid>>> editable_referrers(const DecodedRevision& decoded,
                                                                std::span<const ExGuid> roots, const ExGuid& target) {
  auto referrers = reachable_objects_from(decoded, roots);
  if (!referrers) return std::unexpected(referrers.error());
  if (auto editable = editable_page_of(decoded, *referrers, roots, target); !editable) {
    return std::unexpected(editable.error());
  }
  return referrers;
}

std::string visible_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string_view rest = text;
  for (std::size_t mark = rest.find(kPlaceholder); mark != std::string_view::npos; mark = rest.find(kPlaceholder)) {
    out.append(rest.substr(0, mark));
    rest.remove_prefix(mark);
    // A complete instruction goes with its target; a placeholder that opens none goes alone.
    const std::size_t close =
        rest.starts_with(kHyperlinkOpening) ? rest.find('"', kHyperlinkOpening.size()) : std::string_view::npos;
    rest.remove_prefix(close == std::string_view::npos ? kPlaceholder.size() : close + 1);
  }
  out.append(rest);
  return out;
}

std::string title_text(std::string_view text) {
  text = without_leading_white_space(text);
  const std::string visible = visible_text(text.substr(0, text.find('\r')));
  const std::string_view line = trim_end(without_leading_white_space(visible));
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < line.size() && units < 255) {
    const Utf8Character c = utf8_character(line, at);
    units += c.units;
    at += c.bytes;
  }
  if (at == line.size()) return std::string(line);
  return std::string(trim_end(line.substr(0, at)));
}

bool page_content_before(const DocumentObject& a, const DocumentObject& b, bool rtl) {
  const std::int32_t ay = float_order_key(a.layout.y.value_or(0.0f));
  const std::int32_t by = float_order_key(b.layout.y.value_or(0.0f));
  if (ay != by) return ay < by;
  const std::int32_t ax = float_order_key(a.layout.x.value_or(0.0f));
  const std::int32_t bx = float_order_key(b.layout.x.value_or(0.0f));
  return rtl ? ax > bx : ax < bx;
}

std::optional<TitleCandidate> title_text_candidate(const TitleView& view,
                                                   const DocumentObjects& new_objects,
                                                   const ExGuid& object) {
  if (!reached(view.referrers, view.roots, object)) return std::nullopt;
  const DocumentObject* decoded = lookup(view, new_objects, object);
  if (!decoded || !has_own_property(*decoded, kTitleTextFlag)) return std::nullopt;
  const auto* text = kind_of<kind::RichText>(*decoded);
  if (!text || text->boilerplate) return std::nullopt;
  return TitleCandidate{object, text->text};
}

Result<std::optional<TitleChange>> page_title_change(const TitleView& view, const std::set<ExGuid>& titles,
                                                     const DocumentObjects& new_objects,
                                                     const ExGuid& target, const std::optional<std::string>& new_text) {
  // An object the edit rewrites may gain the flag: it is looked at with the known title texts.
  std::set<ExGuid> considered = titles;
  for (const auto& [id, object] : new_objects) {
    if (find_in(view.decoded.objects, id)) considered.insert(id);
  }
  std::optional<TitleCandidate> candidate;
  for (const ExGuid& id : considered) {
    auto found = title_text_candidate(view, new_objects, id);
    if (!found) continue;
    if (candidate) return fail("Title editing requires a single title text object", 0);
    candidate = std::move(found);
  }
  const bool edits_title = new_text && candidate && candidate->object == target;
  const std::string text = edits_title ? *new_text : candidate ? candidate->text : std::string();
  const std::string_view line = first_line(text);
  if (!line.empty() && !edits_title) return std::optional<TitleChange>{};
  if (view.roots.size() != 1) return fail("Title editing requires a single active page", 0);
  const ExGuid& page = view.roots.front();
  if (!line.empty()) return std::optional<TitleChange>(TitleChange{page, false, visible_text(line)});
  const DocumentObject* page_object = lookup(view, new_objects, page);
  std::string title = page_object ? title_from_content(view, new_objects, *page_object, target, new_text) : std::string();
  return std::optional<TitleChange>(TitleChange{page, true, std::move(title)});
}

Result<std::optional<TitleChange>> edit_title_in_view(const WorkingRevision& working,
                                                      const DocumentObjects& new_objects,
                                                      const ExGuid& target, const std::optional<std::string>& new_text) {
  const ActiveView& view = working.view;
  return page_title_change(TitleView{view.decoded, view.parents, view.roots}, view.titles, new_objects, target, new_text);
}

}  // namespace onestore
