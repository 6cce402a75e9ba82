// The command executor.
//
// Index
//   unavailable work, told once
//   commands
//   items other than commands
//   the queue
// The actions other than Run are queued_actions.cpp's.
#include "quillmere/app/commands/executor.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/history/navigation.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/commands/appearance.hpp"
#include "quillmere/app/commands/command_memory.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/library/accent.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/queued_actions.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/page/small_commands.hpp"
#include "quillmere/app/commands/versions.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/commands/helpers.hpp"
#include "quillmere/app/state/link_state.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/state/dialogs_state.hpp"
#include "quillmere/app/commands/options_opening.hpp"
#include "quillmere/app/state/print_state.hpp"
#include "quillmere/app/state/save_as_state.hpp"
#include "quillmere/app/services/dropped.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/state/rule_lines.hpp"
#include "quillmere/app/services/page/recorder.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/palette_state.hpp"
#include "quillmere/app/commands/pane_actions.hpp"
#include "quillmere/app/commands/recycle.hpp"
#include "quillmere/app/services/templates/template_art.hpp"
#include "quillmere/app/services/themes/themes.hpp"
#include "quillmere/app/services/undo/filetime.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/app/services/unread/unread_marks.hpp"
#include "quillmere/desktop/desktop_services.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/app/services/update/update.hpp"
#include "quillmere/app/services/update/update_loop.hpp"

