#include "quillmere/app/views/menus/command_controls.hpp"

#include "draw/render/icon/builtin_icons.hpp"

namespace quillmere {

IconLayers command_icon(const Command& command) {
  namespace icons = draw::icons;
  const auto one = [](std::string_view icon) { return IconLayers{icon}; };
  switch (command.kind()) {
    case Command::Undo: return one(icons::kUndo);
    case Command::Redo: return one(icons::kRedo);
    case Command::Cut: return one(icons::kCut);
    case Command::Copy: return one(icons::kCopy);
    case Command::Paste: return one(icons::kPaste);
    case Command::FormatPainter: return one(icons::kFormatPainter);
    case Command::Back: return one(icons::kBack);
    case Command::Forward: return one(icons::kForward);
    case Command::ZoomIn: return one(icons::kZoomIn);
    case Command::ZoomOut: return one(icons::kZoomOut);
    case Command::HideSpelling:
    case Command::Spelling: return one(icons::kSpelling);
    case Command::PageColor: return one(icons::kPageColor);
    case Command::Table: return one(icons::kTable);
    case Command::Picture: return one(icons::kPicture);
    case Command::ScreenClipping: return one(icons::kScreenClipping);
    case Command::Attachment: return one(icons::kAttachment);
    case Command::Link: return one(icons::kLink);
    case Command::InsertSpace: return one(icons::kInsertSpace);
    case Command::Equation: return one(icons::kEquation);
    case Command::Symbol: return one(icons::kSymbol);
    case Command::Date: return one(icons::kDate);
    case Command::Time: return one(icons::kTime);
    case Command::DateTime: return one(icons::kDateTime);
    case Command::RecordAudio: return one(icons::kRecordAudio);
    case Command::RecordVideo: return one(icons::kRecordVideo);
    case Command::SelectType: return one(icons::kSelectType);
    case Command::Pen: return one(icons::kPen);
    case Command::Eraser: return one(icons::kEraser);
    case Command::Lasso: return one(icons::kLasso);
    case Command::Shape:
      switch (command.shape_kind()) {
        case ShapeKind::Line: return one(icons::kShapeLine);
        case ShapeKind::Arrow: return one(icons::kShapeArrow);
        case ShapeKind::Rectangle: return one(icons::kShapeRectangle);
        case ShapeKind::Ellipse: return one(icons::kShapeEllipse);
      }
      return {};
    case Command::Toggle:
      switch (command.toggle_kind()) {
        case ToggleKind::Bold: return one(icons::kBold);
        case ToggleKind::Italic: return one(icons::kItalic);
        case ToggleKind::Underline: return one(icons::kUnderline);
        case ToggleKind::Strikethrough: return one(icons::kStrikethrough);
        case ToggleKind::Subscript: return one(icons::kSubscript);
        case ToggleKind::Superscript: return one(icons::kSuperscript);
      }
      return {};
    case Command::Highlight: return one(icons::kHighlight);
    case Command::FontColor: return one(icons::kFontColor);
    case Command::Bullets: return one(icons::kBullets);
    case Command::Numbering: return one(icons::kNumbering);
    case Command::Align:
      switch (command.align_kind()) {
        case AlignKind::Left: return one(icons::kAlignLeft);
        case AlignKind::Center: return one(icons::kAlignCenter);
        case AlignKind::Right: return one(icons::kAlignRight);
      }
      return {};
    case Command::Indent: return one(icons::kIndent);
    case Command::Outdent: return one(icons::kOutdent);
    case Command::ClearFormatting: return one(icons::kClearFormatting);
    case Command::Styles: return one(icons::kStyles);
    case Command::FindTags: return one(icons::kFindTags);
    default: return {};
  }
}

void command_tooltip(ui::UiContext& ctx, const Command& command) {
  ui::ui_tooltip(ctx, face_label(command_label(command)), shortcut_label(command), std::nullopt);
}

std::optional<CommandItem> command_button(ui::UiContext& ctx, const Command& command, CommandState state) {
  const std::optional<std::size_t> row = command_row_index(command);
  const ui::Id id = control_id(ctx, row ? std::optional<std::uint64_t>(*row) : std::nullopt);
  const IconLayers icon = command_icon(command);
  std::optional<CommandItem> result;
  if (state.enabled) {
    const ui::UiResponse response = icon_button(ctx, id, icon, state.checked().value_or(false));
    set_toggle_state(ctx, id, state.checked());
    if (response.clicked) result = command_item::Command{command};
  } else {
    (void)greyed_icon_button(ctx, id, icon, state.checked());
  }
  command_tooltip(ctx, command);
  return result;
}

}  // namespace quillmere
