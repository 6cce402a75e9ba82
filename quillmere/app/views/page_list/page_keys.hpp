// The keys by which the page list sorts pages by title: each taken page's title in full Unicode lower
// case (root locale, as the store library folds names) with an ordinal that keeps equal titles in the
// order they were taken. Keys are UTF-8, so comparing them as bytes compares code points.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "onestore/onestore.hpp"

namespace quillmere {

inline constexpr const char* kUntitledPage = "Untitled page";

struct TitleKey {
  std::string title;  // lower case
  std::size_t ordinal = 0;
  friend auto operator<=>(const TitleKey&, const TitleKey&) = default;
};

// One key per position, in the given order, the ordinals counting up from `first`. Every position must
// lie inside `pages`.
[[nodiscard]] std::vector<TitleKey> title_sort_keys(std::span<const onestore::PageListEntry> pages,
                                                    std::span<const std::size_t> positions, std::size_t first);
// The same, with a title that is blank once white space is trimmed keyed as "Untitled page".
[[nodiscard]] std::vector<TitleKey> title_sort_keys_untitled(std::span<const onestore::PageListEntry> pages,
                                                             std::span<const std::size_t> positions, std::size_t first);

}  // namespace quillmere
