// Page links: the "onenote:" text that names a section, a page of it or an object on a page, written for
// the link-copying commands and read back when a link is followed.
//
// Link text, in order: "onenote:#"; for a page or an object its title percent-encoded byte by byte
// (ASCII letters, digits and - . _ ~ kept, every other byte %XX in upper case) and "&"; "section-id=" and
// the section's GUID text; for a section "&end"; for a page "&page-id=", its GUID text and "&end"; for an
// object "&page-id=", the page's GUID text, "&object-id=", the object's and "&" with the object identity's
// number in decimal; then "&base-path=" and the base path as given. GUID texts are braced upper-case
// registry forms; the numbers of section and page identities are not written and read back as 0.
//
// Reading splits what follows the first "#" at every "&" up to the part that starts "base-path=": the
// base path ends the link and is written unencoded by every program, so an "&" in it must not be taken for
// the start of a part.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "onestore/support/identity.hpp"

namespace onestore {

namespace link_target {
struct Section {
  friend bool operator==(const Section&, const Section&) = default;
};
struct Page {
  ExGuid page;
  std::string title;
  friend bool operator==(const Page&, const Page&) = default;
};
struct Object {
  ExGuid object;
  ExGuid page;
  std::string title;
  friend bool operator==(const Object&, const Object&) = default;
};
}  // namespace link_target
using LinkTarget = std::variant<link_target::Section, link_target::Page, link_target::Object>;

struct PageLink {
  ExGuid section;
  std::optional<ExGuid> page;
  std::optional<ExGuid> object;
  friend bool operator==(const PageLink&, const PageLink&) = default;
};

std::string page_link(const ExGuid& section, std::string_view base_path, const LinkTarget& target);
std::optional<PageLink> parse_page_link(std::string_view text);
// The GUID texts of links, named apart from the reading side's GUID readers.
namespace link {
// The GUID text of an identity, its number dropped.
std::string guid_text(const ExGuid& id);
// A GUID text read as an identity with number 0.
std::optional<ExGuid> parse_guid_text(std::string_view text);
}  // namespace link

}  // namespace onestore
