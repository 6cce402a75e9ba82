#include "quillmere/app/commands/command_memory.hpp"

namespace quillmere {

void remember_choices(Settings& settings) {
  if (!settings.raw.is_object()) settings.raw = nlohmann::json::object();
  const auto colour = [](const std::optional<std::uint32_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  };
  const ToolbarChoices& toolbar = settings.toolbar;
  settings.raw["toolbar"] = {{"highlight", colour(toolbar.highlight)},
                             {"font_color", colour(toolbar.font_color)},
                             {"bullets", toolbar.bullets},
                             {"numbering", toolbar.numbering},
                             {"pen", toolbar.pen}};
  settings.raw["recent_fonts"] = settings.recent_fonts;
}

}  // namespace quillmere
