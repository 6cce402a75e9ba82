#include "onestore/section/pages/placement.hpp"

#include "onestore/write/edit_time.hpp"

namespace onestore {

namespace {

// FILETIME of 1980-01-01 00:00 UTC, and the last tick before 2^32 seconds after it.
constexpr std::uint64_t kPlacementEpochFiletime = 119600064000000000ull;
constexpr std::uint64_t kTime32SpanTicks = 42949672959999999ull;

// Single-line text holds none of U+0000, U+000A, U+000D, U+FDDF, U+FFFC. In UTF-8 the first three are
// single bytes that never occur inside another character, the last two three-byte sequences.
bool single_line(std::string_view text) {
  if (text.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) return false;
  return text.find("\xEF\xB7\x9F") == std::string_view::npos && text.find("\xEF\xBF\xBC") == std::string_view::npos;
}

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

Result<PageCreation> validated(PageCreation creation) {
  if (auto valid = validate_page_creation(creation); !valid) return std::unexpected(valid.error());
  return creation;
}

}  // namespace

Result<void> check_page_edit(const PageEdit& edit) {
  if (edit.level < 1 || edit.level > 3 || edit.guid.is_zero() || edit.space.guid.is_zero()) {
    return fail(kChoosePageSpaceAndLevel, 0);
  }
  if (const auto* before = std::get_if<page_position::Before>(&edit.position); before && before->page) {
    if (before->page->guid.is_zero() || *before->page == edit.space) return fail(kChooseDifferentAnchor, 0);
  }
  return {};
}

Result<PageEdit> page_placement_near(const ExGuid& page, const std::optional<ExGuid>& anchor, std::uint32_t level) {
  auto guid = random_guid();
  if (!guid) return std::unexpected(guid.error());
  PageEdit edit{*guid, page, level, page_position::Before{anchor}};
  if (auto checked = check_page_edit(edit); !checked) return std::unexpected(checked.error());
  return edit;
}

Result<PageEdit> page_placement_in_space(const ExGuid& page, std::uint32_t level) {
  auto guid = random_guid();
  if (!guid) return std::unexpected(guid.error());
  PageEdit edit{*guid, page, level, page_position::Keep{}};
  if (auto checked = check_page_edit(edit); !checked) return std::unexpected(checked.error());
  return edit;
}

Result<PageEdit> page_placement_with_anchor(const PageEdit& edit, const std::optional<ExGuid>& anchor,
                                            std::uint32_t level) {
  PageEdit moved{edit.guid, edit.space, level, page_position::Before{anchor}};
  if (auto checked = check_page_edit(moved); !checked) return std::unexpected(checked.error());
  return moved;
}

Result<PageCreation> new_page_creation(const std::optional<ExGuid>& before, std::optional<std::string> title,
                                       std::string author) {
  auto guid = random_guid();
  if (!guid) return std::unexpected(guid.error());
  auto series = random_guid();
  if (!series) return std::unexpected(series.error());
  auto now = edit_time_now();
  if (!now) return std::unexpected(now.error());
  PageCreation creation;
  creation.guid = *guid;
  creation.series_guid = *series;
  creation.before = before;
  creation.title = std::move(title);
  creation.author = std::move(author);
  creation.created = now->time32;
  return validated(std::move(creation));
}

Result<PageCreation> set_page_date(PageCreation creation, std::string date, std::string time) {
  if (!creation.title) return fail("Only a titled page shows its date", 0);
  creation.date = std::pair{std::move(date), std::move(time)};
  return validated(std::move(creation));
}

Result<PageCreation> keep_page_identity(PageCreation creation, const Guid& guid, std::uint64_t filetime) {
  if (guid.is_zero()) return fail("Keep an existing page identity", 0);
  // Unsigned: a time before 1980 wraps to a large difference.
  if (filetime - kPlacementEpochFiletime > kTime32SpanTicks) {
    return fail("The kept creation time is outside the format's range", 0);
  }
  creation.kept = std::pair{guid, filetime};
  creation.created = static_cast<std::uint32_t>(filetime / 10000000 - kPlacementEpochFiletime / 10000000);
  return creation;
}

Result<PageCreation> page_creation_with_anchor(const PageCreation& creation, const std::optional<ExGuid>& before) {
  PageCreation copy = creation;
  copy.before = before;
  return validated(std::move(copy));
}

Result<PageCreation> page_creation_with_guid(PageCreation creation, const Guid& guid) {
  creation.guid = guid;
  creation.series_guid = guid;
  for (std::uint8_t& byte : creation.series_guid.bytes) byte ^= 0x5A;
  return validated(std::move(creation));
}

Result<PageCreation> set_page_title_format(PageCreation creation, std::string font,
                                           std::optional<std::uint32_t> color) {
  creation.title_font = std::move(font);
  creation.title_color = color;
  return validated(std::move(creation));
}

Result<void> validate_page_creation(const PageCreation& c) {
  const bool valid =
      !c.guid.is_zero() && !c.series_guid.is_zero() && c.series_guid != c.guid && !holds_nul(c.author) &&
      (!c.before || !c.before->guid.is_zero()) && (!c.title || single_line(*c.title)) &&
      (!c.date || (single_line(c.date->first) && single_line(c.date->second))) &&
      (!c.title_font || (!c.title_font->empty() && !holds_nul(*c.title_font)));
  if (!valid) return fail(kInvalidPageCreation, 0);
  return {};
}

}  // namespace onestore
