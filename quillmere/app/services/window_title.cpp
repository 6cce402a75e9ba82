#include "quillmere/app/services/window_title.hpp"

#include <filesystem>

namespace quillmere {

std::string title_or_untitled(std::string_view title) {
  return title.empty() ? std::string("Untitled page") : std::string(title);
}

std::string section_title(std::string_view section_path, std::optional<std::string_view> page_title) {
  const std::string name = std::filesystem::path(section_path).filename().string();
  // A page without a title is named as the page list names it; a section without a page shown is
  // named alone.
  const std::string_view suffix = is_recycle_bin_path(section_path) ? " (Read-Only - Recycle Bin)" : "";
  if (!page_title) return name + std::string(suffix);
  return title_or_untitled(*page_title) + std::string(suffix) + " \xC2\xB7 " + name;
}

std::string temporary_page_title(std::string_view title_text) {
  const auto end = title_text.find_first_of("\r\n\v");
  std::string_view first = title_text.substr(0, end);
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\f'; };
  while (!first.empty() && is_space(first.front())) first.remove_prefix(1);
  while (!first.empty() && is_space(first.back())) first.remove_suffix(1);
  std::string title = first.empty() ? std::string("Untitled") : std::string(first);
  return title + " \xC2\xB7 Temporary page";
}

std::optional<std::string> window_title(const AppState& state) {
  if (state.section_view) {
    const SectionView& view = *state.section_view;
    std::optional<std::string_view> page_title;
    if (view.current_page)
      for (const onestore::PageListEntry& entry : view.pages)
        if (entry.page == *view.current_page) page_title = entry.title;
    return section_title(view.path, page_title);
  }
  if (!state.single_page) return std::string("Quillmere");
  const canvas::EditableOutline& active = canvas::active_outline(state.canvas->editor);
  if (!active.title) return std::nullopt;
  std::string text;
  if (!active.document.paragraphs.empty()) {
    const onestore::PageParagraph& first = active.document.paragraphs.front();
    if (const auto* leaf = std::get_if<onestore::TextObject>(&first.content)) text = leaf->text.text;
  }
  return temporary_page_title(text);
}

void update_window_title(AppState& state) {
  if (!state.window) return;
  const std::optional<std::string> title = window_title(state);
  if (title && *title != state.window->title()) state.window->set_title(*title);
}

}  // namespace quillmere
