#include "quillmere/app/views/pane/task_pane.hpp"

#include <array>
#include <cstdio>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/commands/pane_actions.hpp"
#include "quillmere/app/commands/helpers.hpp"
#include "quillmere/app/services/jobs/worker.hpp"
#include "quillmere/app/views/links/text_menu.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/pane/pane_list.hpp"
#include "quillmere/app/views/search/scope_menu.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/views/search/search_pane.hpp"
#include "quillmere/app/services/search/search_walks.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace task_pane_detail {

constexpr std::string_view kChevronUpIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M5 9.75L8 6.75L11 9.75" fill="none" )"
    R"(stroke="currentColor" stroke-width="1.25" stroke-linecap="round" stroke-linejoin="round"/></svg>)";
constexpr std::array<std::string_view, 4> kScopeItems = {"Search This Section", "Search This Section Group",
                                                          "Search This Notebook", "Search All Notebooks"};
constexpr float kComboWidth = 244;
constexpr float kSortWidth = 220;

ui::Id content_id() { return ui::ui_id_with(task_pane_id(), "content"); }


ui::NodeStyle fill_column() {
  ui::NodeStyle column;
  column.width = ui::SizeSpec::fill(1);
  column.height = ui::SizeSpec::fill(1);
  column.direction = ui::kDirectionColumn;
  return column;
}

void header(AppState& state) {
  ui::UiContext& ui = state.ui;
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fixed(kButtonSize);
  ui::ui_add_node(ui, ui::ui_id(ui, "header"), row);
  ui::NodeStyle title;
  title.text = pane_title(state.pane.mode);
  title.bold = 1;
  title.width = ui::SizeSpec::fill(1);
  title.height = ui::SizeSpec::fixed(kButtonSize);
  title.padding = {4, 0};
  ui::ui_add_node(ui, ui::ui_id(ui, "title"), title);
  ui::ui_pop(ui);
  const std::string_view cross[] = {draw::icons::kClose};
  const ui::UiResponse close = icon_button(ui, "close", cross, false);
  if (ui::AccessNode* access = ui::ui_node_access(ui, ui::ui_id(ui, "close"))) access->label = "Close";
  ui::ui_tooltip(ui, "Close", "", std::nullopt);
  ui::ui_pop(ui);
  if (close.clicked) close_task_pane(state);
}

void search_results_mode(AppState& state) {
  ui::UiContext& ui = state.ui;
  PaneState& pane = state.pane;
  if (auto searched = run_notebook_search(state); !searched) {
    tell_failure_once(state, "Search failed", searched.error());  // the pane searches at every frame
    return;
  }
  const ui::Id field = pane_field_id();
  constexpr std::array kTaken = {ui::NamedKey::ArrowUp, ui::NamedKey::ArrowDown, ui::NamedKey::PageUp,
                                 ui::NamedKey::PageDown, ui::NamedKey::Enter,   ui::NamedKey::Escape};
  const std::vector<ui::NamedKey> keys = ui::ui_take_key_presses(ui, std::span(&field, 1), kTaken);
  if (std::ranges::find(keys, ui::NamedKey::Escape) != keys.end()) ui::ui_focus(ui, page_node_id());
  const bool enter = std::ranges::find(keys, ui::NamedKey::Enter) != keys.end();

  const bool focused = ui.focused == field;
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fixed(24);
  style.background = ui.theme.field_background;
  style.border_color = focused ? ui.theme.focus : ui.theme.border;
  style.radius = 4;
  style.padding = {6, 4};
  (void)ui::ui_text_field(ui, field, state.search.search_query, "Search", style);
  if (ui::AccessNode* access = ui::ui_node_access(ui, field)) access->label = "Search";
  if (pane.focus_field) {
    ui::ui_focus(ui, field);
    pane.focus_field = false;
  }

  if (const auto scope = pane_combo(ui, ui::ui_id(ui, "scope"), "Search scope",
                                    static_cast<std::size_t>(state.search.search_scope), kScopeItems, kComboWidth))
    state.search.search_scope = static_cast<notebook::SearchScope>(*scope);

  ui::NodeStyle sort_row;
  sort_row.width = ui::SizeSpec::fill(1);
  sort_row.height = ui::SizeSpec::fixed(kButtonSize);
  sort_row.gap = 4;
  ui::ui_add_node(ui, ui::ui_id(ui, "sort"), sort_row);
  if (const auto by = pane_combo(ui, ui::ui_id(ui, "by"), "Sort by", static_cast<std::size_t>(pane.sort),
                                 sort_choice_labels(), kSortWidth)) {
    pane.sort = static_cast<SortChoice>(*by);
    pane.descending = pane.sort == SortChoice::DateModified;
  }
  const std::string_view chevron[] = {pane.descending ? kChevronIcon : kChevronUpIcon};
  if (icon_button(ui, "direction", chevron, false).clicked) pane.descending = !pane.descending;
  ui::ui_tooltip(ui, pane.descending ? "Sort ascending" : "Sort descending", "", std::nullopt);
  ui::ui_pop(ui);

  std::vector<SearchResult>& results = state.search.search_results;
  if (results.empty()) {
    pane_label(ui, ui::ui_id(ui, "status"), empty_results_status(search_index_busy(state.search), state.search.search_query));
    return;
  }
  const PaneResultOrder& ordered = pane_result_order(pane, state.search);
  const OrderedList& list = ordered.list;
  std::vector<ui::NamedKey> list_keys;
  for (const ui::NamedKey key : keys)
    if (key != ui::NamedKey::Enter && key != ui::NamedKey::Escape) list_keys.push_back(key);
  const std::optional<std::size_t> before = pane.selected_result;
  const ui::Id list_id = ui::ui_id(ui, "pane results");
  const GiveResultTexts give_texts = [&](SearchResult& row) { give_result_texts(state.search, row); };
  const ui::ListClick click = results_list(ui, list_id, fill_column(), list_keys, pane.selected_result,
                                           ResultRows{results, list, ordered.dates, give_texts});
  if (pane.selected_result && *pane.selected_result < list.order.size())
    ui::ui_set_active_descendant(ui, field, ui::ui_id_number(list_id, *pane.selected_result));

  const std::optional<ResultOpening> opening = result_to_open(
      before, pane.selected_result, click.clicked ? std::optional(click.row) : std::nullopt, enter);
  if (!opening || opening->row >= list.order.size()) return;
  pane.selected_result = opening->row;
  const SearchResult& result = results[list.order[opening->row]];
  if (auto opened = open_result_target(state, result.key, result.page, std::nullopt); !opened) {
    tell_failure("Couldn't open the search result", opened.error());
    return;
  }
  if (opening->focus_page) ui::ui_focus(ui, page_node_id());
}

