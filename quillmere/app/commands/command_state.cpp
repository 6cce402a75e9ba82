#include "quillmere/app/commands/command_state.hpp"

#include <algorithm>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/commands/versions.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/themes/themes.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/app/services/unread/unread_marks.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

namespace command_state_detail {

// What every rule reads, gathered once per question.
struct Inputs {
  bool dialog_open = false;  // a modal dialog of the window is open
  bool section_open = false;
  bool single_page = false;
  bool notebook_present = false;  // the open section's library, or the one shown without a section
  bool is_notebook = false;       // a notebook rather than a section on its own
  bool local_notebook = false;    // in a folder of this computer rather than on a server
  bool in_recycle_bin = false;
  bool page_ready = false;
  bool editable = false;
  bool text_focus = false;
  bool object_focus = false;
  bool field_focus = false;
  bool selection = false;
  bool nothing_open = false;
  std::size_t tag_count = 0;
  const canvas::PageCanvas* canvas = nullptr;
};

bool page_in(const std::optional<PageStanding>& standing, bool conflicts) {
  if (!standing) return false;
  const std::vector<PageKey>& pages = conflicts ? standing->conflicts : standing->versions;
  return std::find(pages.begin(), pages.end(), standing->open) != pages.end();
}

Inputs gather(const AppState& app) {
  Inputs in;
  in.dialog_open = app.links.dialog.has_value() || app.password_dialog.has_value() ||
                   app.dialogs.notebook_properties || app.dialogs.customize_tags || app.dialogs.options ||
                   app.dialogs.print.dialog || app.dialogs.save_as || app.dialogs.unpack ||
                   app.dialogs.new_icloud_notebook || app.theme_dialog.has_value() ||
                   app.server_dialog.has_value();
  in.section_open = app.section_view.has_value();
  in.single_page = app.single_page;
  const std::optional<OpenNotebook> nb = open_notebook(app);
  in.notebook_present = nb.has_value();
  in.is_notebook = nb && nb->folder;
  in.local_notebook = nb && nb->local;
  in.in_recycle_bin = in.section_open && is_recycle_bin_path(app.section_view->path);
  in.nothing_open = !in.section_open && !in.single_page && !in.notebook_present;
  in.page_ready = !in.dialog_open && (in.section_open || in.single_page);
  if (!in.section_open) {
    in.editable = in.page_ready;
  } else {
    // A stored version or a conflict copy is shown to be read, and the recycle bin's pages to be restored.
    in.editable = !in.dialog_open && !in.in_recycle_bin && !page_in(app.page_standing, false) &&
                  !page_in(app.page_standing, true) && !stored_version_shown(app);
  }
  in.field_focus = ui::ui_focused_editable(app.ui);
  in.tag_count = app.settings.tags ? app.settings.tags->size() : canvas::default_note_tags().size();
  if (app.canvas) {
    in.canvas = &*app.canvas;
    in.text_focus =
        std::holds_alternative<canvas::object_focus::Text>(app.canvas->focus) && app.canvas->selected_drawings.empty();
    in.object_focus = !std::holds_alternative<canvas::object_focus::Text>(app.canvas->focus);
    in.selection = in.page_ready && in.text_focus && !in.field_focus &&
                   !canvas::active_outline(app.canvas->editor).selection.collapsed();
  }
  return in;
}

CommandState enabled_if(bool enabled, Tick tick = Tick::None) { return {enabled, tick}; }
Tick tick_if(bool on) { return on ? Tick::Ticked : Tick::Clear; }

template <class Tool>
bool tool_is(const Inputs& in) {
  return in.canvas != nullptr && std::holds_alternative<Tool>(in.canvas->tool);
}

bool shape_tool_is(const Inputs& in, ShapeKind kind) {
  if (in.canvas == nullptr) return false;
  const auto* shape = std::get_if<canvas::canvas_tool::Shape>(&in.canvas->tool);
  return shape != nullptr && shape->shape.kind == static_cast<std::uint8_t>(kind);
}

bool toggle_on(const canvas::SelectionFormat& format, ToggleKind kind) {
  const auto toggle = static_cast<canvas::FormatToggle>(kind);
  return std::find(format.toggles.begin(), format.toggles.end(), toggle) != format.toggles.end();
}

bool inserting_space(const Inputs& in) {
  return in.canvas != nullptr &&
         (in.canvas->space_armed ||
          std::holds_alternative<canvas::pointer_mode::InsertingSpace>(in.canvas->pointer_mode));
}

bool has_recycle_bin_sections(const AppState& app) {
  if (!app.library || app.library->kind != ShownLibraryKind::NotebookFolder) return false;
  return std::any_of(app.library->sections.begin(), app.library->sections.end(),
                     [](const ShownSection& section) { return is_recycle_bin_path(section.path); });
}

// A recording is paused or stopped; a playback is paused, stopped, moved or followed.
CommandState transport_state(const AppState& app, const TransportAction& action) {
  const RecorderState& recorder = app.transport.recorder;
  const bool recording = std::holds_alternative<recorder::Recording>(recorder);
  const auto* playback = std::get_if<recorder::Playback>(&recorder);
  switch (action.kind) {
    case TransportKind::Pause:
    case TransportKind::Stop:
      return enabled_if(recording || playback != nullptr);
    case TransportKind::Skip:
    case TransportKind::SeekTo:
      return enabled_if(playback != nullptr);
    case TransportKind::SeePlayback:
      return enabled_if(playback != nullptr, tick_if(playback != nullptr && playback->follow));
  }
  return enabled_if(false);
}

CommandState state_of(const AppState& app, const Inputs& in, const Command& command,
                      const canvas::SelectionFormat& format) {
  const bool no_dialog = !in.dialog_open;
  const bool typing = in.editable && in.text_focus;
  switch (command.kind()) {
    case Command::Settings:
    case Command::NewNotebook:
    case Command::OpenNotebook:
    case Command::OpenFromServer:
    case Command::LockAll:
    case Command::GoTo:
    case Command::CommandPalette:
    case Command::CustomizeTags:
    case Command::Help:
    case Command::CheckForUpdates:
      return enabled_if(no_dialog);
    case Command::CloseNotebook:
    case Command::SaveAs:
      return enabled_if(no_dialog && in.notebook_present);
    case Command::NewSection:
    case Command::NewSectionGroup:
      return enabled_if(no_dialog && in.is_notebook);
    case Command::NewPage:
    case Command::NewSubpage:
      return enabled_if(in.section_open && no_dialog && !in.in_recycle_bin);
    case Command::PageVersions:
      return page_versions_state(in.section_open && no_dialog ? &app : nullptr);
    case Command::CopyPageLink:
    case Command::ExportPdf:
    case Command::Print:
    case Command::Find:
    case Command::Search:
      return enabled_if(in.section_open && no_dialog);
    case Command::PasswordProtect:
      return enabled_if(no_dialog && protection_target(app).has_value());
    case Command::ShowNotebook:
      return enabled_if(no_dialog && in.local_notebook);
    case Command::RecycleBin:
      return enabled_if(no_dialog && in.is_notebook, tick_if(in.in_recycle_bin));
    case Command::EmptyRecycleBin:
      return enabled_if(no_dialog && has_recycle_bin_sections(app));
    case Command::MarkRead:
      return enabled_if(in.section_open && no_dialog && !in.in_recycle_bin,
                        current_page_unread(app) ? Tick::Clear : Tick::Ticked);
    case Command::MarkNotebookRead:
    case Command::NextUnread: {
      const std::optional<OpenNotebook> notebook = open_notebook(app);
      return enabled_if(no_dialog && notebook && notebook_has_unread(app, notebook->path));
    }
    case Command::ShowUnread: {
      const std::optional<OpenNotebook> notebook = open_notebook(app);
      return enabled_if(no_dialog && notebook.has_value(),
                        notebook && shows_unread(app.reads, notebook->path) ? Tick::Ticked : Tick::Clear);
    }
    case Command::Undo:
    case Command::Redo:
      return enabled_if(in.editable && !in.field_focus && history_has_steps(app, command.kind() == Command::Redo));
    case Command::Cut:
      return enabled_if(in.selection && in.editable);
    case Command::Copy:
      return enabled_if(in.selection);
    case Command::Paste:
      return enabled_if(typing && !in.field_focus);
    case Command::FormatPainter:
      return enabled_if(typing, tick_if(app.page_area.painter.copied.has_value()));
    case Command::SelectAll:
      return enabled_if(in.page_ready || in.field_focus);
    case Command::SearchResults:
      return enabled_if(in.section_open && no_dialog, tick_if(app.pane.mode == PaneMode::SearchResults));
    case Command::FindTags:
      return enabled_if(in.section_open && no_dialog, tick_if(app.pane.mode == PaneMode::TagsSummary));
    case Command::Back:
      return enabled_if(no_dialog && !app.navigation.back.empty());
    case Command::Forward:
      return enabled_if(no_dialog && !app.navigation.forward.empty());
    case Command::ZoomIn:
    case Command::ZoomOut:
    case Command::ActualSize:
      return enabled_if(in.page_ready);
    case Command::SelectType:
      return enabled_if(in.page_ready, tick_if(tool_is<canvas::canvas_tool::SelectType>(in)));
    case Command::Sidebar:
      return enabled_if(!in.nothing_open && no_dialog, tick_if(app.settings.sidebar));
    case Command::FullPageView:
      return enabled_if(!in.nothing_open && no_dialog, tick_if(app.full_page_view));
    case Command::PageList:
      return enabled_if(in.section_open && no_dialog, tick_if(app.page_list_shown));
    case Command::PagesMatchTheme:
      return enabled_if(no_dialog, tick_if(!app.settings.light_pages));
    case Command::HideSpelling:
      return enabled_if(no_dialog && app.spelling.has_value(), tick_if(app.settings.hide_spelling));
    case Command::Spelling:
      // With no spelling service yet, the check starts one.
      return enabled_if(typing && (in.canvas->spelling.has_value() || !app.spelling.has_value()));
    case Command::PageColor:
      return enabled_if(in.section_open && in.editable);
    case Command::ScreenClipping:
      return enabled_if(false);
    case Command::InsertSpace:
      return enabled_if(in.editable, tick_if(inserting_space(in)));
    case Command::RecordAudio:
    case Command::RecordVideo: {
      // A running recording can always be finished, whatever else is open.
      const bool video = command.kind() == Command::RecordVideo;
      if (const auto* running = std::get_if<recorder::Recording>(&app.transport.recorder))
        return enabled_if(true, tick_if(running->video == video));
      // A playback ends when a recording starts; a stopped recording being read back is waited for.
      const bool free = !std::holds_alternative<recorder::Saving>(app.transport.recorder);
      return enabled_if(typing && no_dialog && free, Tick::Clear);
    }
    case Command::Transport:
      return transport_state(app, command.transport_action());
    case Command::Pen:
      return enabled_if(in.editable, tick_if(tool_is<canvas::canvas_tool::Pen>(in)));
    case Command::Eraser:
      return enabled_if(in.editable, tick_if(tool_is<canvas::canvas_tool::Eraser>(in)));
    case Command::Lasso:
      return enabled_if(in.editable, tick_if(tool_is<canvas::canvas_tool::Lasso>(in)));
    case Command::Shape:
      return enabled_if(in.editable, tick_if(shape_tool_is(in, command.shape_kind())));
    case Command::SnapToGrid:
      return enabled_if(no_dialog, tick_if(in.canvas != nullptr && in.canvas->snap_to_grid));
    case Command::Toggle:
      return enabled_if(typing, tick_if(toggle_on(format, command.toggle_kind())));
    case Command::Bullets:
      return enabled_if(typing, tick_if(format.bulleted));
    case Command::Numbering:
      return enabled_if(typing, tick_if(format.numbered));
    case Command::Align:
      return enabled_if(typing, tick_if(format.alignment == static_cast<std::uint8_t>(command.align_kind())));
    case Command::Style: {
      const bool named = command.index() < std::size(kStyleIdentifiers) && format.style &&
                         *format.style == kStyleIdentifiers[command.index()];
      return enabled_if(typing, tick_if(named));
    }
    case Command::Theme:
      return enabled_if(no_dialog && theme_scope_key(app, command.theme_scope()).has_value());
    case Command::Tag: {
      const bool carried = std::any_of(format.tags.begin(), format.tags.end(), [&](const canvas::TagChoice& tag) {
        return tag.action_type == command.index();
      });
      return enabled_if(command.index() < in.tag_count && in.editable && (in.text_focus || in.object_focus),
                        tick_if(carried));
    }
    case Command::RemoveTags:
      return enabled_if(in.editable && (in.text_focus || in.object_focus));
    case Command::Table:
    case Command::Picture:
    case Command::Attachment:
    case Command::Link:
    case Command::Equation:
    case Command::Symbol:
    case Command::Date:
    case Command::Time:
    case Command::DateTime:
    case Command::Highlight:
    case Command::FontColor:
    case Command::Indent:
    case Command::Outdent:
    case Command::ClearFormatting:
    case Command::Styles:
      return enabled_if(typing);
  }
  return enabled_if(false);
}

}  // namespace command_state_detail

