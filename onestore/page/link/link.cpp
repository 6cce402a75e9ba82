#include "onestore/page/link/link.hpp"

#include <cstdint>
#include <vector>

#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

constexpr std::string_view kScheme = "onenote:";
constexpr std::string_view kBasePath = "base-path=";

std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    const bool kept = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '.' || b == '_' || b == '~';
    if (kept) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

std::optional<std::uint32_t> decimal_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::string link::guid_text(const ExGuid& id) { return onestore::guid_text(id.guid); }

std::optional<ExGuid> link::parse_guid_text(std::string_view text) {
  auto id = parse_ex_guid(std::string(text) + ",0");
  if (!id) return std::nullopt;
  return *id;
}

using link::guid_text;

std::string page_link(const ExGuid& section, std::string_view base_path, const LinkTarget& target) {
  std::string out = "onenote:#";
  std::visit(overloaded{
                 [&](const link_target::Section&) { out += "section-id=" + guid_text(section) + "&end"; },
                 [&](const link_target::Page& page) {
                   out += percent_encoded(page.title) + "&section-id=" + guid_text(section) + "&page-id=" +
                          guid_text(page.page) + "&end";
                 },
                 [&](const link_target::Object& object) {
                   out += percent_encoded(object.title) + "&section-id=" + guid_text(section) + "&page-id=" +
                          guid_text(object.page) + "&object-id=" + guid_text(object.object) + "&" +
                          std::to_string(object.object.n);
                 },
             },
             target);
  out += "&base-path=";
  out += base_path;
  return out;
}

std::optional<PageLink> parse_page_link(std::string_view text) {
  if (!text.starts_with(kScheme)) return std::nullopt;
  const std::size_t hash = text.find('#', kScheme.size());
  if (hash == std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  std::string_view rest = text.substr(hash + 1);
  while (true) {
    if (rest.starts_with(kBasePath)) break;
    const std::size_t amp = rest.find('&');
    parts.push_back(rest.substr(0, amp));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  const auto value_of = [&](std::string_view key, bool nonempty) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].starts_with(key) && (!nonempty || parts[i].size() > key.size())) return i;
    }
    return std::nullopt;
  };
  PageLink link;
  auto section = value_of("section-id=", true);
  if (!section) return std::nullopt;
  auto section_id = link::parse_guid_text(parts[*section].substr(11));
  if (!section_id) return std::nullopt;
  link.section = *section_id;
  if (auto page = value_of("page-id=", true)) {
    auto page_id = link::parse_guid_text(parts[*page].substr(8));
    if (!page_id) return std::nullopt;
    link.page = *page_id;
  }
  if (auto object = value_of("object-id=", false)) {
    auto object_id = link::parse_guid_text(parts[*object].substr(10));
    if (!object_id || *object + 1 >= parts.size()) return std::nullopt;
    auto n = decimal_u32(parts[*object + 1]);
    if (!n) return std::nullopt;
    object_id->n = *n;
    link.object = *object_id;
  }
  return link;
}

}  // namespace onestore