TagScopeContext tag_scope_context(const AppState& state) {
  TagScopeContext context;
  context.scope = state.pane.tag_scope;
  const std::string key = current_section_key(state);
  const std::size_t split = key.find('\n');
  if (!key.empty() && split != std::string::npos) {
    context.place = notebook::SearchPlace{key.substr(0, split), key.substr(split + 1)};
    context.section_key = key;
  }
  if (state.section_view && state.section_view->current_page)
    context.page_group = current_page_group(state.section_view->pages, *state.section_view->current_page);
  return context;
}

void tags_summary_mode(AppState& state) {
  ui::UiContext& ui = state.ui;
  PaneState& pane = state.pane;
  pane_label(ui, ui::ui_id(ui, "status"), search_index_busy(state.search) ? "Searching\u2026" : "Search completed");
  pane_label(ui, ui::ui_id(ui, "group by"), "Group tags by:");
  if (const auto group = pane_combo(ui, ui::ui_id(ui, "group"), "Group tags by", static_cast<std::size_t>(pane.grouping),
                                    tag_grouping_labels(), kComboWidth))
    pane.grouping = static_cast<TagGrouping>(*group);
  if (check_box(ui, ui::ui_id(ui, "unchecked"), "Show only unchecked items", pane.unchecked_only).clicked)
    pane.unchecked_only = !pane.unchecked_only;

  const TagScopeContext context = tag_scope_context(state);
  const std::int64_t today = local_day_today();
  std::vector<TaggedNote> notes;
  {
    // A poisoned index is still read: the reads that follow rebuild what a failed one left.
    auto guard = state.search.index.index->lock();
    notes = collect_tagged_notes(guard->entries, context);
    filter_tagged_notes(notes, pane.tag_scope, today, pane.unchecked_only);
  }
  const OrderedList list = order_tagged_notes(notes, pane.grouping, today);
  ui::NodeStyle list_style = fill_column();
  const ui::ListClick click = tags_list(ui, ui::ui_id(ui, "pane tags"), list_style, TagRows{notes, list});

  pane_label(ui, ui::ui_id(ui, "search"), "Search:");
  constexpr std::array<std::uint8_t, 10> kScopes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<std::string_view> scopes = scope_labels(kScopes);
  if (const auto scope = pane_combo(ui, ui::ui_id(ui, "tag scope"), "Search", static_cast<std::size_t>(pane.tag_scope),
                                    scopes, kComboWidth))
    pane.tag_scope = static_cast<TagScope>(*scope);

  if (!click.clicked || click.row >= list.order.size()) return;
  const TaggedNote& note = notes[list.order[click.row]];
  if (auto opened = open_result_target(state, note.key, note.page, note.paragraph); !opened)
    tell_failure("Couldn't open the tagged note", opened.error());
  ui::ui_focus(ui, page_node_id());
}

