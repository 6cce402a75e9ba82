// A stored page loaded through its section's owner thread, with some of its paragraphs highlighted:
// the page a search result or a changed-paragraphs view shows.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"

namespace quillmere {

// The highlight of the paragraphs a query names.
inline constexpr std::uint32_t kQueryHighlight = 0xD6D6FF;

struct SectionQuery {
  std::optional<std::vector<onestore::ExGuid>> highlight;  // paragraphs to mark
  std::shared_ptr<notebook::Section> section;
  onestore::ExGuid page;
};

// The stored page from the owner thread, waited for; its failures ("The section thread stopped",
// "Cache owner panicked") as their texts.
[[nodiscard]] std::expected<onestore::Page, std::string> query_section_object(const notebook::Section& section,
                                                                            const onestore::ExGuid& page);
// The page, its listed paragraphs (inside tables too, at any depth) highlighted.
[[nodiscard]] std::expected<onestore::Page, std::string> query_section_thread(const SectionQuery& query);
// Every paragraph of `page` named in `ids` gets the highlight over its whole text.
void highlight_paragraphs(onestore::Page& page, std::span<const onestore::ExGuid> ids, std::uint32_t colour);

}  // namespace quillmere
