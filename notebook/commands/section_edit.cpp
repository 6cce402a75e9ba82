#include "notebook/commands/section_edit.hpp"

#include <memory>
#include <utility>

#include "notebook/cache/schema.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/support/arena.hpp"

namespace notebook {

NotebookResult<std::optional<onestore::Transaction>> edit_open_section_image(onestore::OpenSection& section,
                                                                              std::string_view author,
                                                                              std::vector<onestore::Op> ops) {
  const onestore::Edit edit{next_filetime(), std::move(ops)};
  if (auto applied = onestore::apply_ops(section, author, edit); !applied) return notebook_fail(applied.error());
  return lift(onestore::commit_section(section));
}

NotebookResult<std::optional<onestore::Transaction>> edit_section_image(std::vector<std::uint8_t> image,
                                                                         std::string_view author,
                                                                         std::vector<onestore::Op> ops) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(image));
  if (!section) return notebook_fail(section.error());
  return edit_open_section_image(*section, author, std::move(ops));
}

NotebookResult<void> edit_open_section(Notebook& notebook, std::string_view path, onestore::OpenSection& section,
                                       std::string_view author, std::vector<onestore::Op> ops) {
  auto transaction = edit_open_section_image(section, author, std::move(ops));
  if (!transaction) return std::unexpected(std::move(transaction.error()));
  if (!*transaction) return {};
  return notebook.storage->commit(path, **transaction);
}

NotebookResult<void> edit_section_file(Notebook& notebook, std::string_view path, std::vector<std::uint8_t> bytes,
                                       std::string_view author, std::vector<onestore::Op> ops) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(bytes));
  if (!section) return notebook_fail(section.error());
  return edit_open_section(notebook, path, *section, author, std::move(ops));
}

}  // namespace notebook
