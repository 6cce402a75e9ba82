// The shortcut editor: groups and filtering, the capture of a chord, and the rows declared each frame.
#include "quillmere/app/views/dialogs/shortcut_editor.hpp"

#include <algorithm>

#include "draw/edit/motion.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/menus/command_controls.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/shell/word_match.hpp"

namespace quillmere {

namespace shortcut_editor_detail {

struct Group {
  std::string_view name;
  Command first;
};
constexpr Group kGroups[] = {
    {"File", Command::NewNotebook},  {"Edit", Command::Undo},
    {"View", Command::GoTo},         {"Insert", Command::Table},
    {"Draw", Command::SelectType},   {"Format", Command::toggle(ToggleKind::Bold)},
    {"Tags", Command::CustomizeTags}, {"Help", Command::Help},
};

bool editing(const ShortcutCapture& capture, const Command& command) {
  return capture.mode != CaptureMode::Idle && capture.command == command;
}

std::vector<Chord> chords_of(const KeyMap& map, const Command& command) {
  const std::span<const Chord> chords = command_chords(map, command_row(command));
  return {chords.begin(), chords.end()};
}

// Whether the chord is one of the table's own, whatever the user rebound.
bool table_default(const Chord& chord) {
  return std::ranges::any_of(command_table(), [&](const CommandRow& row) {
    return std::ranges::find(row.default_chords(), chord) != row.default_chords().end();
  });
}

// A click of the frame, carried out once the rows are declared: the rows read the working copy.
struct EditorClick {
  enum Kind : std::uint8_t { None, ResetAll, Chip, Add, Reset, Swap, Replace, Remove, Cancel };
  Kind kind = None;
  Command command = Command::Settings;
  std::size_t index = 0;
};

void bar(ui::UiContext& ui, EditorClick& click) {
  ui::NodeStyle line;
  line.width = ui::SizeSpec::fill(1);
  line.height = ui::SizeSpec::fit_children();
  line.gap = 8;
  ui::ui_add_node(ui, ui::ui_id(ui, "bar"), line);
  caption_node(ui, "hint", "Click a shortcut to change it", 0, ui.theme.muted_text);
  if (text_button(ui, control_id(ui, "reset-all"), "Reset All").clicked) click = {EditorClick::ResetAll};
  ui::ui_pop(ui);
}

void heading(ui::UiContext& ui, std::size_t row, std::string_view name) {
  ui::NodeStyle style;
  style.text = name;
  style.bold = 1;
  style.width = ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fixed(26);
  style.padding = {0, 6};
  (void)ui::ui_leaf(ui, ui::IdKey::indexed("group", row), style);
}

// The command's title, a chip per chord, the "+" chip, and "Reset" for a command of the working copy.
void command_line(ui::UiContext& ui, const ShortcutCapture& capture, const CommandRow& row, EditorClick& click) {
  const ui::UiTheme& theme = ui.theme;
  const std::string title = shortcut_title(row.command);
  const bool own = key_map_has_command(capture.working, row.command);
  ui::NodeStyle line;
  line.width = ui::SizeSpec::fill(1);
  line.height = ui::SizeSpec::fit_children();
  line.gap = 6;
  const ui::Id id = ui::ui_id(ui, command_text(row.command));
  ui::ui_add_node(ui, id, line);
  if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->label = title;
  ui::NodeStyle name;
  name.text = title;
  name.bold = own ? 1 : 0;
  name.width = ui::SizeSpec::fixed(200);
  name.height = ui::SizeSpec::fixed(26);
  name.padding = {0, 5};
  name.wrap = ui::WrapMode::Ellipsize;
  (void)ui::ui_leaf(ui, ui::IdKey::of("title"), name);
  const bool here = editing(capture, row.command);
  const std::vector<Chord> chords = chords_of(capture.working, row.command);
  for (std::size_t i = 0; i < chords.size(); ++i) {
    const bool replacing = here && capture.mode == CaptureMode::Replace && capture.index == i;
    if (ui::key_chord_button(ui, 26, theme.focus, theme.text, theme.border, i, 0,
                             replacing ? ui::kTypeShortcut : chord_text(chords[i]), replacing))
      click = {EditorClick::Chip, row.command, i};
  }
  const bool adding = here && capture.mode == CaptureMode::Add;
  if (ui::key_chord_button(ui, 26, theme.focus, theme.text, theme.border, chords.size(), 1,
                           adding ? ui::kTypeShortcut : "+", adding))
    click = {EditorClick::Add, row.command};
  if (ui::AccessNode* node = ui::ui_node_access(ui, ui::ui_id_number_tag(ui, chords.size(), 1)))
    node->label = "Add shortcut for " + title;
  if (own && text_button(ui, control_id(ui, "reset"), "Reset").clicked) click = {EditorClick::Reset, row.command};
  ui::ui_pop(ui);
}

// Under the edited command: what the capture waits for or why it refused, and the ways on.
void status_line(ui::UiContext& ui, const ShortcutCapture& capture, EditorClick& click) {
  ui::NodeStyle line;
  line.width = ui::SizeSpec::fill(1);
  line.height = ui::SizeSpec::fit_children();
  line.gap = 6;
  line.padding = {12, 0};
  ui::ui_add_node(ui, ui::ui_id(ui, "status"), line);
  const bool waiting = capture.result == CaptureResult::Waiting;
  caption_node(ui, "text", shortcut_status_text(capture), 0,
               waiting ? std::optional<ui::Rgba>(ui.theme.muted_text) : std::nullopt);
  const auto button = [&](std::string_view key, std::string_view text, EditorClick::Kind kind) {
    if (text_button(ui, control_id(ui, key), text).clicked) click = {kind, capture.command, capture.index};
  };
  if (capture.result == CaptureResult::Taken) {
    if (capture.mode == CaptureMode::Replace && capture.conflict.kind() != Command::Tag)
      button("swap", "Swap", EditorClick::Swap);
    button("replace", "Replace", EditorClick::Replace);
  } else if (capture.mode == CaptureMode::Replace) {
    button("remove", "Remove", EditorClick::Remove);
  }
  button("cancel", "Cancel", EditorClick::Cancel);
  ui::ui_pop(ui);
}

void carry_out(ShortcutCapture& capture, const EditorClick& click, ui::UiContext& ui) {
  switch (click.kind) {
    case EditorClick::None:
      return;
    case EditorClick::ResetAll:
      capture.working.overrides.clear();
      capture.mode = CaptureMode::Idle;
      return;
    case EditorClick::Chip:
    case EditorClick::Add:
      capture.mode = click.kind == EditorClick::Chip ? CaptureMode::Replace : CaptureMode::Add;
      capture.index = click.index;
      capture.result = CaptureResult::Waiting;
      capture.command = click.command;
      // No field keeps the keyboard, so the next press reaches the capture.
      ui.focused.reset();
      return;
    case EditorClick::Reset:
      set_command_chords(capture.working, click.command, command_row(click.command).default_chords());
      capture.mode = CaptureMode::Idle;
      return;
    case EditorClick::Swap:
    case EditorClick::Replace:
      resolve_shortcut_conflict(capture, capture.chord, capture.conflict, click.kind == EditorClick::Swap);
      return;
    case EditorClick::Remove: {
      std::vector<Chord> chords = chords_of(capture.working, click.command);
      if (click.index < chords.size()) chords.erase(chords.begin() + static_cast<std::ptrdiff_t>(click.index));
      set_command_chords(capture.working, click.command, chords);
      capture.mode = CaptureMode::Idle;
      return;
    }
    case EditorClick::Cancel:
      capture.mode = CaptureMode::Idle;
      return;
  }
}

}  // namespace shortcut_editor_detail

std::string_view command_group_name(const Command& command) {
  const std::optional<std::size_t> at = command_row_index(command);
  std::string_view name;
  if (!at) return name;
  for (const shortcut_editor_detail::Group& group : shortcut_editor_detail::kGroups)
    if (command_row_index(group.first) <= at) name = group.name;
  return name;
}

std::string shortcut_title(const Command& command) {
  if (command.kind() == Command::Tag) return "Tag " + std::to_string(command.index() + 1);
  return face_label(command_label(command));
}

std::vector<std::string> filter_words(std::string_view text) {
  std::vector<std::string> words;
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
    const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = text.find_first_not_of(kBlanks, end);
  }
  return words;
}

