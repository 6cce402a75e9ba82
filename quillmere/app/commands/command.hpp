// The commands: every action the user can start from the ribbon, a menu, the command palette or a key
// chord is one `Command`, and the command table gives each its label and default chords.
//
// A command is a variant (`Command::Kind`, 85 of them, numbered by position) and, for seven variants, a
// payload: a shape, a character toggle, an alignment or a theme scope (one byte each), a style or note
// tag index, or a transport action. Payload fields a variant does not use stay zero, so two commands are
// equal exactly when their variants and payloads are.
//
// `command_text` is the key under which the settings file stores a command's chords, so it is a stored
// form: the variant's name, then the payload in parentheses ("Toggle(Bold)", "Transport(Skip(-10))").
//
// The table has 113 rows in a fixed order: the order rows are searched and listed in. Every command the
// program makes has a row, except note tag commands, whose chords are Ctrl+1 to Ctrl+9 (`tag_shortcut`).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "canvas/canvas.hpp"
#include "quillmere/app/commands/chord.hpp"

namespace quillmere {

enum class ShapeKind : std::uint8_t { Line, Arrow, Rectangle, Ellipse };
enum class ToggleKind : std::uint8_t { Bold, Italic, Underline, Strikethrough, Subscript, Superscript };
enum class AlignKind : std::uint8_t { Left, Center, Right };
enum class ThemeScope : std::uint8_t { Page, Section, Notebook };

enum class TransportKind : std::uint32_t { Pause, Stop, Skip, SeekTo, SeePlayback };
struct TransportAction {
  TransportKind kind = TransportKind::Pause;
  std::int32_t seconds = 0;  // Skip only: negative rewinds; zero for the other kinds
  friend constexpr bool operator==(const TransportAction&, const TransportAction&) = default;
};

class Command {
 public:
  // The variants in their stored order. A payload variant made from its bare kind carries the first
  // payload value (Toggle(Bold), Style(0), Transport(Pause)); the named makers below give the others.
  enum Kind : std::uint8_t {
    Settings, NewNotebook, OpenNotebook, OpenFromServer, CloseNotebook, NewSection, NewSectionGroup, NewPage,
    NewSubpage, PageVersions, CopyPageLink, PasswordProtect, LockAll, ShowNotebook, SaveAs, RecycleBin,
    EmptyRecycleBin, MarkRead, MarkNotebookRead, ShowUnread, NextUnread, ExportPdf, Print, Undo, Redo, Cut, Copy,
    Paste, FormatPainter, SelectAll, Find, Search, SearchResults, GoTo, CommandPalette, Back, Forward, ZoomIn,
    ZoomOut, ActualSize, Sidebar, PageList, PagesMatchTheme, FullPageView, HideSpelling, Spelling, PageColor,
    Table, Picture, ScreenClipping, Attachment, Link, InsertSpace, Equation, Symbol, Date, Time, DateTime,
    RecordAudio, RecordVideo, Transport, SelectType, Pen, Eraser, Lasso, Shape, SnapToGrid, Toggle, Highlight,
    FontColor, Bullets, Numbering, Align, Indent, Outdent, ClearFormatting, Style, Styles, Theme, Tag,
    CustomizeTags, RemoveTags, FindTags, Help, CheckForUpdates,
  };
  static constexpr std::size_t kKindCount = 85;

  constexpr Command(Kind kind) : kind_(kind) {}  // NOLINT: a bare variant is a command

  static constexpr Command transport(TransportAction action) {
    Command c(Transport);
    c.transport_ = action;
    if (action.kind != TransportKind::Skip) c.transport_.seconds = 0;
    return c;
  }
  static constexpr Command skip(std::int32_t seconds) {
    return transport(TransportAction{TransportKind::Skip, seconds});
  }
  static constexpr Command shape(ShapeKind kind) { return with_small(Shape, static_cast<std::uint8_t>(kind)); }
  static constexpr Command toggle(ToggleKind kind) { return with_small(Toggle, static_cast<std::uint8_t>(kind)); }
  static constexpr Command align(AlignKind kind) { return with_small(Align, static_cast<std::uint8_t>(kind)); }
  static constexpr Command theme(ThemeScope scope) { return with_small(Theme, static_cast<std::uint8_t>(scope)); }
  static constexpr Command style(std::uint64_t index) { return with_index(Style, index); }
  // A note tag: an index into the user's tag list.
  static constexpr Command note_tag(std::uint64_t index) { return with_index(Tag, index); }