std::optional<OpenNotebook> open_notebook(const AppState& app) {
  // On a server exactly when the library would give it no local folder: an "smb://" location that
  // parses. Any other text, a UNC-looking one too, names a folder of this computer.
  const auto located = [](std::string path, bool folder) {
    const bool server = is_server_location(path);
    return OpenNotebook{std::move(path), folder, !server};
  };
  if (app.library) return located(app.library->path, app.library->kind == ShownLibraryKind::NotebookFolder);
  if (app.sectionless) return located(app.sectionless->path, true);
  if (app.section_view) {
    const SectionView& view = *app.section_view;
    return view.notebook.empty() ? located(view.path, false) : located(view.notebook, true);
  }
  return std::nullopt;
}

CommandState page_versions_state(const AppState* app) {
  if (app == nullptr) return {false, Tick::Clear};
  const std::optional<onestore::ExGuid> page = app->section_view ? app->section_view->current_page : std::nullopt;
  const bool stored = page && listed_page_versions(*app, *page) != nullptr;
  const bool standing = app->page_standing && !app->page_standing->versions.empty();
  const bool listed = page && page_versions_listed(*app, *page);
  return {stored || standing, listed ? Tick::Ticked : Tick::Clear};
}

bool history_has_steps(const AppState& app, bool redo) {
  if (!app.canvas) return false;
  return history_can_step(app, redo ? HistoryDirection::Redo : HistoryDirection::Undo);
}