bool command_matches_filter(std::span<const std::string> words, const Command& command, std::span<const Chord> chords) {
  const std::string label = command.kind() == Command::Tag ? shortcut_title(command) : std::string(command_label(command));
  const std::string_view group = command_group_name(command);
  std::vector<std::string> texts;
  for (const Chord& chord : chords) texts.push_back(chord_text(chord));
  return std::ranges::all_of(words, [&](const std::string& word) {
    return matches_word_start(word, label) || (!group.empty() && matches_word_start(word, group)) ||
           std::ranges::any_of(texts, [&](const std::string& text) { return matches_word_start(word, text); });
  });
}

std::vector<std::size_t> shown_shortcut_rows(const KeyMap& working, std::span<const std::string> words) {
  std::vector<std::size_t> listed;
  std::vector<std::size_t> matching;
  const std::span<const CommandRow> table = command_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].command == Command::ScreenClipping) continue;
    listed.push_back(i);
    if (command_matches_filter(words, table[i].command, command_chords(working, table[i]))) matching.push_back(i);
  }
  return matching.empty() ? listed : matching;
}

bool any_command_matches_filter(std::span<const std::string> words) {
  const KeyMap live = key_map_snapshot();
  return std::ranges::any_of(command_table(), [&](const CommandRow& row) {
    return row.command != Command::ScreenClipping &&
           command_matches_filter(words, row.command, command_chords(live, row));
  });
}

