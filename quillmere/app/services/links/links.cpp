#include "quillmere/app/services/links/links.hpp"

#include <algorithm>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/desktop/desktop_link.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace links_detail {

constexpr std::string_view kNotebookScheme = "onenote:";

bool has_notebook_scheme(std::string_view address) {
  if (address.size() < kNotebookScheme.size()) return false;
  for (std::size_t i = 0; i < kNotebookScheme.size(); ++i) {
    char c = address[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kNotebookScheme[i]) return false;
  }
  return true;
}

// The shown section's path within its notebook.
std::string shown_section_path(const SectionView& view) {
  ShownLibrary notebook;
  notebook.path = view.notebook;
  return library_section_path(notebook, view.path);
}

}  // namespace links_detail

std::expected<LinkablePage, std::string> stored_page_link_parts(const SectionView& view, const onestore::ExGuid& page,
                                                                const onestore::Page& stored) {
  if (!stored.identity) return std::unexpected(std::string("This page has no identity to link to"));
  LinkablePage linkable{onestore::ExGuid{*stored.identity, 0}, {}, stored.title};
  const auto listed = std::ranges::find(view.pages, page, &onestore::PageListEntry::page);
  if (listed != view.pages.end()) linkable.title = listed->title;
  return linkable;
}

std::expected<LinkablePage, std::string> linkable_page(AppState& state, const onestore::ExGuid& page) {
  if (!state.section_view || !state.section_view->section) return std::unexpected(std::string("No section is open"));
  const SectionView& view = *state.section_view;
  auto stored = notebook::load_page(*view.section, page);
  if (!stored) return std::unexpected(notebook::to_string(stored.error()));
  auto linkable = stored_page_link_parts(view, page, *stored);
  if (!linkable) return linkable;
  auto header = notebook::base_header(*view.section);
  if (!header) return std::unexpected(notebook::to_string(header.error()));
  linkable->section = onestore::ExGuid{header->guidFile, 0};
  return linkable;
}

std::expected<std::string, std::string> current_page_link(AppState& state, const onestore::ExGuid& page,
                                                          std::optional<onestore::ExGuid> object) {
  auto linkable = linkable_page(state, page);
  if (!linkable) return std::unexpected(std::move(linkable.error()));
  onestore::LinkTarget target = onestore::link_target::Page{linkable->identity, linkable->title};
  if (object) target = onestore::link_target::Object{*object, linkable->identity, linkable->title};
  const std::string& file = state.section_view->path;
  return page_link_text(file, onestore::page_link(linkable->section, "", target));
}

std::expected<void, std::string> follow_link(AppState& state, std::string_view address, const AddressOpener& opener) {
  using namespace links_detail;
  if (!has_notebook_scheme(address)) return opener(address);
  if (!state.section_view || state.section_view->notebook.empty()) return {};
  const SectionView& view = *state.section_view;
  // The store reads the scheme as it writes it.
  std::string link = std::string(kNotebookScheme) + std::string(address.substr(kNotebookScheme.size()));
  // Listing the notebook and looking the page up in its section files reads the disk or the server.
  follow_notebook_link_in_background(state, view.notebook, std::move(link));
  return {};
}

void go_to_notebook_place(AppState& state, const std::string& notebook, const std::string& section,
                          std::optional<onestore::ExGuid> page) {
  const bool shown = state.section_view && (state.section_view->notebook.empty()
                                                ? state.section_view->path == section
                                                : state.section_view->notebook == notebook &&
                                                      links_detail::shown_section_path(*state.section_view) == section);
  if (!shown) {
    state.outcomes.emplace_back(action::Library{library_action::OpenSection{notebook, section, page}});
    request_redraw(state);
    return;
  }
  if (page) {
    state.outcomes.emplace_back(action::GoToPage{*page});
    request_redraw(state);
  }
}

std::expected<void, std::string> follow_link(AppState& state, std::string_view address) {
  return follow_link(state, address, [](std::string_view target) { return open_page_address(target); });
}

std::expected<void, std::string> show_section_page(AppState& state, const onestore::ExGuid& page) {
  if (!state.section_view || !state.section_view->section) return {};
  if (state.section_view->current_page == page && !stored_version_shown(state)) {
    // The page shown, chosen while another opening is under way: that opening is given up.
    if (state.workers.pending_since) cancel_pending_open(state);
    return {};
  }
  // The page is read and laid out on a job; the window goes on drawing, the placeholder once it waits
  // long, and the frame shows the page when it is ready.
  StoredPageRequest request = stored_page_request(*state.section_view, page);
  spawn_open_page_job(state.workers, SectionQuery{std::nullopt, std::move(request.section), request.page});
  state.workers.pending_since = JobClock::now();
  request_redraw(state);
  return {};
}

}  // namespace quillmere
