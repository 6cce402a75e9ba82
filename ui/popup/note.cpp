#include "ui/popup/note.hpp"

#include "ui/lib/declare.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui {

void ui_note(UiContext& ctx, Rect anchor, std::string_view title, std::string_view text) {
  const Id note = ui_add_node(ctx, ui_id_with(kRootId, "note"), tooltip_panel_style(ctx.theme, anchor));

  NodeStyle heading;
  heading.text = title;
  heading.bold = 1;
  heading.width = SizeSpec::content(1);
  heading.height = SizeSpec::content(1);
  ui_add_node(ctx, ui_id_with(note, "title"), heading);
  ui_pop(ctx);

  NodeStyle body;
  body.text = text;
  body.text_color = ctx.theme.muted_text;
  body.width = SizeSpec::content(1);
  body.height = SizeSpec::content(1);
  ui_add_node(ctx, ui_id_with(note, "text"), body);
  ui_pop(ctx);
  ui_pop(ctx);
}

}  // namespace ui
