#include "quillmere/app/commands/command.hpp"

#include <cstdio>
#include <cstdlib>

#include "onestore/onestore.hpp"
#include "quillmere/app/commands/key_map.hpp"
#include "ui/ui.hpp"

namespace quillmere {

namespace command_detail {

constexpr std::array<std::string_view, Command::kKindCount> kKindNames{
    "Settings",
    "NewNotebook",
    "OpenNotebook",
    "OpenFromServer",
    "CloseNotebook",
    "NewSection",
    "NewSectionGroup",
    "NewPage",
    "NewSubpage",
    "PageVersions",
    "CopyPageLink",
    "PasswordProtect",
    "LockAll",
    "ShowNotebook",
    "SaveAs",
    "RecycleBin",
    "EmptyRecycleBin",
    "MarkRead",
    "MarkNotebookRead",
    "ShowUnread",
    "NextUnread",
    "ExportPdf",
    "Print",
    "Undo",
    "Redo",
    "Cut",
    "Copy",
    "Paste",
    "FormatPainter",
    "SelectAll",
    "Find",
    "Search",
    "SearchResults",
    "GoTo",
    "CommandPalette",
    "Back",
    "Forward",
    "ZoomIn",
    "ZoomOut",
    "ActualSize",
    "Sidebar",
    "PageList",
    "PagesMatchTheme",
    "FullPageView",
    "HideSpelling",
    "Spelling",
    "PageColor",
    "Table",
    "Picture",
    "ScreenClipping",
    "Attachment",
    "Link",
    "InsertSpace",
    "Equation",
    "Symbol",
    "Date",
    "Time",
    "DateTime",
    "RecordAudio",
    "RecordVideo",
    "Transport",
    "SelectType",
    "Pen",
    "Eraser",
    "Lasso",
    "Shape",
    "SnapToGrid",
    "Toggle",
    "Highlight",
    "FontColor",
    "Bullets",
    "Numbering",
    "Align",
    "Indent",
    "Outdent",
    "ClearFormatting",
    "Style",
    "Styles",
    "Theme",
    "Tag",
    "CustomizeTags",
    "RemoveTags",
    "FindTags",
    "Help",
    "CheckForUpdates",
};

// A default chord as chord_text writes it; a text that is not one is refused while compiling.
constexpr Chord chord(std::string_view text) {
  if (const std::optional<Chord> parsed = parse_chord(text)) return *parsed;
  throw "not a default chord";
}

constexpr CommandRow row(Command command, std::string_view label, std::string_view first = {},
                         std::string_view second = {}) {
  CommandRow made{command, label, {}};
  for (std::string_view text : {first, second}) {
    if (!text.empty()) made.defaults.list[made.defaults.count++] = chord(text);
  }
  return made;
}

constexpr std::array<CommandRow, kCommandRowCount> kTable{{
    row(Command::Settings, "Settings…", "Ctrl+,"),
    row(Command::NewNotebook, "New Notebook…"),
    row(Command::OpenNotebook, "Open Notebook…", "Ctrl+O"),
    row(Command::OpenFromServer, "Open Notebook from Server…"),
    row(Command::CloseNotebook, "Close This Notebook"),
    row(Command::NewSection, "New Section", "Ctrl+T"),
    row(Command::NewSectionGroup, "New Section Group"),
    row(Command::NewPage, "New Page", "Ctrl+N"),
    row(Command::NewSubpage, "New Subpage", "Ctrl+Alt+Shift+N"),
    row(Command::PageVersions, "Page Versions"),
    row(Command::CopyPageLink, "Copy Link to Page"),
    row(Command::PasswordProtect, "Password Protect This Section…"),
    row(Command::LockAll, "Lock All Sections", "Ctrl+Alt+L"),
    row(Command::ShowNotebook, "Open Notebook Folder"),
    row(Command::SaveAs, "Save As…", "Ctrl+Shift+S"),
    row(Command::RecycleBin, "Notebook Recycle Bin"),
    row(Command::EmptyRecycleBin, "Empty Recycle Bin"),
    row(Command::MarkRead, "Mark as Read", "Ctrl+Q"),
    row(Command::MarkNotebookRead, "Mark Notebook as Read"),
    row(Command::ShowUnread, "Show Unread Changes in This Notebook"),
    row(Command::NextUnread, "Next Unread"),
    row(Command::ExportPdf, "Export as PDF…"),
    row(Command::Print, "Print…", "Ctrl+Alt+Shift+P"),
    row(Command::Undo, "Undo", "Ctrl+Z"),
    row(Command::Redo, "Redo", "Ctrl+Shift+Z"),
    row(Command::Cut, "Cut", "Ctrl+X"),
    row(Command::Copy, "Copy", "Ctrl+C"),
    row(Command::Paste, "Paste", "Ctrl+V"),
    row(Command::FormatPainter, "Format Painter"),
    row(Command::SelectAll, "Select All", "Ctrl+A"),
    row(Command::Find, "Find on This Page", "Ctrl+F"),
    row(Command::Search, "Search Notebooks", "Ctrl+E"),
    row(Command::SearchResults, "Search Results Pane", "Alt+O"),
    row(Command::GoTo, "Go to Page or Section…", "Ctrl+P"),
    row(Command::CommandPalette, "Command Palette…", "Ctrl+Shift+P"),
    row(Command::Back, "Back", "Alt+Left"),
    row(Command::Forward, "Forward", "Alt+Right"),
    row(Command::ZoomIn, "Zoom In", "Ctrl+Alt+=", "Ctrl+Alt+Shift+="),
    row(Command::ZoomOut, "Zoom Out", "Ctrl+Alt+-"),
    row(Command::ActualSize, "Actual Size", "Ctrl+Alt+0"),
    row(Command::Sidebar, "Notebook List", "Ctrl+\\"),
    row(Command::PageList, "Page List"),
    row(Command::PagesMatchTheme, "Pages Match UI Theme"),
    row(Command::HideSpelling, "Hide Spelling Errors"),
    row(Command::Spelling, "Spelling…", "F7"),
    row(Command::FullPageView, "Full Page View", "F11"),
    row(Command::PageColor, "Page Color"),
    row(Command::Table, "Table"),
    row(Command::Picture, "Picture…"),
    row(Command::ScreenClipping, "Screen Clipping"),
    row(Command::Attachment, "Attach File…"),
    row(Command::Link, "Link…", "Ctrl+K"),
    row(Command::InsertSpace, "Insert Space"),
    row(Command::Equation, "Equation", "Alt+="),
    row(Command::Symbol, "Symbol"),
    row(Command::Date, "Date", "Alt+Shift+D"),
    row(Command::Time, "Time", "Alt+Shift+T"),
    row(Command::DateTime, "Date & Time", "Alt+Shift+F"),
    row(Command::RecordAudio, "Record Audio"),
    row(Command::RecordVideo, "Record Video"),
    row(Command::transport({TransportKind::Pause}), "Pause", "Ctrl+Alt+P"),
    row(Command::transport({TransportKind::Stop}), "Stop", "Ctrl+Alt+S"),
    row(Command::skip(-600), "Rewind 10 Minutes"),
    row(Command::skip(-10), "Rewind 10 Seconds", "Ctrl+Alt+Y"),
    row(Command::skip(10), "Fast Forward 10 Seconds", "Ctrl+Alt+U"),
    row(Command::skip(600), "Fast Forward 10 Minutes"),
    row(Command::transport({TransportKind::SeekTo}), "Seek To…"),
    row(Command::transport({TransportKind::SeePlayback}), "See Playback"),
    row(Command::SelectType, "Select & Type"),
    row(Command::Pen, "Pen"),
    row(Command::Eraser, "Eraser"),
    row(Command::Lasso, "Lasso Select"),
    row(Command::shape(ShapeKind::Line), "Line"),
    row(Command::shape(ShapeKind::Arrow), "Arrow"),
    row(Command::shape(ShapeKind::Rectangle), "Rectangle"),
    row(Command::shape(ShapeKind::Ellipse), "Oval"),
    row(Command::SnapToGrid, "Snap To Grid"),
    row(Command::toggle(ToggleKind::Bold), "Bold", "Ctrl+B"),
    row(Command::toggle(ToggleKind::Italic), "Italic", "Ctrl+I"),
    row(Command::toggle(ToggleKind::Underline), "Underline", "Ctrl+U"),
    row(Command::toggle(ToggleKind::Strikethrough), "Strikethrough", "Ctrl+-"),
    row(Command::toggle(ToggleKind::Subscript), "Subscript", "Ctrl+="),
    row(Command::toggle(ToggleKind::Superscript), "Superscript", "Ctrl+Shift+="),
    row(Command::Highlight, "Highlight", "Ctrl+Alt+H"),
    row(Command::FontColor, "Font Color"),
    row(Command::Bullets, "Bullets", "Ctrl+."),
    row(Command::Numbering, "Numbering", "Ctrl+/"),
    row(Command::align(AlignKind::Left), "Align Left", "Ctrl+L"),
    row(Command::align(AlignKind::Center), "Center"),
    row(Command::align(AlignKind::Right), "Align Right", "Ctrl+R"),
    row(Command::Indent, "Increase Indent", "Alt+Shift+Right"),
    row(Command::Outdent, "Decrease Indent", "Alt+Shift+Left"),
    row(Command::ClearFormatting, "Clear Formatting", "Ctrl+Shift+N"),
    row(Command::Styles, "Styles"),
    row(Command::style(0), "Heading 1", "Ctrl+Alt+1"),
    row(Command::style(1), "Heading 2", "Ctrl+Alt+2"),
    row(Command::style(2), "Heading 3", "Ctrl+Alt+3"),
    row(Command::style(3), "Heading 4", "Ctrl+Alt+4"),
    row(Command::style(4), "Heading 5", "Ctrl+Alt+5"),
    row(Command::style(5), "Heading 6", "Ctrl+Alt+6"),
    row(Command::style(6), "Page Title"),
    row(Command::style(7), "Citation"),
    row(Command::style(8), "Quote"),
    row(Command::style(9), "Code"),
    row(Command::style(10), "Normal"),
    row(Command::theme(ThemeScope::Page), "Page Theme…"),
    row(Command::theme(ThemeScope::Section), "Section Theme…"),
    row(Command::theme(ThemeScope::Notebook), "Notebook Theme…"),
    row(Command::CustomizeTags, "Customize Tags…"),
    row(Command::RemoveTags, "Remove Tag", "Ctrl+0"),
    row(Command::FindTags, "Find Tags"),
    row(Command::Help, "Quillmere Help"),
    row(Command::CheckForUpdates, "Check for Updates…"),
}};

}  // namespace command_detail

std::string command_text(const Command& command) {
  std::string text(command_detail::kKindNames[command.kind()]);
  const auto in_parentheses = [&text](std::string_view inner) {
    text += '(';
    text += inner;
    text += ')';
  };
  switch (command.kind()) {
    case Command::Shape: {
      static constexpr std::string_view kNames[] = {"Line", "Arrow", "Rectangle", "Ellipse"};
      in_parentheses(kNames[static_cast<std::size_t>(command.shape_kind())]);
      break;
    }
    case Command::Toggle: {
      static constexpr std::string_view kNames[] = {"Bold",          "Italic",    "Underline",
                                                    "Strikethrough", "Subscript", "Superscript"};
      in_parentheses(kNames[static_cast<std::size_t>(command.toggle_kind())]);
      break;
    }
    case Command::Align: {
      static constexpr std::string_view kNames[] = {"Left", "Center", "Right"};
      in_parentheses(kNames[static_cast<std::size_t>(command.align_kind())]);
      break;
    }
    case Command::Theme: {
      static constexpr std::string_view kNames[] = {"Page", "Section", "Notebook"};
      in_parentheses(kNames[static_cast<std::size_t>(command.theme_scope())]);
      break;
    }
    case Command::Style:
    case Command::Tag:
      in_parentheses(std::to_string(command.index()));
      break;
    case Command::Transport: {
      static constexpr std::string_view kNames[] = {"Pause", "Stop", "Skip", "SeekTo", "SeePlayback"};
      const TransportAction action = command.transport_action();
      std::string inner(kNames[static_cast<std::size_t>(action.kind)]);
      if (action.kind == TransportKind::Skip) inner += "(" + std::to_string(action.seconds) + ")";
      in_parentheses(inner);
      break;
    }
    default:
      break;
  }
  return text;
}

std::span<const CommandRow, kCommandRowCount> command_table() { return command_detail::kTable; }

std::optional<std::size_t> command_row_index(const Command& command) {
  for (std::size_t i = 0; i < command_detail::kTable.size(); ++i) {
    if (command_detail::kTable[i].command == command) return i;
  }
  return std::nullopt;
}

const CommandRow& command_row(const Command& command) {
  const std::optional<std::size_t> index = command_row_index(command);
  if (!index) {
    std::fprintf(stderr, "Every command has a row\n");
    std::abort();
  }
  return command_detail::kTable[*index];
}

std::string_view command_label(const Command& command) { return command_row(command).label; }

std::string face_label(std::string_view label) {
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  while (label.ends_with(kEllipsis)) label.remove_suffix(kEllipsis.size());
  return std::string(label);
}

KeyModifiers held_modifiers(std::uint32_t bits) {
  const bool control = (bits & ui::kModifierControl) != 0;
  return {.shift = (bits & ui::kModifierShift) != 0,
          .control = control,
          .alt = (bits & ui::kModifierAlt) != 0,
          .command = control};
}

std::optional<Chord> chord_from_key(const KeyPress& key, KeyModifiers modifiers) {
  Chord chord;
  chord.shift = modifiers.shift;
  chord.alt = modifiers.alt;
  chord.command = modifiers.command;
  if (const auto* named = std::get_if<ChordKey>(&key)) {
    chord.key = *named;
    return chord;
  }
  const std::string_view text = std::get<std::string_view>(key);
  if (text.empty()) return std::nullopt;
  std::size_t at = 0;
  const std::optional<char32_t> decoded = onestore::next_utf8_code_point(text, at);
  if (!decoded || at != text.size()) return std::nullopt;
  char32_t c = *decoded;
  if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
  // The US keyboard's shifted symbols, each beside the key that carries it.
  static constexpr std::pair<char32_t, char32_t> kShifted[] = {
      {U'+', U'='}, {U'_', U'-'}, {U'{', U'['}, {U'}', U']'}, {U'<', U','}, {U'>', U'.'}, {U'?', U'/'},
      {U':', U';'}, {U'"', U'\''}, {U'|', U'\\'}, {U'~', U'`'}, {U')', U'0'}, {U'!', U'1'}, {U'@', U'2'},
      {U'#', U'3'}, {U'$', U'4'}, {U'%', U'5'}, {U'^', U'6'}, {U'&', U'7'}, {U'*', U'8'}, {U'(', U'9'}};
  for (const auto& [symbol, key_cap] : kShifted) {
    if (c == symbol) {
      c = key_cap;
      chord.shift = true;
      break;
    }
  }
  chord.key = c;
  return chord;
}

std::string shortcut_label(const Command& command) {
  std::optional<Chord> first;
  if (command.kind() == Command::Tag) {
    first = tag_shortcut(command.index());
  } else {
    const CommandRow& row = command_row(command);
    const KeyMapReader reader;
    const std::span<const Chord> chords = command_chords(reader.map(), row);
    if (!chords.empty()) first = chords.front();
  }
  return first ? chord_text(*first) : std::string();
}

std::optional<Chord> tag_shortcut(std::uint64_t index) { return tag_shortcut(KeyMapReader().map(), index); }

std::optional<Command> command_for_chord(const Chord& chord) { return command_for_chord(KeyMapReader().map(), chord); }

}  // namespace quillmere