enum class SpellingAction : std::uint8_t { None, Change, Delete, Ignore, AddToDictionary };

void apply_spelling_action(AppState& state, SpellingFinding finding, SpellingAction action, std::size_t selected) {
  const canvas::FindingTarget target = finding_target(finding.context);
  const auto replace = [&](std::string_view text) {
    if (!state.canvas) return;
    const canvas::CanvasOutcome outcome = canvas::replace_finding(*state.canvas, target, text);
    if (const canvas::CanvasFailure* failure = outcome.failure()) {
      tell_failure("Couldn't change the word", failure_text(*failure));
      return;
    }
    record_outcome(state, outcome);
  };
  switch (action) {
    case SpellingAction::Change:
      // A stored position past the list applies nothing.
      if (selected < finding.suggestions.size()) replace(finding.suggestions[selected]);
      break;
    case SpellingAction::Delete:
      if (finding.repeated) replace("");
      break;
    case SpellingAction::Ignore:
      if (const canvas::SpellingHandle* spelling = spelling_handle(state)) canvas::ignore_word(*spelling, finding.context.word);
      break;
    case SpellingAction::AddToDictionary:
      if (const canvas::SpellingHandle* spelling = spelling_handle(state))
        canvas::add_to_dictionary(*spelling, finding.context.word);
      break;
    case SpellingAction::None:
      break;
  }
  request_redraw(state);
}

void spelling_mode(AppState& state) {
  ui::UiContext& ui = state.ui;
  PaneState& pane = state.pane;
  if (!pane.finding) {
    // The page's paragraphs came back from the spelling thread: look again.
    if (pane.checking) {
      const canvas::SpellingHandle* spelling = spelling_handle(state);
      if (!spelling || !spelling_pending(*spelling)) next_spelling_error(state);
    }
    if (!pane.finding) {
      if (pane.checking) pane_label(ui, ui::ui_id(ui, "kind"), "Checking\u2026");
      return;
    }
  }
  const SpellingFinding& finding = *pane.finding;
  pane_label(ui, ui::ui_id(ui, "kind"), finding.repeated ? "Repeated word:" : "Current spelling:");
  ui::NodeStyle word;
  word.text = finding.context.word;
  word.font_size = ui.theme.text_size * 1.5f;
  word.bold = 1;
  word.width = ui::SizeSpec::fill(1);
  word.height = ui::SizeSpec::fixed(2 * ui.theme.text_size);
  ui::ui_add_node(ui, ui::ui_id(ui, "word"), word);
  ui::ui_pop(ui);

  SpellingAction action = SpellingAction::None;
  ui::NodeStyle actions;
  actions.width = ui::SizeSpec::fill(1);
  actions.height = ui::SizeSpec::fit_children();
  actions.gap = 6;
  ui::ui_add_node(ui, ui::ui_id(ui, "actions"), actions);
  if (finding.repeated) {
    if (text_button(ui, ui::ui_id(ui, "delete"), "Delete").clicked) action = SpellingAction::Delete;
    if (text_button(ui, ui::ui_id(ui, "ignore"), "Ignore").clicked) action = SpellingAction::Ignore;
  } else {
    if (text_button(ui, ui::ui_id(ui, "ignore"), "Ignore").clicked) action = SpellingAction::Ignore;
    if (text_button(ui, ui::ui_id(ui, "add"), "Add to Dictionary").clicked) action = SpellingAction::AddToDictionary;
  }
  ui::ui_pop(ui);

  if (!finding.repeated) {
    if (finding.suggestions.empty()) {
      pane_label(ui, ui::ui_id(ui, "none"), "(No Spelling Suggestions)");
    } else {
      pane_label(ui, ui::ui_id(ui, "suggestions label"), "Suggestions:");
      ui::NodeStyle box;
      box.width = ui::SizeSpec::fill(1);
      box.height = ui::SizeSpec::fixed(122);
      box.direction = ui::kDirectionColumn;
      box.border_color = ui.theme.border;
      box.flags = ui::node_flag::clip_children;
      box.role = ui::access_role::ListBox;
      const ui::Id box_id = ui::ui_id(ui, "suggestions");
      ui::ui_add_node(ui, box_id, box);
      for (std::size_t i = 0; i < finding.suggestions.size(); ++i) {
        const ui::Id row_id = ui::ui_id_number(box_id, i);
        const ui::UiResponse response = ui::ui_response(ui, row_id);
        if (response.clicked) pane.selected_suggestion = i;
        // A double click applies the suggestion as Change does.
        if (response.clicked && response.click_count >= 2) action = SpellingAction::Change;
        ui::NodeStyle row;
        row.text = finding.suggestions[i];
        row.width = ui::SizeSpec::fill(1);
        row.height = ui::SizeSpec::fixed(24);
        row.padding = {6, 0};
        row.flags = ui::node_flag::clickable;
        row.role = ui::access_role::ListBoxOption;
        if (i == pane.selected_suggestion) row.background = ui.theme.selection;
        ui::ui_add_node(ui, row_id, row);
        if (ui::AccessNode* access = ui::ui_node_access(ui, row_id)) access->selected = i == pane.selected_suggestion;
        ui::ui_pop(ui);
      }
      ui::ui_pop(ui);
      if (text_button(ui, ui::ui_id(ui, "change"), "Change").clicked) action = SpellingAction::Change;
    }
  }
  if (action == SpellingAction::None) return;
  SpellingFinding taken = std::move(*pane.finding);
  pane.finding.reset();
  apply_spelling_action(state, std::move(taken), action, pane.selected_suggestion);
  next_spelling_error(state);
}

}  // namespace task_pane_detail

