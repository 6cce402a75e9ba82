#include "canvas/editor/page_date.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "canvas/date/date.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/page_changes.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace page_date_detail {

using onestore::DateField;

std::optional<DateField> mark_of(const onestore::PageParagraph& paragraph) {
  const onestore::TextObject* text = text_object(paragraph);
  if (!text) {
    std::fprintf(stderr, "%s\n", "every line of the title block is text");
    std::abort();
  }
  return text->date_field;
}

// Whether unmarked lines take the time first: the first line is marked as the time, or it is not and the
// second is marked as the date.
bool time_first(const std::vector<onestore::PageParagraph>& lines) {
  const std::optional<DateField> first = lines.empty() ? std::nullopt : mark_of(lines[0]);
  if (first == DateField::Time) return true;
  return lines.size() > 1 && mark_of(lines[1]) == DateField::Date;
}

// Moves the text out; a second taker gets an empty one.
std::string take(std::optional<std::string>& text) {
  std::string out = text ? std::move(*text) : std::string();
  text = std::string();
  return out;
}

}  // namespace page_date_detail

EditorStatus set_page_date_time(PageEditor& editor, const LayoutContext& context, std::uint64_t created,
                                PageDateTexts texts) {
  using namespace page_date_detail;
  if (!editor.title_block) return std::unexpected(editor_error::Edit{EditError::InvalidRange});
  if (editor.title_block->date.created == created) return {};
  onestore::Outline block = editor.title_block->date.outline;
  const bool times_first = time_first(block.paragraphs);
  std::optional<std::string> date = std::move(texts.first);
  std::optional<std::string> time = std::move(texts.second);
  for (std::size_t i = 0; i < block.paragraphs.size(); ++i) {
    onestore::PageParagraph& line = block.paragraphs[i];
    const std::optional<DateField> mark = mark_of(line);
    const bool takes_date = mark ? *mark == DateField::Date : (i == 0) != times_first;
    onestore::TextObject& text = *text_object(line);
    auto run = onestore::run_at(text.text, 0);
    if (!run) return std::unexpected(editor_error::Edit{run.error()});
    text.text = onestore::rich_text_with_format(take(takes_date ? date : time), (*run)->format);
  }
  auto laid = lay_out_page_date(created, std::move(block), context, editor.definitions);
  if (!laid) return std::unexpected(laid.error());
  finish_provisional_edit(editor);
  auto previous = std::make_unique<TitleBlock>(TitleBlock{std::move(editor.title_block->date), editor.title_block->anchor});
  editor.title_block->date = std::move(*laid);
  push_journal_entry(editor.undo, JournalEntry{journal::PageTitle{std::move(previous)}});
  editor.redo.clear();
  record_page_ops(editor, page_date_ops(std::optional<DateLayout>(editor.title_block->date)));
  return {};
}

}  // namespace canvas