std::string shortcut_status_text(const ShortcutCapture& capture) {
  switch (capture.result) {
    case CaptureResult::Waiting:
      return "Type a shortcut for " + shortcut_title(capture.command);
    case CaptureResult::Taken:
      return chord_text(capture.chord) + " already runs " + shortcut_title(capture.conflict);
    case CaptureResult::TypesText:
      return chord_text(capture.chord) + " types text. Include Ctrl or Alt";
    case CaptureResult::MovesCaret:
      break;
  }
  return chord_text(capture.chord) + " moves through text. Type another";
}

std::vector<Chord> replace_chord(std::span<const Chord> chords, const Chord& from, const std::optional<Chord>& to,
                                 bool allowed) {
  const auto empty = [](const Chord& chord) {
    const auto* character = std::get_if<char32_t>(&chord.key);
    return character && *character == U'\0';
  };
  std::vector<Chord> kept;
  for (const Chord& chord : chords) {
    if (chord == from) {
      if (to && allowed && !empty(*to)) kept.push_back(*to);
    } else if (!empty(chord)) {
      kept.push_back(chord);
    }
  }
  return kept;
}

bool capture_key(ShortcutCapture& capture, const draw::UiKey& key, std::uint32_t modifiers) {
  using namespace shortcut_editor_detail;
  if (capture.mode == CaptureMode::Idle) return false;
  const KeyModifiers held = held_modifiers(modifiers);
  std::optional<Chord> chord;
  if (const auto* text = std::get_if<std::string>(&key)) {
    chord = chord_from_key(std::string_view(*text), held);
  } else {
    const draw::NamedKey named = std::get<draw::NamedKey>(key);
    if (named == draw::NamedKey::Escape) {
      capture.mode = CaptureMode::Idle;
      return true;
    }
    // A modifier pressed alone, or a key no chord names.
    if (named < ChordKey::Tab || named > ChordKey::F11) return true;
    chord = chord_from_key(named, held);
  }
  if (!chord) return true;
  capture.chord = *chord;
  if (!chord->command && !chord->alt) {
    const auto* named = std::get_if<ChordKey>(&chord->key);
    if (!named || (*named != ChordKey::F7 && *named != ChordKey::F11)) {
      capture.result = CaptureResult::TypesText;
      return true;
    }
  }
  // A chord that moves the caret would take that motion from every text; only the table may bind one.
  if (draw::key_to_motion(key, draw::edit_modifiers(held.shift, held.command, held.alt)) && !table_default(*chord)) {
    capture.result = CaptureResult::MovesCaret;
    return true;
  }
  const std::optional<Command> owner = command_for_chord(capture.working, *chord);
  if (!owner) {
    apply_captured_chord(capture, *chord);
  } else if (*owner == capture.command) {
    capture.mode = CaptureMode::Idle;
  } else {
    capture.result = CaptureResult::Taken;
    capture.conflict = *owner;
  }
  return true;
}

void apply_captured_chord(ShortcutCapture& capture, const Chord& chord) {
  std::vector<Chord> chords = shortcut_editor_detail::chords_of(capture.working, capture.command);
  if (capture.mode == CaptureMode::Replace && capture.index < chords.size())
    chords[capture.index] = chord;
  else
    chords.push_back(chord);
  set_command_chords(capture.working, capture.command, chords);
  capture.mode = CaptureMode::Idle;
}

void resolve_shortcut_conflict(ShortcutCapture& capture, const Chord& chord, const Command& other, bool swap) {
  using namespace shortcut_editor_detail;
  std::optional<Chord> old;
  if (capture.mode == CaptureMode::Replace) {
    const std::vector<Chord> own = chords_of(capture.working, capture.command);
    if (capture.index < own.size()) old = own[capture.index];
  }
  if (other.kind() != Command::Tag) {
    const std::vector<Chord> theirs = chords_of(capture.working, other);
    set_command_chords(capture.working, other, replace_chord(theirs, chord, old, swap));
  }
  apply_captured_chord(capture, chord);
}

void shortcut_editor(ShortcutCapture& capture, ui::UiContext& ui, std::span<const std::string> words) {
  using namespace shortcut_editor_detail;
  EditorClick click;
  ui::NodeStyle column;
  column.width = ui::SizeSpec::fill(1);
  column.height = ui::SizeSpec::fit_children();
  column.direction = ui::kDirectionColumn;
  column.gap = 2;
  ui::ui_add_node(ui, ui::ui_id(ui, "keyboard"), column);
  bar(ui, click);
  std::string_view group;
  for (const std::size_t index : shown_shortcut_rows(capture.working, words)) {
    const CommandRow& row = command_table()[index];
    if (const std::string_view name = command_group_name(row.command); name != group) {
      heading(ui, index, name);
      group = name;
    }
    command_line(ui, capture, row, click);
    if (editing(capture, row.command)) status_line(ui, capture, click);
  }
  ui::ui_pop(ui);
  carry_out(capture, click, ui);
}

}  // namespace quillmere