using namespace task_pane_detail;

ui::Id task_pane_id() { return ui::ui_id_with(ui::kRootId, "task pane"); }
ui::Id pane_field_id() { return ui::ui_id_with(content_id(), "pane-field"); }

std::string_view pane_title(PaneMode mode) {
  switch (mode) {
    case PaneMode::SearchResults:
      return "Search Results";
    case PaneMode::TagsSummary:
      return "Tags Summary";
    case PaneMode::Spelling:
      return "Spelling";
    case PaneMode::Closed:
      break;
  }
  return {};
}

std::string_view empty_results_status(bool busy, std::string_view query) {
  if (busy) return "Searching\u2026";
  return is_blank_text(query) ? std::string_view{} : std::string_view{"No matches"};
}

const PaneResultOrder& pane_result_order(PaneState& pane, const SearchState& search) {
  const std::span<const SearchResult> results = search.search_results;
  const SearchKey key = search.last_search.value_or(SearchKey{});
  std::optional<PaneResultOrder>& kept = pane.result_order;
  if (kept && kept->search == key && kept->sort == pane.sort && kept->descending == pane.descending &&
      kept->rows == results.size())
    return *kept;
  PaneResultOrder made{key, pane.sort, pane.descending, results.size(), order_search_results(results, pane.sort, pane.descending), {}};
  made.dates = result_date_texts(made.list.order, results);
  kept = std::move(made);
  return *kept;
}

std::optional<ResultOpening> result_to_open(std::optional<std::size_t> before, std::optional<std::size_t> after,
                                            std::optional<std::size_t> clicked, bool enter) {
  if (clicked) return ResultOpening{*clicked, true};
  if (after && after == before && enter) return ResultOpening{*after, true};
  // Walking the rows with the arrows opens each one and leaves the focus in the field.
  if (after && after != before) return ResultOpening{*after, enter};
  return std::nullopt;
}

void build_task_pane(AppState& state) {
  ui::UiContext& ui = state.ui;
  const bool open = state.pane.mode != PaneMode::Closed;
  const float width = ui::ui_animate_to(ui, task_pane_id(), open ? kTaskPaneWidth : 0);
  // A closed pane that has finished easing takes no place (not even the body's gap beside it).
  if (!open && width < 0.5f) return;
  ui::NodeStyle pane;
  pane.width = ui::SizeSpec::fixed(width);
  pane.height = ui::SizeSpec::fill(1);
  pane.background = ui.theme.background_tone1;
  pane.flags = ui::node_flag::clip_children;
  pane.role = ui::access_role::Pane;
  ui::ui_add_node(ui, task_pane_id(), pane);
  ui::NodeStyle content = fill_column();
  // The content keeps the open width while the pane eases, so it slides rather than reflows.
  content.width = ui::SizeSpec::fixed(kTaskPaneWidth);
  content.padding = {8, 6};
  content.gap = 6;
  ui::ui_add_node(ui, content_id(), content);
  if (open) {
    header(state);
    switch (state.pane.mode) {
      case PaneMode::SearchResults:
        search_results_mode(state);
        break;
      case PaneMode::TagsSummary:
        tags_summary_mode(state);
        break;
      case PaneMode::Spelling:
        spelling_mode(state);
        break;
      case PaneMode::Closed:
        break;
    }
  }
  ui::ui_pop(ui);  // content
  ui::ui_pop(ui);  // task pane
}

}  // namespace quillmere
