// A keystroke reads its text from the working section once, before it is applied, through the pages the
// carry read already; the text as it stands after it is spliced from that, not read again.
#include "notebook/owner/typing.hpp"

#include <utility>
#include <variant>

#include "notebook/merge/page_ops.hpp"
#include "onestore/op/lower/text.hpp"
#include "onestore/page/open.hpp"
#include "onestore/page/text/text.hpp"

namespace notebook {

namespace po = onestore::page_op;

namespace {

// The text's value in the page as `working` holds it.
std::optional<std::string> text_value(WorkingPages& working, const onestore::ExGuid& page,
                                      const onestore::ExGuid& text) {
  const PageIndex* index = working.index(page);
  if (!index) return std::nullopt;
  const auto found = index->entries.find(text);
  if (found == index->entries.end()) return std::nullopt;
  const auto* shell = std::get_if<shell::Text>(&found->second.shell);
  if (!shell) return std::nullopt;
  return shell->text.text;
}

// `value` with the operation's range replaced by its text.
std::optional<std::string> replaced(const std::string& value, const po::Text& op) {
  auto from = onestore::byte_offset(value, op.range.start);
  auto to = onestore::byte_offset(value, op.range.end);
  if (!from || !to || *to < *from) return std::nullopt;
  return value.substr(0, *from) + op.with + value.substr(*to);
}

}  // namespace

WorkingPages::Read& WorkingPages::opened(const onestore::ExGuid& page) {
  Read& read = pages_[page];
  if (!read.opened) {
    auto model = onestore::open_page_model(*section_, page);
    read.model = model ? std::optional<onestore::Page>(std::move(*model)) : std::nullopt;
    read.opened = true;
  }
  return read;
}

const onestore::Page* WorkingPages::model(const onestore::ExGuid& page) {
  Read& read = opened(page);
  return read.model ? &*read.model : nullptr;
}

const PageIndex* WorkingPages::index(const onestore::ExGuid& page) {
  const auto known = pages_.find(page);
  if (known != pages_.end() && known->second.index) return &*known->second.index;
  Read& read = opened(page);
  if (!read.model) return nullptr;
  read.index = index_page(*read.model);
  return &*read.index;
}

std::optional<onestore::Page> WorkingPages::take(const onestore::ExGuid& page) {
  if (!index(page)) return std::nullopt;
  Read& read = pages_[page];
  read.opened = false;
  return std::exchange(read.model, std::nullopt);
}

std::optional<std::uint32_t> carried_caret(std::string_view was, std::string_view now, std::uint32_t caret) {
  auto change = onestore::text_difference(onestore::ExGuid{}, was, now);
  if (!change) return std::nullopt;
  if (!*change || caret <= (*change)->range.start) return caret;
  const onestore::Utf16Range changed = (*change)->range;
  auto written = onestore::utf16_units((*change)->with);
  if (!written) return std::nullopt;
  return caret < changed.end ? changed.start + *written : caret - changed.end + changed.start + *written;
}

std::set<std::size_t> note_typing(Typing& typing, WorkingPages& working, std::string_view author,
                                  const onestore::Edit& edit) {
  const std::lock_guard lock(typing.mutex);
  std::set<std::size_t> started;
  // Texts this edit changed already, as they stand after its earlier operations.
  std::map<onestore::ExGuid, std::string> spliced;
  for (std::size_t index = 0; index < edit.ops.size(); ++index) {
    const auto* page = std::get_if<onestore::op::Page>(&edit.ops[index]);
    const auto* text = page ? std::get_if<po::Text>(&page->op) : nullptr;
    if (!text) continue;
    std::optional<std::string> value;
    if (const auto known = spliced.find(text->text); known != spliced.end()) {
      value = known->second;
    } else {
      value = text_value(working, page->space, text->text);
    }
    const auto caret = typing.carets.find(author);
    if (text->range.start == text->range.end) {
      const bool goes_on = value && caret != typing.carets.end() && caret->second.text == text->text &&
                           carried_caret(caret->second.seen, *value, caret->second.caret) == text->range.start;
      if (!goes_on) started.insert(index);
    }
    std::optional<std::string> after = value ? replaced(*value, *text) : std::nullopt;
    auto written = onestore::utf16_units(text->with);
    if (!after || !written) {
      if (caret != typing.carets.end()) typing.carets.erase(caret);
      continue;
    }
    spliced.insert_or_assign(text->text, *after);
    typing.carets.insert_or_assign(std::string(author),
                                   TypedCaret{text->text, std::move(*after), text->range.start + *written});
  }
  return started;
}

void remember_started(Typing& typing, std::int64_t id, std::set<std::size_t> started) {
  if (started.empty()) return;
  const std::lock_guard lock(typing.mutex);
  typing.started.insert_or_assign(id, std::move(started));
  while (typing.started.size() > Typing::kKeptEdits) typing.started.erase(typing.started.begin());
}

void recall_started(Typing& typing, std::vector<QueuedEdit>& queued) {
  const std::lock_guard lock(typing.mutex);
  for (QueuedEdit& edit : queued) {
    const auto found = typing.started.find(edit.id);
    if (found != typing.started.end()) edit.started_carets = found->second;
  }
}

}  // namespace notebook
