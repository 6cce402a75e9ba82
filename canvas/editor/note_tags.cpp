#include "canvas/editor/note_tags.hpp"

#include <array>
#include <utility>

namespace canvas {
namespace editor_note_tags_detail {

// Index i names shape i + 1.
constexpr std::array<std::string_view, 143> kShapeNames{
    "Green Check Box", "Yellow Check Box", "Blue Check Box", "Green Star Check Box", "Yellow Star Check Box",
    "Blue Star Check Box", "Green Exclamation Check Box", "Yellow Exclamation Check Box",
    "Blue Exclamation Check Box", "Green Arrow Check Box", "Yellow Arrow Check Box", "Blue Arrow Check Box",
    "Yellow Star", "Follow-up Flag", "Question", "Blue Right Arrow", "High Priority", "Telephone", "Calendar",
    "Clock", "Light Bulb", "Pushpin", "Home", "Comment", "Smiley", "Award Ribbon", "Key", "Blue Check Box 1",
    "Blue Circle 1", "Blue Check Box 2", "Blue Circle 2", "Blue Check Box 3", "Blue Circle 3", "Blue 8-Point Star",
    "Blue Check Mark", "Blue Circle", "Blue Down Arrow", "Blue Left Arrow", "Blue Solid Target", "Blue Star",
    "Blue Sun", "Blue Target", "Blue Triangle", "Blue Umbrella", "Blue Up Arrow", "Blue X with Dots", "Blue X",
    "Green Check Box 1", "Green Circle 1", "Green Check Box 2", "Green Circle 2", "Green Check Box 3",
    "Green Circle 3", "Green 8-Point Star", "Green Check Mark", "Green Circle", "Green Down Arrow",
    "Green Left Arrow", "Green Right Arrow", "Green Solid Target", "Green Star", "Green Sun", "Green Target",
    "Green Triangle", "Green Umbrella", "Green Up Arrow", "Green X with Dots", "Green X", "Yellow Check Box 1",
    "Yellow Circle 1", "Yellow Check Box 2", "Yellow Circle 2", "Yellow Check Box 3", "Yellow Circle 3",
    "Yellow 8-Point Star", "Yellow Check Mark", "Yellow Circle", "Yellow Down Arrow", "Yellow Left Arrow",
    "Yellow Right Arrow", "Yellow Solid Target", "Yellow Sun", "Yellow Target", "Yellow Triangle",
    "Yellow Umbrella", "Yellow Up Arrow", "Yellow X with Dots", "Yellow X", "Follow Up Today Flag",
    "Follow Up Tomorrow Flag", "Follow Up This Week Flag", "Follow Up Next Week Flag", "No Follow Up Date Flag",
    "To Do Blue Person", "To Do Yellow Person", "To Do Green Person", "To Do Blue Flag", "To Do Yellow Flag",
    "To Do Green Flag", "Red Square (Project A)", "Yellow Square (Project B)", "Blue Square (Project C)",
    "Green Square", "Orange Square", "Pink Square", "E-mail", "Envelope (Closed)", "Envelope (Opened)",
    "Mobile phone", "Telephone with Clock", "Question Balloon", "Paperclip", "Frowning", "IM contact", "Person",
    "Two People", "Reminder Bell", "Contact (like a mail app's)", "Flowers Bouquet", "Date", "Music Note",
    "Movie Clip", "Quote Mark", "Globe", "Link Globe", "Laptop", "Plane", "Car", "Binoculars", "Presentation",
    "Padlock", "Book (Open)", "Notebook Icon", "Paper (blank with lines)", "Research Icon", "Marker",
    "Dollar sign $", "Coins with window behind it", "Schedule Task", "Lighting Bolt", "Cloud", "Heart", "Flower",
};

std::string describe(const TagIcon& tag) {
  const bool mail_task = tag.own_shape != 0;
  std::string out;
  if (!tag.label.empty()) {
    out = tag.label;
  } else if (mail_task) {
    out = "Mail task";
  } else {
    out = note_tag_shape_name(tag.shape).value_or("Tag");
  }
  if (!mail_task) {
    if (tag.ticked != 0) {
      out += ", completed";
    } else if (is_checkbox_shape(tag.shape)) {
      out += ", incomplete";
    }
  }
  if (tag.dimmed != 0) out += ", disabled";
  return out;
}

// The first tag, paragraphs and their tags in order, that `wanted` accepts and whose square holds the
// point; its paragraph too.
template <class Wanted>
std::optional<std::pair<const ParagraphLayout*, const TagIcon*>> tag_at(std::span<const ParagraphLayout> paragraphs,
                                                                       draw::Point origin, draw::Point point,
                                                                       Wanted&& wanted) {
  for (const ParagraphLayout& paragraph : paragraphs) {
    for (const TagIcon& tag : paragraph.tags) {
      if (!wanted(tag)) continue;
      if (tag_square_holds(tag, {origin.x + tag.x, origin.y + paragraph.y + tag.y}, point)) {
        return std::pair{&paragraph, &tag};
      }
    }
  }
  return std::nullopt;
}

}  // namespace editor_note_tags_detail

std::optional<std::string_view> note_tag_shape_name(std::uint16_t shape) {
  if (shape < 1 || shape > editor_note_tags_detail::kShapeNames.size()) return std::nullopt;
  return editor_note_tags_detail::kShapeNames[shape - 1];
}

std::vector<std::string> describe_tags(std::span<const TagIcon> tags) {
  std::vector<std::string> out;
  out.reserve(tags.size());
  for (const TagIcon& tag : tags) out.push_back(editor_note_tags_detail::describe(tag));
  return out;
}

std::optional<CheckboxHit> check_box_at(const OutlineLayout& layout, draw::Point origin, draw::Point point) {
  for (const ParagraphLayout& paragraph : layout.paragraphs) {
    // Most paragraphs carry no tag: the tag column is measured only for those that do.
    if (paragraph.tags.empty()) continue;
    auto hit = checkbox_tag_at(paragraph.tags, paragraph.id, {origin.x, origin.y + paragraph.y}, layout, point);
    if (!hit) continue;
    hit->y += paragraph.y;
    return hit;
  }
  return std::nullopt;
}

std::optional<draw::Rectangle> mail_task_at(std::span<const ParagraphLayout> paragraphs, draw::Point origin,
                                            draw::Point point, float zoom, draw::Point scroll) {
  const auto found = editor_note_tags_detail::tag_at(paragraphs, origin, point,
                                                     [](const TagIcon& tag) { return tag.own_shape != 0; });
  if (!found) return std::nullopt;
  const auto [paragraph, tag] = *found;
  const float left = origin.x + tag->x;
  const float top = origin.y + paragraph->y + tag->y;
  return draw::Rectangle{left * zoom + scroll.x, top * zoom + scroll.y, (left + tag->size) * zoom + scroll.x,
                         (top + tag->size) * zoom + scroll.y};
}

}  // namespace canvas
