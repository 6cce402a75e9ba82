#include "quillmere/app/views/links/text_menu.hpp"

#include <algorithm>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/state/link_state.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/views/page/page_area.hpp"

namespace quillmere {

namespace text_menu_detail {

ui::Id menu_id() { return ui::ui_id_with(ui::kRootId, kTextMenuKey); }

// The checker of the application's spelling service; none without one.
const canvas::SpellingHandle* spelling_checker(const AppState& state) {
  if (!state.canvas || !state.canvas->spelling) return nullptr;
  const canvas::SpellingHandle& handle = *state.canvas->spelling;
  if (!handle.state || !handle.state->checker) return nullptr;
  return &handle;
}

// Items are added group by group; the first of a group after earlier items has the separator.
struct Groups {
  std::vector<TextMenuItem> items;
  bool group_started = false;
  void begin() { group_started = true; }
  void add(std::string label, bool enabled = true) {
    items.push_back(TextMenuItem{std::move(label), enabled, group_started && !items.empty()});
    group_started = false;
  }
};

std::expected<void, std::string> handed_off(std::expected<HandoffResult, std::string> sent) {
  if (!sent) return std::unexpected("Couldn't copy the link: " + sent.error());
  return {};
}

}  // namespace text_menu_detail

canvas::FindingTarget finding_target(const canvas::FindingContext& finding) {
  return canvas::FindingTarget{finding.word,
                               canvas::TextRange{{finding.element, finding.start}, {finding.element, finding.end}},
                               finding.outline};
}


std::vector<TextMenuItem> text_menu_items(const TextMenuState& menu) {
  using namespace text_menu_detail;
  Groups groups;
  const auto* text = std::get_if<canvas::context_target::Text>(&menu.target);
  const bool attachment = std::holds_alternative<canvas::context_target::File>(menu.target);
  if (text && text->finding) {
    groups.begin();
    if (text->finding->kind == canvas::kRepeatedWord) {
      groups.add("Delete Repeated Word");
    } else {
      for (const std::string& suggestion : menu.suggestions) groups.add(suggestion);
      if (menu.suggestions.empty()) groups.add("(No Spelling Suggestions)", false);
    }
    groups.add("Ignore");
    if (text->finding->kind != canvas::kRepeatedWord) groups.add("Add to Dictionary");
    groups.add("Spelling\u2026");
  }
  if (attachment) {
    groups.begin();
    groups.add("Open");
    groups.add("Save As\u2026");
  } else {
    const bool selection = text && text->has_selection;
    groups.begin();
    groups.add("Cut", selection);
    groups.add("Copy", selection);
    groups.add("Paste");
    // Nothing under the pointer names no paragraph to link to.
    groups.add("Copy Link to Paragraph", text && text->paragraph.has_value());
    if (text && text->link) {
      groups.add("Edit Link\u2026");
      groups.add("Copy Link");
      groups.add("Select Link");
      groups.add("Remove Link");
    } else {
      groups.add("Link\u2026");
    }
  }
  if (text && text->in_equation) {
    groups.begin();
    groups.add("Professional");
    groups.add("Linear");
  }
  return groups.items;
}

void open_text_menu(AppState& state, canvas::ContextTarget target, ui::Point anchor) {
  TextMenuState menu{std::move(target), {}, anchor};
  const auto* text = std::get_if<canvas::context_target::Text>(&menu.target);
  if (text && text->finding && text->finding->kind != canvas::kRepeatedWord)
    if (const canvas::SpellingHandle* spelling = text_menu_detail::spelling_checker(state))
      menu.suggestions = spelling->state->checker->suggest(text->finding->word, text->finding->language);
  state.links.text_menu = std::move(menu);
  ui::ui_open_popup(state.ui, text_menu_detail::menu_id());
  request_redraw(state);
}

std::expected<void, std::string> run_text_menu_item(AppState& state, const TextMenuState& menu, std::string_view item) {
  using namespace text_menu_detail;
  state.links.text_menu.reset();
  if (!state.canvas) return {};
  canvas::PageCanvas& canvas = *state.canvas;
  const auto record = [&](const canvas::CanvasOutcome& outcome) -> std::expected<void, std::string> {
    record_outcome(state, outcome);
    return {};
  };
  if (const auto* file = std::get_if<canvas::context_target::File>(&menu.target)) {
    if (item == "Open") return activate_attachment(state, file->object);
    if (item == "Save As\u2026") return save_attachment_as(state, file->object);
    return {};
  }
  static const canvas::context_target::Text kNothing;
  const auto* found = std::get_if<canvas::context_target::Text>(&menu.target);
  const canvas::context_target::Text& text = found ? *found : kNothing;
  if (text.finding) {
    const canvas::FindingContext& finding = *text.finding;
    if (std::ranges::find(menu.suggestions, item) != menu.suggestions.end())
      return record(canvas::replace_finding(canvas, finding_target(finding), item));
    if (item == "Delete Repeated Word") return record(canvas::replace_finding(canvas, finding_target(finding), ""));
    if (item == "Ignore" || item == "Add to Dictionary") {
      const canvas::SpellingHandle* spelling = spelling_checker(state);
      if (!spelling) return {};
      if (item == "Ignore")
        canvas::ignore_word(*spelling, finding.word);
      else
        canvas::add_to_dictionary(*spelling, finding.word);
      request_redraw(state);
      return {};
    }
    if (item == "Spelling\u2026") {
      state.outcomes.emplace_back(action::Run{Command::Spelling});
      return {};
    }
  }
  if (item == "Cut" || item == "Copy") return record(canvas::copy_selection(canvas, item == "Cut"));
  if (item == "Paste") {
    state.outcomes.emplace_back(action::Canvas{canvas::canvas_request::Paste{}});
    request_redraw(state);
    return {};
  }
  if (item == "Copy Link to Paragraph") {
    if (!state.section_view || !state.section_view->current_page) return std::unexpected(std::string("No section is open"));
    auto link = current_page_link(state, *state.section_view->current_page, text.paragraph);
    if (!link) return std::unexpected("Couldn't copy the link: " + link.error());
    return handed_off(send_clipboard_text(state, std::move(*link)));
  }
  if (item == "Edit Link\u2026" || item == "Link\u2026") {
    open_link_popup(state);
    return {};
  }
  if (item == "Copy Link" && text.link) return handed_off(send_clipboard_text(state, text.link->address));
  if (item == "Select Link" || item == "Remove Link") return record(canvas::link_command(canvas, item == "Select Link"));
  if (item == "Professional" || item == "Linear") return record(canvas::set_equation_form(canvas, item == "Linear"));
  return {};
}

std::expected<void, std::string> build_text_menu(AppState& state) {
  using namespace text_menu_detail;
  if (!state.links.text_menu) return {};
  const ui::Id popup = menu_id();
  if (!ui::ui_popup_is_open(state.ui, popup)) {
    state.links.text_menu.reset();
    return {};
  }
  const TextMenuState menu = *state.links.text_menu;
  const std::vector<TextMenuItem> items = text_menu_items(menu);
  std::vector<ui::MenuItem> rows;
  rows.reserve(items.size());
  for (const TextMenuItem& item : items)
    rows.push_back(ui::MenuItem{.label = item.label, .disabled = !item.enabled, .separator_before = item.separator_before});
  const ui::Placement at{ui::placement_kind::AtPoint, ui::Rect{menu.anchor.x, menu.anchor.y, menu.anchor.x, menu.anchor.y}};
  const std::optional<std::size_t> chosen = ui::ui_menu_popup(state.ui, popup, at, rows);
  if (!chosen || *chosen >= items.size()) return {};
  return run_text_menu_item(state, menu, items[*chosen].label);
}

}  // namespace quillmere