namespace quillmere {

// --- Commands ---

namespace executor_detail {

using Result = std::expected<void, std::string>;

Result no_notebook() { return std::unexpected(std::string("No notebook is open")); }
Result no_section() { return std::unexpected(std::string("No section is open")); }

// A further action, run in the next frame.
Result queue(AppState& state, ActionRecord action) {
  queue_action(state, std::move(action));
  return {};
}

static_assert(static_cast<canvas::ListChoiceKind>(command_item::ListStyleKind::Number) ==
              canvas::ListChoiceKind::Numbering);
static_assert(static_cast<canvas::ListChoiceKind>(command_item::ListStyleKind::None) == canvas::ListChoiceKind::None);
static_assert(static_cast<canvas::FormatToggle>(ToggleKind::Superscript) == canvas::FormatToggle::Superscript);

// The local date ("%x") and time of day of now, the time in the clock a page's date line shows.
std::pair<std::string, std::string> now_texts() {
  const std::uint64_t now = filetime_now();
  const std::optional<std::tm> local = filetime_local_time(now);
  return {local ? local_time_text(*local, "%x") : std::string(), filetime_date_texts(now).second};
}

// The style of the theme in force for the shown page.
void apply_style(AppState& state, std::string_view id) {
  apply_format_command(state, canvas::format_command::Style{current_theme_style(state, id)});
}

// A canvas outcome recorded; its failure is written out there, not returned.
Result recorded(AppState& state, const canvas::CanvasOutcome& outcome) {
  record_outcome(state, outcome);
  return {};
}

Result formatted(AppState& state, canvas::FormatCommand command) {
  apply_format_command(state, std::move(command));
  return {};
}

canvas::CanvasTool pen_tool(const AppState& state) {
  const std::array<canvas::PenPreset, 15> pens = current_pens(state);
  const canvas::PenPreset& pen = pens[std::min<std::uint64_t>(state.settings.toolbar.pen, pens.size() - 1)];
  return canvas::canvas_tool::Pen{canvas::PenRecord{pen.color, pen.width, pen.highlighter}};
}

// The painter armed with the selection's format, or disarmed when it holds one; the next selection made
// with the mouse takes the format (the page area's routing).
Result toggle_format_painter(AppState& state) {
  FormatPainter& painter = state.page_area.painter;
  request_redraw(state);
  if (painter.copied) {
    painter.copied.reset();
    return {};
  }
  auto format = canvas::command_format_state(state.canvas->editor);
  if (!format) return std::unexpected("Couldn't copy the format: " + failure_text(canvas::CanvasFailure{format.error()}));
  painter.copied = std::move(*format);
  return {};
}

Result run(AppState& state, const Command& command) {
  canvas::PageCanvas& canvas = *state.canvas;
  const auto format = [&state](canvas::FormatCommand format_command) {
    return formatted(state, std::move(format_command));
  };
  const auto record = [&state](const canvas::CanvasOutcome& outcome) { return recorded(state, outcome); };
  switch (command.kind()) {
    case Command::NewNotebook:
      return queue(state, action::CreateNotebook{});
    case Command::OpenNotebook:
      return queue(state, action::ChooseNotebookToOpen{});
    case Command::OpenFromServer:
      return queue(state, action::ShowServerDialog{});
    case Command::CloseNotebook: {
      const std::optional<OpenNotebook> nb = open_notebook(state);
      if (!nb) return no_notebook();
      return queue(state, action::CloseLibrary{nb->path});
    }
    case Command::NewSection: {
      const std::optional<OpenNotebook> nb = open_notebook(state);
      if (!nb) return no_notebook();
      return queue(state, action::Library{library_action::NewSection{nb->path, {}, {}}});
    }
    case Command::NewSectionGroup: {
      const std::optional<OpenNotebook> nb = open_notebook(state);
      if (!nb) return no_notebook();
      return queue(state, action::Library{library_action::NewSectionGroup{nb->path, {}, {}}});
    }
    case Command::NewPage:
      return queue(state, action::CreatePage{});
    case Command::NewSubpage:
      return queue(state, action::CreatePage{true, state.section_view ? state.section_view->current_page : std::nullopt});
    case Command::PageVersions:
      if (!state.section_view) return no_notebook();
      if (!state.section_view->current_page) return {};
      return queue(state, action::ShowPageVersions{*state.section_view->current_page,
                                                   !page_versions_listed(state, *state.section_view->current_page)});
    case Command::RecycleBin:
      if (!open_notebook(state) || !state.open_library) return no_notebook();
      open_recycle_bin(state, state.open_library);
      return {};
    case Command::EmptyRecycleBin:
      if (!open_notebook(state) || !state.open_library) return no_notebook();
      confirm_empty_recycle_bin(state, state.open_library);
      return {};
    case Command::ShowUnread:
      if (!open_notebook(state)) return no_notebook();
      toggle_show_unread(state.reads, open_notebook(state)->path);
      request_redraw(state);
      return {};
    case Command::MarkRead:
      mark_shown_page_read(state);
      return {};
    case Command::MarkNotebookRead:
      mark_open_notebook_read(state);
      return {};
    case Command::NextUnread:
      return go_to_next_unread(state);
    case Command::Back:
    case Command::Forward:
      step_navigation(state, command.kind() == Command::Forward);
      return {};
    case Command::Search:
      show_search_results(state);
      return {};
    case Command::Find:
      return close_search_results(state, true);
    case Command::SearchResults:
    case Command::FindTags:
      toggle_task_pane(state, command.kind() == Command::FindTags);
      return {};
    case Command::Spelling:
      start_spelling_check(state);
      return {};
    case Command::Sidebar:
    case Command::PageList:
    case Command::FullPageView: {
      // The window's switches; the notebook list's is a setting, which goes into the file at the next save.
      bool& shown = command.kind() == Command::Sidebar       ? state.settings.sidebar
                    : command.kind() == Command::PageList    ? state.page_list_shown
                                                             : state.full_page_view;
      shown = !shown;
      request_redraw(state);
      return {};
    }
    case Command::Picture: {
      // Every kind the picture decoders read, TIFF among them.
      static constexpr std::string_view kPictures[] = {"png", "jpg", "jpeg", "gif", "tif", "tiff"};
      const std::optional<std::filesystem::path> chosen = choose_file_to_open("Insert Picture", kPictures);
      if (chosen) start_picture_insertion(state, *chosen);
      return {};
    }
    case Command::Transport:
      run_transport_action(state, command.transport_action());
      return {};
    case Command::RecordAudio:
    case Command::RecordVideo:
      return toggle_recording(state, command.kind() == Command::RecordVideo);
    case Command::CheckForUpdates:
      request_update_check(shared_update_state());
      return {};
    case Command::Help:
      // A build without a help site has the guide notebook as its help.
      if (help_site().empty()) return queue(state, action::OpenGuideNotebook{});
      if (auto opened = desktop_open(help_site()); !opened)
        return std::unexpected("Couldn't open the help pages: " + opened.error());
      return {};
    case Command::Undo:
    case Command::Redo:
      return undo_or_redo(state, command.kind() == Command::Redo ? HistoryDirection::Redo : HistoryDirection::Undo);
    case Command::Cut:
    case Command::Copy:
      return record(canvas::copy_selection(canvas, command.kind() == Command::Cut));
    case Command::Paste:
      state.outcomes.emplace_back(action::Canvas{canvas::canvas_request::Paste{}});
      return {};
    case Command::FormatPainter:
      return toggle_format_painter(state);
    case Command::PasswordProtect: {
      std::optional<ProtectionTarget> target = protection_target(state);
      if (!target) return no_section();
      open_password_dialog(state, std::move(target->notebook), std::move(target->section));
      return {};
    }
    case Command::LockAll:
      return lock_all_sections(state);
    case Command::SelectAll:
      // Focusing a text field again selects its whole text.
      if (ui::ui_focused_editable(state.ui) && state.ui.focused) {
        ui::ui_focus(state.ui, *state.ui.focused);
        request_redraw(state);
        return {};
      }
      return record(canvas::select_all(canvas));
    case Command::ZoomIn:
      return record(canvas::set_zoom(canvas, current_zoom(canvas) * 1.1f));
    case Command::ZoomOut:
      return record(canvas::set_zoom(canvas, current_zoom(canvas) / 1.1f));
    case Command::ActualSize:
      return record(canvas::set_zoom(canvas, 1.0f));
    case Command::PagesMatchTheme:
      state.settings.light_pages = !state.settings.light_pages;
      apply_color_scheme(state);
      request_redraw(state);
      keep_settings(state);
      return {};
    case Command::HideSpelling:
      state.settings.hide_spelling = !state.settings.hide_spelling;
      apply_spelling_setting(state);
      keep_settings(state);
      return {};
    case Command::ScreenClipping:
      return {};
    case Command::CustomizeTags:
      open_customize_tags_dialog(state);
      return {};
    case Command::Theme:
      open_theme_dialog(state, command.theme_scope());
      return {};
    case Command::GoTo:
    case Command::CommandPalette:
      open_palette(state, command.kind() == Command::CommandPalette ? kCommandPrefix : std::string_view());
      return {};
    case Command::Settings:
      open_options(state);
      return {};
    case Command::Print:
    case Command::ExportPdf:
      open_print_dialog(state, command.kind() == Command::ExportPdf);
      return {};
    case Command::SaveAs: {
      const std::optional<OpenNotebook> nb = open_notebook(state);
      if (!nb) return no_notebook();
      // Before the frame has listed the shown section's notebook (or with none shown), it is listed now.
      if (!state.library) follow_shown_section(state);
      if (!state.library && state.open_library) state.library = shown_library_of(*state.open_library, nb->path);
      if (!state.library) return std::unexpected("Couldn't list the sections of " + nb->path);
      open_save_as_dialog(state, std::make_shared<const ShownLibrary>(*state.library), std::nullopt,
                          state.section_view ? SaveScope::Section : SaveScope::Notebook);
      return {};
    }
    case Command::ShowNotebook: {
      const std::optional<OpenNotebook> nb = open_notebook(state);
      if (!nb) return no_notebook();
      // A notebook's folder, or the folder a section on its own lies in.
      const std::string folder = nb->folder ? nb->path : std::filesystem::path(nb->path).parent_path().string();
      if (auto opened = desktop_open(folder); !opened)
        return std::unexpected("Couldn't open the notebook's folder: " + opened.error());
      return {};
    }
    case Command::Attachment:
      if (auto chosen = choose_file_to_open("Attach File", {})) return attach_file_to_page(state, *chosen);
      return {};
    case Command::PageColor:
    case Command::Table:
    case Command::Styles: {
      // The ribbon declares these popups beside their buttons.
      const std::string_view key = command.kind() == Command::PageColor ? "page color"
                                   : command.kind() == Command::Table   ? "table"
                                                                        : "styles";
      ui::ui_open_popup(state.ui, popup_id(key));
      request_redraw(state);
      return {};
    }
    case Command::CopyPageLink: {
      if (!state.section_view) return no_notebook();
      if (!state.section_view->current_page) return {};
      auto link = current_page_link(state, *state.section_view->current_page, std::nullopt);
      if (!link) return std::unexpected("Couldn't copy the link to the page: " + link.error());
      if (auto sent = send_clipboard_text(state, std::move(*link)); !sent)
        return std::unexpected("Couldn't copy the link to the page: " + sent.error());
      return {};
    }
    case Command::Link:
      open_link_popup(state);
      return {};
    case Command::InsertSpace:
      return record(canvas::begin_insert_space(canvas));
    case Command::Equation:
      return record(canvas::insert_equation(canvas));
    case Command::Symbol:
      open_character_map();
      return {};
    case Command::Date:
    case Command::Time:
    case Command::DateTime: {
      const auto [date, time] = now_texts();
      std::string text;
      if (command.kind() != Command::Time) text += date;
      if (command.kind() == Command::DateTime) text += ' ';
      if (command.kind() != Command::Date) text += time;
      return record(canvas::type_text(canvas, text + ' '));
    }
    case Command::SelectType:
      return record(canvas::set_tool(canvas, canvas::canvas_tool::SelectType{}));
    case Command::Pen:
      return record(canvas::set_tool(canvas, pen_tool(state)));
    case Command::Eraser:
      return record(canvas::set_tool(canvas, canvas::canvas_tool::Eraser{}));
    case Command::Lasso:
      return record(canvas::set_tool(canvas, canvas::canvas_tool::Lasso{}));
    case Command::Shape: {
      canvas::ShapeRecord shape;
      shape.color = current_pens(state)[0].color;
      shape.width = 50.0f;
      shape.kind = static_cast<std::uint8_t>(command.shape_kind());
      return record(canvas::set_tool(canvas, canvas::canvas_tool::Shape{shape}));
    }
    case Command::SnapToGrid:
      canvas.snap_to_grid = !canvas.snap_to_grid;
      request_redraw(state);
      keep_settings(state);
      return {};
    case Command::Toggle:
      return format(canvas::format_command::Toggle{static_cast<canvas::FormatToggle>(command.toggle_kind())});
    case Command::Highlight:
      return format(canvas::format_command::Highlight{state.settings.toolbar.highlight});
    case Command::FontColor:
      return format(canvas::format_command::FontColor{state.settings.toolbar.font_color});
    case Command::Bullets:
      return format(canvas::format_command::Bullets{});
    case Command::Numbering:
      return format(canvas::format_command::Numbering{});
    case Command::Align:
      return format(canvas::format_command::Align{static_cast<std::uint8_t>(command.align_kind())});
    case Command::Indent:
      return format(canvas::format_command::Indent{});
    case Command::Outdent:
      return format(canvas::format_command::Outdent{});
    case Command::ClearFormatting:
      // A caret alone takes the theme's Normal style; a selection loses its character formatting.
      if (!canvas::active_outline(canvas.editor).selection.collapsed())
        return format(canvas::format_command::ClearFormatting{});
      apply_style(state, "p");
      return {};
    case Command::Style:
      if (command.index() < std::size(kStyleIdentifiers)) apply_style(state, kStyleIdentifiers[command.index()]);
      return {};
    case Command::RemoveTags:
      return format(canvas::format_command::RemoveTags{});
    case Command::Tag: {
      const std::vector<canvas::NoteTag> tags = user_tags(state.settings);
      if (command.index() >= tags.size()) return {};
      const canvas::NoteTag& tag = tags[command.index()];
      auto applied = format(canvas::format_command::Tag{canvas::TagCommand{
          tag.label, std::nullopt, tag.color, tag.highlight, tag.shape, static_cast<std::uint16_t>(command.index())}});
      // The notebook that receives a custom-tagged note receives the tag's picture too.
      if (applied) (void)sync_tag_art(state, command.index());
      return applied;
    }
  }
  return {};  // every kind has its case: the compiler's switch check keeps it so
}

}  // namespace executor_detail

float current_zoom(const canvas::PageCanvas& canvas) {
  const float actual = canvas.scale * 96.0f / 72.0f;
  return actual > 0 ? canvas.zoom / actual : 1.0f;
}

float double_tap_factor(float zoom) {
  const float target = std::abs(zoom - 1) < 0.01f ? 2.0f : 1.0f;
  return zoom > 0 ? target / zoom : 1.0f;
}

std::array<canvas::PenPreset, 15> current_pens(const AppState& state) {
  const ui::Rgba accent = frame_accent(state);
  return canvas::default_pens(draw::LinearRgb{accent.r, accent.g, accent.b});
}

std::optional<onestore::RuleLines> rule_lines_preset(std::uint8_t preset) {
  const auto presets = rule_line_preset_table();
  if (preset >= presets.size()) return std::nullopt;
  return presets[preset].lines;
}

void apply_format_command(AppState& state, canvas::FormatCommand command) {
  Settings& settings = state.settings;
  const ToolbarChoices before = settings.toolbar;
  bool remembered = false;
  if (const auto* font = std::get_if<canvas::format_command::Font>(&command)) {
    remember_recent(settings.recent_fonts, font->family);
    remembered = true;
  }
  if (const auto* highlight = std::get_if<canvas::format_command::Highlight>(&command))
    settings.toolbar.highlight = highlight->color;
  if (const auto* color = std::get_if<canvas::format_command::FontColor>(&command))
    settings.toolbar.font_color = color->color;
  if (const auto* list = std::get_if<canvas::format_command::ListStyle>(&command)) {
    if (list->choice.kind == canvas::ListChoiceKind::Bullet)
      remember_recent(settings.toolbar.bullets, list->choice.index);
    if (list->choice.kind == canvas::ListChoiceKind::Numbering)
      remember_recent(settings.toolbar.numbering, list->choice.index);
  }
  if (remembered || settings.toolbar != before) {
    keep_settings(state);
  }
  record_outcome(state, canvas::format_selection(*state.canvas, std::move(command)));
}

// --- Items other than commands ---

namespace executor_detail {

Result run_item(AppState& state, const CommandItem& item) {
  canvas::PageCanvas& canvas = *state.canvas;
  const auto format = [&state](canvas::FormatCommand command) { return formatted(state, std::move(command)); };
  const auto record = [&state](const canvas::CanvasOutcome& outcome) { return recorded(state, outcome); };
  return std::visit(
      onestore::overloaded{
          [&](const command_item::Command& run) { return executor_detail::run(state, run.command); },
          [&](const command_item::FontName& font) { return format(canvas::format_command::Font{font.family}); },
          [&](const command_item::FontSize& size) { return format(canvas::format_command::FontSize{size.points}); },
          [&](const command_item::HighlightColor& choice) {
            return format(canvas::format_command::Highlight{choice.color});
          },
          [&](const command_item::TextColor& choice) {
            return format(canvas::format_command::FontColor{choice.color});
          },
          [&](const command_item::ListStyle& list) {
            const auto kind = static_cast<canvas::ListChoiceKind>(list.kind);
            return format(canvas::format_command::ListStyle{canvas::ListChoice{kind, list.index}});
          },
          [&](const command_item::TableSize& table) {
            return record(canvas::insert_table(canvas, table.rows, table.columns));
          },
          [&](const command_item::PageColorChoice& choice) {
            return set_page_background(state, choice.color, canvas.editor.rule_lines, std::nullopt);
          },
          [&](const command_item::RuleLinesChoice& choice) {
            std::optional<onestore::RuleLines> lines;
            if (choice.preset) lines = rule_lines_preset(*choice.preset);
            return set_page_background(state, canvas.editor.color, lines, std::nullopt);
          },
          [&](const command_item::TemplateChoice& design) {
            // A design's pictures are made on a job and placed when it is done; no design takes the
            // page's background pictures away; an unknown design keeps the page as it is.
            if (design.design.empty())
              return set_page_background(state, canvas.editor.color, canvas.editor.rule_lines,
                                         std::vector<onestore::Image>{});
            if (std::optional<canvas::TemplateDesign> found = canvas::find_template_design(design.design))
              return start_template_art_job(state, {std::move(*found)}, TemplateArtUse::Place);
            return set_page_background(state, canvas.editor.color, canvas.editor.rule_lines, std::nullopt);
          },
          [&](const command_item::PenChoice& pen) {
            state.settings.toolbar.pen = pen.pen;
            keep_settings(state);
            return executor_detail::run(state, Command::Pen);
          },
          [&](const command_item::ShowTemplates&) -> Result {
            state.page_area.template_mode = TemplateMode::GalleryAlone;
            request_redraw(state);
            return {};
          },
      },
      item);
}

}  // namespace executor_detail

// --- The queue ---

std::expected<void, std::string> execute_command(AppState& state, ActionRecord& action) {
  if (auto* run = std::get_if<action::Run>(&action)) return execute_command(state, run->item);
  return run_queued_action(state, action);
}

std::expected<void, std::string> execute_command(AppState& state, const CommandItem& item) {
  if (!state.canvas) return {};
  if (!command_state(state, item, current_selection_format(state)).enabled) return {};
  return executor_detail::run_item(state, item);
}

std::expected<void, std::string> execute_command(AppState& state, const Command& command) {
  return execute_command(state, CommandItem(command_item::Command{command}));
}

void run_action_queue(AppState& state, std::vector<ActionRecord>& taken) {
  for (ActionRecord& action : taken) {
    if (auto ran = execute_command(state, action); !ran) {
      // The user asked for it and it did not happen: said where they look, each time, unless what
      // failed under it said this already (a change not saved).
      ToldFailure told = queued_failure(action, std::move(ran.error()));
      if (!already_told(state, told.text)) tell_failure(std::move(told.title), std::move(told.text));
      return;
    }
  }
}

void queue_action_if_any(std::vector<ActionRecord>& queue, std::optional<ActionRecord> action) {
  if (action) queue.push_back(std::move(*action));
}

void queue_item(AppState& state, CommandItem item) { queue_action(state, action::Run{std::move(item)}); }

std::string parent_group_path(const AppState& state) {
  if (!state.section_view || !state.library) return {};
  return parent_path(library_section_path(*state.library, state.section_view->path));
}

}  // namespace quillmere
