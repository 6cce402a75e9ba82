#include "quillmere/app/services/content.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "onestore/onestore.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/services/history/navigation.hpp"
#include "quillmere/app/services/profile.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/jobs/prefetch.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/unread/unread_marks.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/sync/sync_notifier.hpp"
#include "quillmere/app/services/themes/themes.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/start/open_target.hpp"

namespace quillmere {

namespace {

// Failures met while the shown section follows what its worker and other programs did to it.
constexpr std::string_view kSyncStopped = "Synchronization stopped";
constexpr std::string_view kChangesNotShown = "Couldn't show the section's changes";

}  // namespace

namespace content_detail {

// The section's page of that title, or its first page; an error naming what is missing.
std::expected<OpenedContent, std::string> page_of(std::shared_ptr<notebook::Section> section, std::string path,
                                                  std::string notebook, const std::optional<std::string>& title) {
  auto pages = notebook::list_section_pages(*section);
  if (!pages) return std::unexpected(notebook::to_string(pages.error()));
  const onestore::PageListEntry* found = nullptr;
  for (const onestore::PageListEntry& entry : *pages)
    if (!title || entry.title == *title) {
      found = &entry;
      break;
    }
  if (found == nullptr) {
    if (title) return std::unexpected("No page titled " + *title + " in " + path);
    // A section without pages is shown all the same, as one in a notebook is: the window gives it its
    // notice, and a new page can be added there.
    return OpenedContent{onestore::Page{}, SectionView{std::move(path), std::move(notebook), std::move(section), {}, std::nullopt},
                         false, nullptr};
  }
  const onestore::ExGuid page_id = found->page;
  auto page = notebook::load_page(*section, page_id);
  if (!page) return std::unexpected(notebook::to_string(page.error()));
  SectionView view{std::move(path), std::move(notebook), std::move(section), std::move(*pages), page_id};
  return OpenedContent{std::move(*page), std::move(view), false, nullptr};
}

}  // namespace content_detail

std::shared_ptr<const notebook::SectionNotifier> refresh_notifier(const EventProxy& proxy) {
  return std::make_shared<const notebook::SectionNotifier>(sync_events(event_loop_notifier(proxy)));
}

std::expected<OpenedContent, std::string> open_section_content(const std::string& file,
                                                               const std::optional<std::string>& title,
                                                               const std::filesystem::path& cache_dir,
                                                               const EventProxy& proxy) {
  std::error_code ignored;
  std::filesystem::create_directories(cache_dir, ignored);
  const std::string path = std::filesystem::absolute(file, ignored).lexically_normal().string();
  auto section = notebook::retry_opening([&] {
    return notebook::open_standalone_section(path, cache_dir.string(), std::nullopt,
                                             refresh_notifier(proxy));
  });
  if (!section) return std::unexpected(notebook::to_string(section.error()));
  auto opened = content_detail::page_of(std::make_shared<notebook::Section>(std::move(*section)), path, "", title);
  if (!opened && title) return std::unexpected(opened.error() == "No page titled " + *title + " in " + path
                                                   ? "No page titled " + *title + " in " + file
                                                   : opened.error());
  return opened;
}

std::expected<OpenedContent, std::string> location_content(SectionReadResult read) {
  if (!read) return std::unexpected(std::move(read.error()));
  if (auto* only = std::get_if<section_read::LibraryOnly>(&*read))
    return OpenedContent{onestore::Page{}, std::nullopt, false, std::move(only->library)};
  auto* opened = std::get_if<section_read::Section>(&*read);
  if (opened == nullptr) return std::unexpected(std::string("The opening read no section"));
  LibraryHandle library = opened->section->library;
  return OpenedContent{std::move(opened->page), section_view_of(std::move(*opened->section)), false, std::move(library)};
}

namespace {

// The theme in force comes with every page shown; a page it cannot restyle keeps its styles.
std::expected<void, std::string> shown_with_theme(AppState& state, std::expected<void, std::string> shown) {
  if (shown) restyle_shown_page(state);
  return shown;
}

}  // namespace

std::expected<void, std::string> show_content(AppState& state, OpenedContent content) {
  if (!content.section && !content.single_page && content.library)
    return show_without_section(state, std::move(content.library));
  if (auto committed = commit_page_edit(state); !committed) std::fprintf(stderr, "%s\n", committed.error().c_str());
  const canvas::LayoutContext layout{*state.fonts, &canvas::equation_content()};
  // A page the prefetch thread prepared from the same stored page is shown as it was laid out.
  if (std::optional<CachedPage> cached =
          content.section ? take_cached_for_view(state, *content.section, content.page) : std::nullopt) {
    auto reused = open_with_cached(std::move(cached), std::move(content.page), layout);
    if (!reused) return std::unexpected(reused.error());
    state.workers.shown_source = reused->second;
    if (content.library) make_current_library(state, std::move(content.library));
    return shown_with_theme(state, show_opened_page(state, std::move(reused->first), std::move(content.section),
                                                    content.single_page));
  }
  state.workers.shown_source = PageSource::LaidOut;
  auto opened = canvas::open_page_view(std::move(content.page), layout);
  if (!opened) return std::unexpected(canvas::display_text(opened.error()));
  if (content.library) make_current_library(state, std::move(content.library));
  return shown_with_theme(state, show_opened_page(state, std::move(*opened), std::move(content.section),
                                                  content.single_page));
}

std::expected<void, std::string> show_opened_page(AppState& state, canvas::OpenedPage opened,
                                                  std::optional<SectionView> section, bool single_page) {
  // A page shown again as stored starts afresh: its old journals would undo against another page.
  const std::optional<onestore::ExGuid> left = state.section_view ? state.section_view->current_page : std::nullopt;
  const bool switched = !(left && section && section->current_page == left);
  // The decoded pictures of the page left wait in the cache for a return to it; an earlier version and
  // the recycle bin's pages are not what a return shows.
  if (switched && left && state.workers.prefetch && state.canvas->pictures && state.section_view &&
      !stored_version_shown(state) && !is_recycle_bin_path(state.section_view->path))
    if (std::optional<std::string> key = shown_section_key(state))
      return_pictures_to_cache(*state.workers.prefetch, std::move(*key), *left,
                               std::exchange(state.canvas->pictures->set, {}));
  canvas::PageEditor was =
      canvas::replace_page(*state.canvas, std::move(opened.editor), std::move(opened.pictures), {0, 0}, std::nullopt);
  if (switched) keep_left_editor(state, left, std::move(was));
  // The section left is handed to the protection rules: re-locked on leaving when the settings ask.
  if (state.section_view && (!section || section->path != state.section_view->path))
    leave_section_view(state, *state.section_view);
  // A handle given up is closed apart: closing waits for its worker, and a failed synchronization is
  // still told.
  std::vector<std::shared_ptr<notebook::Section>> left_handle;
  if (state.section_view && (!section || section->section != state.section_view->section))
    left_handle.push_back(std::move(state.section_view->section));
  state.section_view = std::move(section);
  close_left_sections(std::move(left_handle));
  if (state.section_view) state.locked_section.reset();
  take_up_page_variants(state);
  state.single_page = single_page;
  state.temporary.reset();
  // The page's own undo steps come back with it.
  if (switched)
    if (auto resumed = resume_saved_editor(state); !resumed) return resumed;
  tint_conflicting_changes(state);
  record_navigation(state);
  update_window_title(state);
  request_redraw(state);
  return {};
}

namespace content_detail {

// What the window kept of pages another program changed describes them as they were: their kept
// editors with their undo marks, and what the prefetch laid out of them. A notice naming no page stands
// for the whole section. The shown page is merged with the change instead.
void forget_changed_pages(AppState& state, std::span<const onestore::ExGuid> changed) {
  const SectionView& view = *state.section_view;
  std::vector<onestore::ExGuid> pages(changed.begin(), changed.end());
  if (changed.empty())
    for (const onestore::PageListEntry& entry : view.pages) pages.push_back(entry.page);
  if (view.current_page) std::erase(pages, *view.current_page);
  forget_page_history(state.history, pages);
  if (!state.workers.prefetch) return;
  if (const std::optional<std::string> key = shown_section_key(state))
    forget_prefetched_pages(*state.workers.prefetch, *key, changed.empty() ? std::span<const onestore::ExGuid>{} : pages);
}

}  // namespace content_detail

void refresh_shown_section(AppState& state) {
  if (!state.section_view || !state.section_view->section) return;
  SectionView& view = *state.section_view;
  bool pages_changed = false;
  bool current_changed = false;
  std::vector<onestore::ExGuid> changed_pages;
  while (std::optional<notebook::SectionEvent> event = view.section->events_rx.try_receive()) {
    std::visit(onestore::overloaded{
                   [&](const notebook::section_event::ChangedPages& changed) {
                     pages_changed = true;
                     changed_pages.insert(changed_pages.end(), changed.pages.begin(), changed.pages.end());
                     if (view.current_page && std::find(changed.pages.begin(), changed.pages.end(), *view.current_page) !=
                                                  changed.pages.end())
                       current_changed = true;
                   },
                   // The section's edits stop reaching its file: said once for each failure, as a
                   // worker that tries again meets it again.
                   [&state](const notebook::section_event::StorageFailed& failed) {
                     tell_failure_once(state, std::string(kSyncStopped), notebook::to_string(failed.error));
                   },
                   [&state](const notebook::section_event::SyncFailed& failed) {
                     tell_failure_once(state, std::string(kSyncStopped), failed.text);
                   },
                   // Edits no conflict page could hold are told where the user looks, with where they
                   // are kept.
                   [](const notebook::section_event::ChangesSetAside& set_aside) {
                     tell_failure("Changes not merged", set_aside.text);
                   },
                   [](const auto&) {},
               },
               *event);
  }
  if (!pages_changed) return;
  note_changed_pages(state, changed_pages);
  content_detail::forget_changed_pages(state, changed_pages);
  // What another program changed is found by the next search (a notice naming no page: the whole
  // section read again).
  request_search_index(state, std::move(changed_pages));
  auto pages = notebook::list_section_pages(*view.section);
  if (!pages) {
    tell_failure_once(state, std::string(kChangesNotShown), notebook::to_string(pages.error()));
    return;
  }
  view.pages = std::move(*pages);
  refresh_shown_variants(state);
  // A stored version on screen that the section keeps no more gives way to the page itself.
  if (const std::optional<ShownVersion> shown = shown_stored_version(state);
      shown && shown_version_missing(state.page_variants.versions, view.current_page, shown->version)) {
    queue_action(state, action::GoToPage{shown->page});
    request_redraw(state);
    return;
  }
  // A conflict copy on screen is in no page list; it stays while the section still keeps it.
  const bool listed = view.current_page && (std::any_of(view.pages.begin(), view.pages.end(), [&](const auto& entry) {
                                              return entry.page == *view.current_page;
                                            }) ||
                                            conflicts_owning(state.page_variants, *view.current_page) != nullptr);
  if (!listed) {
    // The shown page went: the section's first page in its place.
    if (view.pages.empty()) {
      if (!view.current_page) return;  // the notice is shown already
      // Another program took the section's last page: the section's notice in its place.
      SectionView shown = view;
      shown.current_page.reset();
      if (auto done = show_content(state, OpenedContent{onestore::Page{}, std::move(shown), false, nullptr}); !done)
        tell_failure_once(state, std::string(kChangesNotShown), done.error());
      return;
    }
    const onestore::ExGuid first = view.pages.front().page;
    auto page = notebook::load_page(*view.section, first);
    if (!page) {
      tell_failure_once(state, std::string(kChangesNotShown), notebook::to_string(page.error()));
      return;
    }
    SectionView shown = view;
    shown.current_page = first;
    if (auto done = show_content(state, OpenedContent{std::move(*page), std::move(shown), false, nullptr}); !done)
      tell_failure_once(state, std::string(kChangesNotShown), done.error());
    return;
  }
  // A stored version on screen stays as it is stored; the page itself is merged when it is shown again.
  if (current_changed && !stored_version_shown(state)) {
    // What the user typed last goes first, so that the merge sees it in the stored page.
    if (auto committed = commit_page_edit(state); !committed) std::fprintf(stderr, "%s\n", committed.error().c_str());
    auto page = notebook::load_page(*view.section, *view.current_page);
    if (!page) {
      tell_failure_once(state, std::string(kChangesNotShown), notebook::to_string(page.error()));
      return;
    }
    record_outcome(state, canvas::reload_page(*state.canvas, std::move(*page)));
  }
  update_window_title(state);
}

SectionView section_view_of(LoadedSection loaded) {
  const Library& library = *loaded.library;
  const bool single = std::holds_alternative<library_content::SingleSection>(library.content);
  std::string relative = loaded.index < loaded.entries.size() ? loaded.entries[loaded.index].path : library.path;
  return SectionView{single ? library.path : library.path + "/" + relative, single ? std::string() : library.path,
                     std::move(loaded.section), std::move(loaded.pages), loaded.page};
}

namespace content_detail {

// A section opened through a notebook brings its notebook along: it becomes the current one, and one
// the window did not hold (one just made, or opened from elsewhere) joins the open notebooks, its engine
// already running. A notebook read anew (its held listing had failed, or was read again) takes the held
// one's place. Whether it joined.
bool take_up_section_library(AppState& state, const LibraryHandle& library) {
  if (!library || std::holds_alternative<library_content::SingleSection>(library->content)) return false;
  if (unavailable_text(*library) != nullptr) return false;
  const LibraryHandle known = find_open_library(state, library->path);
  make_current_library(state, library);
  return !known;
}

// The protected section a job read, when it has been locked since (Lock All, the idle lock, a password
// set): none for any other section.
std::optional<ProtectionTarget> locked_since_read(AppState& state, const LoadedSection& loaded) {
  if (!loaded.library || loaded.index >= loaded.entries.size()) return std::nullopt;
  std::optional<ShownLibrary> other;
  const ShownLibrary* listing = notebook_listing(state, loaded.library->path, other);
  const std::string& path = loaded.entries[loaded.index].path;
  if (listing == nullptr || listing->kind != ShownLibraryKind::NotebookFolder || !section_is_locked(*listing, path))
    return std::nullopt;
  return ProtectionTarget{loaded.library->path, path};
}

}  // namespace content_detail

std::expected<void, std::string> show_page_switch(AppState& state) {
  std::unique_ptr<PageSwitch> taken = std::move(state.workers.pending_switch);
  if (!taken) return {};
  state.workers.pending_since.reset();
  // Nothing decrypted of a section that locked while it was read reaches the screen: the read's handle
  // is closed apart and the section's notice shown, as for any opening of a locked section.
  if (auto* target = std::get_if<switch_target::Section>(&taken->target); target && target->section)
    if (std::optional<ProtectionTarget> locked = content_detail::locked_since_read(state, *target->section)) {
      close_left_sections({std::move(target->section->section)});
      taken.reset();
      return lock_protected_section(state, locked->notebook, locked->section);
    }
  // What was typed on the page left is queued before the page goes.
  if (auto committed = commit_page_edit(state); !committed) std::fprintf(stderr, "%s\n", committed.error().c_str());
  std::optional<SectionView> section;
  std::optional<std::string> key;
  std::optional<ShownVersion> version;
  LibraryHandle brought;
  std::visit(onestore::overloaded{
                 [&](switch_target::Section& target) {
                   key = loaded_section_key(*target.section);
                   brought = target.section->library;
                   keep_loaded_variants(state, *target.section);
                   section = section_view_of(std::move(*target.section));
                 },
                 [&](switch_target::NewSection& target) {
                   key = loaded_section_key(*target.section);
                   keep_loaded_variants(state, *target.section);
                   section = section_view_of(std::move(*target.section));
                 },
                 [&](const switch_target::Page& target) {
                   if (!state.section_view) return;
                   section = *state.section_view;
                   section->current_page = target.page;
                 },
                 [&](const switch_target::PageVersion& target) {
                   if (!state.section_view) return;
                   section = *state.section_view;
                   section->current_page = target.page;
                   version = ShownVersion{target.page, target.version};
                 },
             },
             taken->target);
  if (!section) return std::unexpected(std::string("No section is open"));
  if (key) state.workers.shown_key = std::move(key);
  if (state.workers.shown_key && section->current_page)
    state.workers.last_pages[*state.workers.shown_key] = *section->current_page;
  state.workers.shown_source = taken->source;
  const bool new_library = content_detail::take_up_section_library(state, brought);
  auto shown = show_opened_page(state, std::move(taken->page), std::move(section), false);
  // The notebook is opened again at the next start.
  if (shown && new_library)
    keep_settings(state);
  if (shown && version) state.page_variants.shown_version = version;
  shown = shown_with_theme(state, std::move(shown));
  profile_log("switch shown", taken->started_at);
  state.workers.shown_switch_started = taken->started_at;
  return shown;
}

std::string cannot_open_text(const std::string& location, std::string_view reason) {
  const std::string name = std::filesystem::path(location).filename().string();
  return "\u201C" + (name.empty() ? location : name) + "\u201D can\u2019t be opened.\n" + std::string(reason);
}

void tell_unlisted_notebook(AppState& state, const std::string& notebook, std::string_view reason) {
  tell_failure_once(state, "Couldn't list the sections",
                    "\u201C" + location_display_name(notebook) + "\u201D is shown without its sections.\n" +
                        std::string(reason));
}

std::expected<ShownLibrary, std::string> reread_notebook_listing(AppState& state, const std::string& notebook,
                                                               LibraryHandle rebuilt) {
  const LibraryHandle open = find_open_library(state, notebook);
  if (!open) return read_notebook_library(notebook, state.cache_dir);
  if (!rebuilt || rebuilt->path != notebook) {
    auto reread = reread_library(*open);
    if (!reread) return std::unexpected(reread.error());
    rebuilt = std::move(*reread);
  }
  replace_open_library(state, rebuilt);
  return shown_library_of(*rebuilt, notebook);
}

std::expected<canvas::OpenedPage, canvas::PageError> empty_page_view(const canvas::LayoutContext& layout) {
  auto document = canvas::document_from_texts({onestore::rich_text_with_format("", onestore::Format{})});
  if (!document) return std::unexpected(canvas::page_error_from(canvas::EditorError{canvas::editor_error::Edit{document.error()}}));
  auto editor = canvas::new_outline_editor(layout, std::move(*document), 480);
  if (!editor) return std::unexpected(canvas::page_error_from(editor.error()));
  return canvas::OpenedPage{canvas::PagePictures{}, std::move(*editor)};
}

}  // namespace quillmere
