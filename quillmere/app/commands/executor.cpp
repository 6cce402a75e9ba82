#include "quillmere/app/commands/executor.hpp"

#include <cstdio>
#include <ctime>

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/password/protection.hpp"
#include "quillmere/app/appearance.hpp"
#include "quillmere/app/body/window_body.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/handoff.hpp"
#include "quillmere/app/links/links.hpp"
#include "quillmere/app/dialogs/customize_tags.hpp"
#include "quillmere/app/dialogs/options.hpp"
#include "quillmere/app/dialogs/print_dialog.hpp"
#include "quillmere/app/dialogs/save_as.hpp"
#include "quillmere/app/dropped.hpp"
#include "quillmere/app/menus/dropdown.hpp"
#include "quillmere/app/palette/palette.hpp"
#include "quillmere/app/undo/undo_steps.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace executor_detail {

// Once a process, for what the program cannot do yet.
void tell_unavailable(AppState& state, std::string_view line) {
  if (!state.commands.told_unavailable.emplace(line).second) return;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void tell_unavailable(AppState& state, const Command& command) {
  std::string_view label = command.kind() == Command::Tag ? std::string_view("Tag") : command_label(command);
  if (label.ends_with("\u2026")) label.remove_suffix(std::string_view("\u2026").size());
  tell_unavailable(state, std::string(label) + " is not available yet");
}

static_assert(static_cast<canvas::ListChoiceKind>(ribbon_action::ListStyleKind::Number) ==
              canvas::ListChoiceKind::Numbering);
static_assert(static_cast<canvas::ListChoiceKind>(ribbon_action::ListStyleKind::None) == canvas::ListChoiceKind::None);
static_assert(static_cast<canvas::FormatToggle>(ToggleKind::Superscript) == canvas::FormatToggle::Superscript);

// The local date ("%x") or time ("%H:%M") of now.
std::string local_time_text(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

// The definition of a paragraph style by identifier: the editor's own styles, then the page's. The
// styles of page themes are not kept yet.
std::optional<onestore::Definition> style_definition(const canvas::PageEditor& editor, std::string_view id) {
  if (auto found = editor.paragraph_styles.find(std::string(id)); found != editor.paragraph_styles.end())
    return found->second;
  if (const auto* named = canvas::style_definition_named(editor.definitions, id, nullptr)) return named->second;
  return std::nullopt;
}

// False when neither the editor nor the page knows the style.
bool apply_style(AppState& state, std::string_view id) {
  std::optional<onestore::Definition> style = style_definition(state.canvas->editor, id);
  if (!style) return false;
  apply_format_command(state, canvas::format_command::Style{std::move(*style)});
  return true;
}

using Result = std::expected<void, std::string>;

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

Result run(AppState& state, const Command& command) {
  canvas::PageCanvas& canvas = *state.canvas;
  const auto format = [&state](canvas::FormatCommand format_command) {
    return formatted(state, std::move(format_command));
  };
  const auto record = [&state](const canvas::CanvasOutcome& outcome) { return recorded(state, outcome); };
  switch (command.kind()) {
    case Command::Undo:
    case Command::Redo:
      return undo_or_redo(state, command.kind() == Command::Redo ? HistoryDirection::Redo : HistoryDirection::Undo);
    case Command::Cut:
    case Command::Copy:
      return record(canvas::copy_selection(canvas, command.kind() == Command::Cut));
    case Command::Paste:
      state.outcomes.emplace_back(action::Canvas{canvas::canvas_request::Paste{}});
      return {};
    case Command::PasswordProtect: {
      std::optional<ProtectionTarget> target = protection_target(state);
      if (target) open_password_dialog(state, std::move(target->notebook), std::move(target->section));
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
      return save_settings(state);
    case Command::HideSpelling:
      state.settings.hide_spelling = !state.settings.hide_spelling;
      request_redraw(state);
      return save_settings(state);
    case Command::ScreenClipping:
      return {};
    case Command::CustomizeTags:
      open_customize_tags_dialog(state);
      return {};
    case Command::GoTo:
    case Command::CommandPalette:
      open_palette(state, command.kind() == Command::CommandPalette ? kCommandPrefix : std::string_view());
      return {};
    case Command::Settings:
      open_options_dialog(state);
      return {};
    case Command::Print:
    case Command::ExportPdf:
      open_print_dialog(state, command.kind() == Command::ExportPdf);
      return {};
    case Command::SaveAs:
      if (state.library)
        open_save_as_dialog(state, std::make_shared<const ShownLibrary>(*state.library), std::nullopt, SaveScope::Page);
      return {};
    case Command::ShowNotebook: {
      // A notebook's folder, or the folder a section on its own lies in.
      const SectionView& view = *state.section_view;
      const std::string folder =
          view.notebook.empty() ? std::filesystem::path(view.path).parent_path().string() : view.notebook;
      if (auto opened = desktop_open(folder); !opened)
        return std::unexpected("Couldn't open the notebook's folder: " + opened.error());
      return {};
    }
    case Command::Attachment:
      if (auto chosen = choose_open_path("Attach File", {})) attach_file_to_page(state, *chosen);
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
      if (!state.section_view || !state.section_view->current_page) return {};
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
    case Command::Date:
    case Command::Time:
    case Command::DateTime: {
      std::string text;
      if (command.kind() != Command::Time) text += local_time_text("%x");
      if (command.kind() == Command::DateTime) text += ' ';
      if (command.kind() != Command::Date) text += local_time_text("%H:%M");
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
      // A caret alone takes the Normal style; a selection loses its character formatting.
      // Without a Normal style the caret's character formatting is cleared.
      if (!canvas::active_outline(canvas.editor).selection.collapsed() || !apply_style(state, "p"))
        return format(canvas::format_command::ClearFormatting{});
      return {};
    case Command::Style:
      if (command.index() < std::size(kStyleIdentifiers) && !apply_style(state, kStyleIdentifiers[command.index()]))
        tell_unavailable(state, "Styles of page themes are not available yet");
      return {};
    case Command::RemoveTags:
      return format(canvas::format_command::RemoveTags{});
    case Command::Tag: {
      // The tag's custom picture is not yet kept in the notebook; the page shows its shape meanwhile.
      const std::vector<canvas::NoteTag> tags = user_tags(state.settings);
      if (command.index() >= tags.size()) return {};
      const canvas::NoteTag& tag = tags[command.index()];
      return format(canvas::format_command::Tag{canvas::TagCommand{
          tag.label, std::nullopt, tag.color, tag.highlight, tag.shape, static_cast<std::uint16_t>(command.index())}});
    }
    default:
      tell_unavailable(state, command);
      return {};
  }
}

}  // namespace executor_detail

std::expected<void, std::string> save_settings(const AppState& state) {
  if (!state.settings_path) return {};
  return write_settings(*state.settings_path, state.settings);
}

float current_zoom(const canvas::PageCanvas& canvas) {
  const float actual = canvas.scale * 96.0f / 72.0f;
  return actual > 0 ? canvas.zoom / actual : 1.0f;
}

std::array<canvas::PenPreset, 15> current_pens(const AppState& state) {
  const ui::Rgba accent = frame_accent(state);
  return canvas::default_pens(draw::LinearRgb{accent.r, accent.g, accent.b});
}

std::optional<onestore::RuleLines> rule_lines_preset(std::uint8_t preset) {
  // Colours as the page stores them: the bytes FF 50 50 00 (the margin) and CA EB FD 00 (the lines).
  constexpr std::uint32_t kMargin = 0x005050FF;
  constexpr std::uint32_t kLines = 0x00FDEBCA;
  constexpr float kRuled[] = {0.373f, 0.66f, 0.92f, 1.3f};
  constexpr float kGrids[] = {0.3333f, 0.7874f, 1.1811f, 1.5748f};
  if (preset < 4) return onestore::RuleLines{kRuled[preset], kLines, onestore::vertical_rule::Margin{kMargin}};
  if (preset < 8) {
    const float spacing = kGrids[preset - 4];
    return onestore::RuleLines{spacing, kLines, onestore::vertical_rule::Grid{spacing, kLines}};
  }
  return std::nullopt;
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
    remember_choices(settings);
    if (auto saved = save_settings(state); !saved) std::fprintf(stderr, "%s\n", saved.error().c_str());
  }
  record_outcome(state, canvas::format_selection(*state.canvas, std::move(command)));
}

std::expected<void, std::string> execute_command(AppState& state, const Command& command) {
  if (!state.canvas) return {};
  if (!command_state(state, command, current_selection_format(state)).enabled) return {};
  return executor_detail::run(state, command);
}

std::expected<void, std::string> execute_ribbon_action(AppState& state, const RibbonAction& action) {
  if (!state.canvas) return {};
  if (const auto* run = std::get_if<ribbon_action::Command>(&action)) return execute_command(state, run->command);
  if (!command_state(state, action, current_selection_format(state)).enabled) return {};
  canvas::PageCanvas& canvas = *state.canvas;
  using executor_detail::Result;
  const auto format = [&state](canvas::FormatCommand command) {
    return executor_detail::formatted(state, std::move(command));
  };
  const auto record = [&state](const canvas::CanvasOutcome& outcome) {
    return executor_detail::recorded(state, outcome);
  };
  return std::visit(
      onestore::overloaded{
          [&](const ribbon_action::Command&) -> Result { return {}; },
          [&](const ribbon_action::FontName& font) { return format(canvas::format_command::Font{font.family}); },
          [&](const ribbon_action::FontSize& size) { return format(canvas::format_command::FontSize{size.points}); },
          [&](const ribbon_action::HighlightChoice& choice) {
            return format(canvas::format_command::Highlight{choice.color});
          },
          [&](const ribbon_action::FontColorChoice& choice) {
            return format(canvas::format_command::FontColor{choice.color});
          },
          [&](const ribbon_action::ListStyle& list) {
            const auto kind = static_cast<canvas::ListChoiceKind>(list.kind);
            return format(canvas::format_command::ListStyle{canvas::ListChoice{kind, list.index}});
          },
          [&](const ribbon_action::InsertTable& table) {
            return record(canvas::insert_table(canvas, table.rows, table.columns));
          },
          [&](const ribbon_action::PageColorChoice& choice) {
            return record(canvas::set_page_setup(canvas, choice.color, canvas.editor.rule_lines, std::nullopt));
          },
          [&](const ribbon_action::RuleLinesChoice& choice) {
            std::optional<onestore::RuleLines> lines;
            if (choice.preset) lines = rule_lines_preset(*choice.preset);
            return record(canvas::set_page_setup(canvas, canvas.editor.color, lines, std::nullopt));
          },
          [&](const ribbon_action::DesignChoice& design) {
            // A design's pictures are made by a job the program does not have yet; an unknown design
            // keeps the page's colour and rule lines.
            if (canvas::find_template_design(design.design)) {
              executor_detail::tell_unavailable(state, "Page designs are not available yet");
              return Result{};
            }
            return record(canvas::set_page_setup(canvas, canvas.editor.color, canvas.editor.rule_lines, std::nullopt));
          },
          [&](const ribbon_action::PenChoice& pen) {
            state.settings.toolbar.pen = pen.pen;
            remember_choices(state.settings);
            if (auto saved = save_settings(state); !saved) return saved;
            return execute_command(state, Command::Pen);
          },
      },
      action);
}

}  // namespace quillmere