  constexpr Kind kind() const { return kind_; }
  // The payloads; each is meaningful only for its own variant.
  constexpr ShapeKind shape_kind() const { return static_cast<ShapeKind>(small_); }
  constexpr ToggleKind toggle_kind() const { return static_cast<ToggleKind>(small_); }
  constexpr AlignKind align_kind() const { return static_cast<AlignKind>(small_); }
  constexpr ThemeScope theme_scope() const { return static_cast<ThemeScope>(small_); }
  constexpr std::uint64_t index() const { return index_; }  // Style and Tag
  constexpr TransportAction transport_action() const { return transport_; }

  friend constexpr bool operator==(const Command&, const Command&) = default;

 private:
  static constexpr Command with_small(Kind kind, std::uint8_t value) {
    Command c(kind);
    c.small_ = value;
    return c;
  }
  static constexpr Command with_index(Kind kind, std::uint64_t index) {
    Command c(kind);
    c.index_ = index;
    return c;
  }

  Kind kind_;
  std::uint8_t small_ = 0;
  std::uint64_t index_ = 0;
  TransportAction transport_;
};

// "Settings", "Toggle(Bold)", "Align(Center)", "Style(3)", "Tag(0)", "Transport(Skip(-10))".
std::string command_text(const Command& command);

// At most two default chords; the table needs no more.
struct DefaultChords {
  std::array<Chord, 2> list{};
  std::uint8_t count = 0;
};

struct CommandRow {
  Command command;
  std::string_view label;  // "…" where a dialog follows
  DefaultChords defaults;
  std::span<const Chord> default_chords() const { return {defaults.list.data(), defaults.count}; }
};

inline constexpr std::size_t kCommandRowCount = 113;
std::span<const CommandRow, kCommandRowCount> command_table();

// The first row of the command, in table order. A command without a row (a note tag command, which
// callers never pass) ends the program: "Every command has a row".
const CommandRow& command_row(const Command& command);
// The row's position in the table, or none (a note tag command).
std::optional<std::size_t> command_row_index(const Command& command);
std::string_view command_label(const Command& command);
// A command label as a face or tooltip shows it: without its trailing "…".
std::string face_label(std::string_view label);

// The held modifiers of a key press, the page canvas's own: on Linux Ctrl sets both `control` and
// `command`, and only `command` counts as the chord's primary modifier.
using KeyModifiers = canvas::Modifiers;
// The toolkit's modifier bits as held modifiers; the logo key is ignored.
KeyModifiers held_modifiers(std::uint32_t bits);
// A named key, or the text the key produced.
using KeyPress = std::variant<ChordKey, std::string_view>;

// The chord of a key press: none for text that is not exactly one character. A capital letter becomes
// its lower-case letter; a shifted symbol of the US keyboard becomes the key that carries it, with Shift.
std::optional<Chord> chord_from_key(const KeyPress& key, KeyModifiers modifiers);

// The text shown beside a command in menus, tooltips and the palette: its first effective chord
// ("Ctrl+Shift+P"), or empty. A note tag command shows its tag shortcut.
std::string shortcut_label(const Command& command);

// Ctrl+1 to Ctrl+9 for the note tags 0 to 8, unless a row's effective chords already hold that chord.
std::optional<Chord> tag_shortcut(std::uint64_t index);

// The command the chord runs with the process's key map (`command_for_chord` of key_map.hpp): a row's,
// the first in table order, else a note tag's Ctrl+digit, else none.
std::optional<Command> command_for_chord(const Chord& chord);

}  // namespace quillmere
