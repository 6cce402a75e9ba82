#include "notebook/json/theme.hpp"

namespace notebook {

namespace json = onestore::json;

json::JsonResult<std::string> theme_to_json(const Theme& theme) { return json::write_text<json::Record<Theme>>(theme); }
json::JsonResult<std::string> assignment_to_json(const Assignment& assignment) {
  return json::write_text<json::Record<Assignment>>(assignment);
}
json::JsonResult<std::string> tag_mapping_to_json(const TagMapping& mapping) {
  return json::write_text<json::Record<TagMapping>>(mapping);
}

std::string indent_json(std::string_view compact, std::string_view indent) {
  std::string out;
  out.reserve(compact.size() * 2);
  std::size_t depth = 0;
  const auto line = [&](std::size_t level) {
    out += '\n';
    for (std::size_t i = 0; i < level; ++i) out += indent;
  };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    switch (c) {
      case '"': {
        // A string goes over whole, escapes included.
        const std::size_t start = i++;
        while (i < compact.size() && compact[i] != '"') i += compact[i] == '\\' ? 2 : 1;
        out.append(compact.substr(start, i - start + 1));
        break;
      }
      case '{':
      case '[':
        out += c;
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out += compact[++i];
          break;
        }
        line(++depth);
        break;
      case '}':
      case ']':
        line(--depth);
        out += c;
        break;
      case ',':
        out += c;
        line(depth);
        break;
      case ':': out += ": "; break;
      default: out += c;
    }
  }
  return out;
}

json::JsonResult<Theme> read_theme(const json::Value& value) { return json::from_value<Theme>(value); }
json::JsonResult<Assignment> read_assignment(const json::Value& value) { return json::from_value<Assignment>(value); }
json::JsonResult<TagMapping> read_tag_mapping(const json::Value& value) { return json::from_value<TagMapping>(value); }
json::JsonResult<ThemeStyle> read_theme_style(const json::Value& value) { return json::from_value<ThemeStyle>(value); }

json::JsonResult<std::string> themes_file_text(const ThemesFile& file) {
  auto compact = json::write_text<json::Record<ThemesFile>>(file);
  if (!compact) return compact;
  return indent_json(*compact, "  ");
}

json::JsonResult<std::string> tag_mappings_file_text(const std::vector<TagMapping>& mappings) {
  auto compact = json::write_text<json::List<json::Record<TagMapping>>>(mappings);
  if (!compact) return compact;
  return indent_json(*compact, "  ");
}

json::JsonResult<ThemesFile> read_themes_file(std::span<const std::uint8_t> bytes) {
  auto tree = json::parse_value_bytes(bytes);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return json::from_value<ThemesFile>(*tree);
}

json::JsonResult<std::vector<TagMapping>> read_tag_mappings_file(std::span<const std::uint8_t> bytes) {
  auto tree = json::parse_value_bytes(bytes);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return json::List<json::Record<TagMapping>>::read(*tree);
}

}  // namespace notebook
