// Page links: the link of a page (or of a paragraph on it) as the desktop hands it on, links followed
// inside the open notebook or handed to the desktop.
//
// Following a link never acts on the window at once: it queues an open-section or go-to-page action,
// run after the frame like every other action record. A page of another section goes with the
// section's opening, which shows that page once the section arrives.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "onestore/onestore.hpp"

namespace quillmere {

struct AppState;
struct SectionView;

// What a link to a page of the open section is made of: the page's stored identity, the section's
// (its file's), and the title (the page list's, else the page's own).
struct LinkablePage {
  onestore::ExGuid identity;
  onestore::ExGuid section;
  std::string title;
};
// Errors: "No section is open", "This page has no identity to link to", and the failures of loading the
// page and of reading the section's header.
[[nodiscard]] std::expected<LinkablePage, std::string> linkable_page(AppState& state, const onestore::ExGuid& page);
// The part of it the loaded page gives (the section's identity left zero): a page the store never gave
// an identity has no link.
[[nodiscard]] std::expected<LinkablePage, std::string> stored_page_link_parts(const SectionView& view,
                                                                              const onestore::ExGuid& page,
                                                                              const onestore::Page& stored);

// The link of the page of the open section (of the object on it, when given), in the desktop's form.
// Errors: those of `linkable_page`.
[[nodiscard]] std::expected<std::string, std::string> current_page_link(AppState& state, const onestore::ExGuid& page,
                                                                        std::optional<onestore::ExGuid> object);

// What opens an address that is no notebook link; the desktop's `open_page_address` in the program.
using AddressOpener = std::function<std::expected<void, std::string>(std::string_view)>;

// A notebook link ("onenote:", in any case) is resolved in the open notebook: another section is opened
// and then shows the linked page, the current one moves to it. Nothing happens without an open
// notebook (a section file on its own has no other sections to lead to) or for a link that names
// nothing here. Every other address goes to `opener`.
[[nodiscard]] std::expected<void, std::string> follow_link(AppState& state, std::string_view address,
                                                           const AddressOpener& opener);
[[nodiscard]] std::expected<void, std::string> follow_link(AppState& state, std::string_view address);

// A section of a notebook, or a page of it, shown after the frame: the shown section moves to the page;
// another section is opened and then shows the page (a section shown on its own is its file both times).
void go_to_notebook_place(AppState& state, const std::string& notebook, const std::string& section,
                          std::optional<onestore::ExGuid> page);

// The go-to-page action: the page of the shown section put into the canvas.
[[nodiscard]] std::expected<void, std::string> show_section_page(AppState& state, const onestore::ExGuid& page);

}  // namespace quillmere
