#include "quillmere/app/commands/command_memory.hpp"

namespace quillmere {

namespace command_memory_detail {

nlohmann::json colour(const std::optional<std::uint32_t>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace command_memory_detail

void remember_choices(Settings& settings) {
  using command_memory_detail::colour;
  if (!settings.raw.is_object()) settings.raw = nlohmann::json::object();
  const ToolbarChoices& toolbar = settings.toolbar;
  settings.raw["toolbar"] = {{"highlight", colour(toolbar.highlight)},
                             {"font_color", colour(toolbar.font_color)},
                             {"bullets", toolbar.bullets},
                             {"numbering", toolbar.numbering},
                             {"pen", toolbar.pen}};
  settings.raw["recent_fonts"] = settings.recent_fonts;
}

void remember_tags(Settings& settings) {
  using command_memory_detail::colour;
  if (!settings.raw.is_object()) settings.raw = nlohmann::json::object();
  if (!settings.tags) {
    settings.raw["tags"] = nullptr;
    return;
  }
  nlohmann::json list = nlohmann::json::array();
  for (const canvas::NoteTag& tag : *settings.tags) {
    nlohmann::json entry = {{"label", tag.label},
                            {"shape", tag.shape},
                            {"color", colour(tag.color)},
                            {"highlight", colour(tag.highlight)}};
    if (tag.art) entry["art"] = *tag.art;
    list.push_back(std::move(entry));
  }
  settings.raw["tags"] = std::move(list);
}

}  // namespace quillmere
