#include "quillmere/app/views/shell/menu_rows.hpp"

#include <charconv>
#include <set>
#include <system_error>

#include "notebook/notebook.hpp"

namespace quillmere {

namespace menu_rows_detail {

constexpr std::array<float, 19> kStandardSizes{8,  9,  9.5f, 10, 10.5f, 11, 11.5f, 12, 14, 16,
                                               18, 20, 22,   24, 26,    28, 36,    48, 72};

ui::MenuItem combo_row(std::string_view name, std::string_view current) {
  const bool chosen = name == current;
  return ui::MenuItem{.label = name,
                      .checked = chosen ? ui::CheckState::Checked : ui::CheckState::Unchecked,
                      .current = chosen};
}

}  // namespace menu_rows_detail

std::vector<ui::MenuItem> combo_entries(std::span<const std::string_view> names, std::string_view current) {
  std::vector<ui::MenuItem> rows;
  rows.reserve(names.size());
  for (std::string_view name : names) rows.push_back(menu_rows_detail::combo_row(name, current));
  return rows;
}

std::vector<ui::MenuItem> combo_entries(std::span<const std::string> names, std::string_view current) {
  std::vector<ui::MenuItem> rows;
  rows.reserve(names.size());
  for (const std::string& name : names) rows.push_back(menu_rows_detail::combo_row(name, current));
  return rows;
}

std::span<const float> standard_font_sizes() { return menu_rows_detail::kStandardSizes; }

std::string size_text(float size) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, size);
  if (error != std::errc()) return {};
  return std::string(text, end);
}

std::vector<std::string> font_size_texts(std::span<const float> sizes) {
  std::vector<std::string> texts;
  texts.reserve(sizes.size());
  for (float size : sizes) texts.push_back(size_text(size));
  return texts;
}

std::vector<std::string> font_size_texts() { return font_size_texts(standard_font_sizes()); }

std::vector<ui::MenuItem> font_menu_rows(std::span<const FontMenuRecord> records, std::string_view current) {
  std::vector<ui::MenuItem> rows;
  rows.reserve(records.size());
  for (const FontMenuRecord& record : records) {
    ui::MenuItem row{.label = record.label, .separator_before = record.separator_before};
    if (record.face) {
      row.font_family = *record.face;
      row.current = *record.face == current;
    } else {
      row.heading = true;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> font_list_families(std::span<const std::string_view> first,
                                            std::initializer_list<std::span<const std::string>> more) {
  std::vector<std::string> families;
  std::set<std::string, std::less<>> listed;
  const auto add = [&](std::string_view family) {
    if (!family.empty() && listed.emplace(family).second) families.emplace_back(family);
  };
  for (std::string_view family : first) add(family);
  for (std::span<const std::string> list : more)
    for (const std::string& family : list) add(family);
  return families;
}

std::span<const std::string_view> builtin_font_families() {
  static constexpr std::string_view kBuiltIn[] = {"Calibri", "Arial", "Times New Roman", "Courier New"};
  return kBuiltIn;
}

std::vector<FontLabel> font_menu_labels(const canvas::CanvasFonts* fonts) {
  std::vector<FontLabel> labels;
  for (std::string_view name : builtin_font_families()) {
    const canvas::SubstituteEntry* entry = fonts ? canvas::find_font_substitute(*fonts, name) : nullptr;
    std::string label(name);
    if (entry && !entry->substitute.empty()) label += " (" + entry->substitute + ")";
    labels.push_back({name, std::move(label)});
  }
  return labels;
}

std::vector<std::string> svg_cache_names(std::span<const std::string_view> svgs) {
  std::vector<std::string> names;
  names.reserve(svgs.size());
  for (std::string_view svg : svgs) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(svg.data());
    names.push_back(notebook::sha256_hex_key(std::span(bytes, svg.size()), "svg"));
  }
  return names;
}

}  // namespace quillmere
