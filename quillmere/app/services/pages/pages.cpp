#include "quillmere/app/services/pages/pages.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "quillmere/app/services/undo/filetime.hpp"

namespace quillmere {

namespace pages_detail {

constexpr std::uint32_t kDeepestLevel = 3;
// 1980-01-01 00:00 UTC as a FILETIME: where a page's Time32 creation time counts from.
constexpr std::uint64_t kTime32EpochFiletime = 119'600'064'000'000'000ull;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;

}  // namespace pages_detail

std::expected<NewPagePlace, std::string> new_page_place(std::span<const onestore::PageListEntry> pages,
                                                        const std::optional<onestore::ExGuid>& parent) {
  if (!parent) return NewPagePlace{};
  const auto at = std::ranges::find(pages, *parent, &onestore::PageListEntry::page);
  if (at == pages.end()) return std::unexpected(std::string(kPageNotListed));
  NewPagePlace place{std::nullopt, std::min(at->level + 1, pages_detail::kDeepestLevel)};
  const auto next = std::find_if(std::next(at), pages.end(),
                                 [&](const onestore::PageListEntry& entry) { return entry.level <= at->level; });
  if (next != pages.end()) place.before = next->page;
  return place;
}

std::expected<onestore::PageCreation, std::string> create_new_page(const AppState& state,
                                                                   const std::optional<onestore::ExGuid>& before) {
  auto creation = onestore::new_page_creation(before, std::string(), state.user_name);
  if (!creation) return std::unexpected(onestore::to_string(creation.error()));
  const canvas::DefaultFont font = state.canvas ? state.canvas->editor.default_font : canvas::default_font();
  auto titled = onestore::set_page_title_format(std::move(*creation), font.face, font.color);
  if (!titled) return std::unexpected(onestore::to_string(titled.error()));
  const std::uint64_t at = titled->kept ? titled->kept->second
                                        : std::uint64_t{titled->created} * pages_detail::kTicksPerSecond +
                                              pages_detail::kTime32EpochFiletime;
  auto [date, time] = filetime_date_texts(at);
  auto dated = onestore::set_page_date(std::move(*titled), std::move(date), std::move(time));
  if (!dated) return std::unexpected(onestore::to_string(dated.error()));
  return std::move(*dated);
}

}  // namespace quillmere