canvas::SelectionFormat current_selection_format(const AppState& app) {
  if (!app.canvas) return {};
  auto format = canvas::selection_format(app.canvas->editor);
  return format ? std::move(*format) : canvas::SelectionFormat{};
}

CommandState command_state(const AppState& app, const Command& command, const canvas::SelectionFormat& format) {
  return command_state_detail::state_of(app, command_state_detail::gather(app), command, format);
}

CommandState command_state(const AppState& app, const CommandItem& item, const canvas::SelectionFormat& format) {
  using namespace command_state_detail;
  const Inputs in = gather(app);
  const bool typing = in.editable && in.text_focus;
  return std::visit(
      onestore::overloaded{
          [&](const command_item::Command& run) { return state_of(app, in, run.command, format); },
          [&](const command_item::FontName& font) {
            return enabled_if(typing, tick_if(format.font && *format.font == font.family));
          },
          [&](const command_item::FontSize& size) {
            return enabled_if(typing, tick_if(format.size_uniform && format.size == size.points));
          },
          [&](const command_item::HighlightColor&) { return enabled_if(typing); },
          [&](const command_item::TextColor&) { return enabled_if(typing); },
          [&](const command_item::ListStyle&) { return enabled_if(typing); },
          [&](const command_item::TableSize&) { return enabled_if(typing); },
          [&](const command_item::PageColorChoice&) { return enabled_if(in.section_open && in.editable); },
          [&](const command_item::RuleLinesChoice&) { return enabled_if(in.section_open && in.editable); },
          [&](const command_item::TemplateChoice&) { return enabled_if(in.section_open && in.editable); },
          [&](const command_item::PenChoice&) {
            return enabled_if(in.editable, tick_if(tool_is<canvas::canvas_tool::Pen>(in)));
          },
          [&](const command_item::ShowTemplates&) { return enabled_if(in.section_open && in.editable); },
      },
      item);
}

CommandStates command_states(const AppState& app, std::span<const Command> commands,
                             const canvas::SelectionFormat& format) {
  const command_state_detail::Inputs in = command_state_detail::gather(app);
  CommandStates states;
  states.reserve(commands.size());
  for (const Command& command : commands)
    states.push_back({command, command_state_detail::state_of(app, in, command, format)});
  return states;
}

void command_state(const AppState& app, CommandStates& list, const canvas::SelectionFormat& format) {
  const std::size_t tags = command_state_detail::gather(app).tag_count;
  std::vector<Command> commands;
  commands.reserve(kCommandRowCount + tags);
  for (const CommandRow& row : command_table()) commands.push_back(row.command);
  for (std::uint64_t tag = 0; tag < tags; ++tag) commands.push_back(Command::note_tag(tag));
  list = command_states(app, commands, format);
}

CommandState cached_command_state(const CommandStates& list, const Command& command) {
  for (const CommandStateEntry& entry : list)
    if (entry.command == command) return entry.state;
  return {};
}

}  // namespace quillmere
