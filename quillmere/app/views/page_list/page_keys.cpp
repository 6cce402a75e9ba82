#include "quillmere/app/views/page_list/page_keys.hpp"

#include "quillmere/library/smb_location.hpp"

namespace quillmere {

namespace page_keys_detail {

// The lower-case form in UTF-8; ICU's UTF-16 holds only well-formed pairs, a lone surrogate aside,
// which becomes U+FFFD.
std::string lower_case_utf8(std::string_view text) {
  const std::u16string lower = onestore::full_lower_case(text);
  std::string out;
  out.reserve(lower.size());
  for (std::size_t i = 0; i < lower.size(); ++i) {
    std::uint32_t unit = lower[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < lower.size() && lower[i + 1] >= 0xDC00 && lower[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(lower[++i]) - 0xDC00);
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = onestore::kReplacementCharacter;
    }
    onestore::append_utf8(out, unit);
  }
  return out;
}

std::vector<TitleKey> keys(std::span<const onestore::PageListEntry> pages, std::span<const std::size_t> positions,
                           std::size_t first, bool untitled) {
  std::vector<TitleKey> out;
  out.reserve(positions.size());
  for (const std::size_t position : positions) {
    const std::string& title = pages[position].title;
    const bool blank = untitled && trim_white_space(title).empty();
    out.push_back({lower_case_utf8(blank ? std::string_view(kUntitledPage) : std::string_view(title)), first++});
  }
  return out;
}

}  // namespace page_keys_detail

std::vector<TitleKey> title_sort_keys(std::span<const onestore::PageListEntry> pages,
                                      std::span<const std::size_t> positions, std::size_t first) {
  return page_keys_detail::keys(pages, positions, first, false);
}

std::vector<TitleKey> title_sort_keys_untitled(std::span<const onestore::PageListEntry> pages,
                                               std::span<const std::size_t> positions, std::size_t first) {
  return page_keys_detail::keys(pages, positions, first, true);
}

}  // namespace quillmere
