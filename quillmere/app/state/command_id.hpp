// What names a command: its variant and payload (`Command`, with the shape, toggle, alignment, theme
// scope and transport payloads), and the user's chords for the commands they rebound (`KeyMap`). The
// command table, labels and chords, and the process's key map, are in commands/.
//
// A command is a variant (`Command::Kind`, 85 of them, numbered by position) and, for seven variants, a
// payload: a shape, a character toggle, an alignment or a theme scope (one byte each), a style or note
// tag index, or a transport action. Payload fields a variant does not use stay zero, so two commands are
// equal exactly when their variants and payloads are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "quillmere/app/state/chord.hpp"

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

// The user's chords for the commands they rebound, at most one entry per command; a command in the list
// with no chords has none. The first chord of an entry is the one menus show.
struct KeyMap {
  std::vector<std::pair<Command, std::vector<Chord>>> overrides;
  friend bool operator==(const KeyMap&, const KeyMap&) = default;
};

}  // namespace quillmere
