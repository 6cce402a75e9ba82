#include "quillmere/app/services/conflicts/conflicts.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

namespace conflicts_detail {

template <class Listed>
bool still_listed(const std::vector<Listed>& lists, const onestore::ExGuid& page) {
  return std::any_of(lists.begin(), lists.end(), [&](const Listed& listed) { return listed.page == page; });
}

// The objects the open page carries unmerged changes in, when it is a conflict copy.
const std::vector<onestore::ExGuid>* conflicting_objects(const AppState& state) {
  if (!state.section_view || !state.section_view->current_page) return nullptr;
  if (state.page_variants.section != state.section_view->path) return nullptr;
  const onestore::ExGuid& open = *state.section_view->current_page;
  for (const onestore::PageConflicts& page : state.page_variants.conflicts)
    for (const onestore::ConflictPage& copy : page.conflicts)
      if (copy.space == open) return &copy.marked;
  return nullptr;
}

bool marked(const std::vector<onestore::ExGuid>& objects, const onestore::ExGuid& id) {
  // The section keeps them ascending, but a list read from elsewhere need not be.
  return std::find(objects.begin(), objects.end(), id) != objects.end();
}

// One list read again; the page it is shown for stops being shown once the section lists it no more
// (the section never lists a page with no copies or versions, so being listed is having one).
template <class Listed>
std::expected<void, notebook::NotebookError> refresh(
    const SectionView& view, PageVariants& variants,
    notebook::NotebookResult<std::vector<Listed>> (*read)(const notebook::Section&),
    std::vector<Listed> PageVariants::*lists, std::optional<onestore::ExGuid> PageVariants::*showing) {
  if (!view.section) return std::unexpected(notebook::NotebookError{});
  auto answer = read(*view.section);
  if (!answer) return std::unexpected(std::move(answer.error()));
  PageVariants& kept = variants_of(variants, view);
  kept.*lists = std::move(*answer);
  if (kept.*showing && !still_listed(kept.*lists, *(kept.*showing))) (kept.*showing).reset();
  return {};
}

}  // namespace conflicts_detail

PageVariants& variants_of(PageVariants& variants, const SectionView& view) {
  if (variants.section != view.path) {
    variants = PageVariants{};
    variants.section = view.path;
  }
  return variants;
}

std::expected<void, notebook::NotebookError> refresh_page_conflicts(const SectionView& view, PageVariants& variants) {
  return conflicts_detail::refresh(view, variants, &notebook::section_metadata, &PageVariants::conflicts,
                                   &PageVariants::showing_conflicts);
}

std::expected<void, notebook::NotebookError> refresh_page_versions(const SectionView& view, PageVariants& variants) {
  return conflicts_detail::refresh(view, variants, &notebook::page_versions, &PageVariants::versions,
                                   &PageVariants::showing_versions);
}

void keep_loaded_variants(AppState& state, LoadedSection& loaded) {
  state.page_variants = PageVariants{};
  state.page_variants.conflicts = std::move(loaded.conflicts);
  state.page_variants.versions = std::move(loaded.versions);
  state.page_variants.for_next_section = true;
}

void take_up_page_variants(AppState& state) {
  PageVariants& variants = state.page_variants;
  // Every page shown goes through here; the page-version switch marks its version again afterwards.
  variants.shown_version.reset();
  if (!state.section_view) return;
  if (variants.for_next_section) {
    variants.for_next_section = false;
    variants.section = state.section_view->path;
    return;
  }
  if (variants.section != state.section_view->path) refresh_shown_variants(state);
}

void refresh_shown_variants(AppState& state) {
  if (!state.section_view || !state.section_view->section) return;
  for (auto* refresh : {&refresh_page_conflicts, &refresh_page_versions})
    if (auto read = refresh(*state.section_view, state.page_variants); !read)
      tell_failure_once(state, "Couldn't read the page versions", notebook::to_string(read.error()));
}

const onestore::PageConflicts* conflicts_owning(const PageVariants& variants, const onestore::ExGuid& page) {
  for (const onestore::PageConflicts& listed : variants.conflicts) {
    if (listed.page == page) return &listed;
    for (const onestore::ConflictPage& copy : listed.conflicts)
      if (copy.space == page) return &listed;
  }
  return nullptr;
}

void tint_conflicting_changes(AppState& state) {
  const std::vector<onestore::ExGuid>* objects = conflicts_detail::conflicting_objects(state);
  if (objects != nullptr && state.canvas)
    canvas::tint_page_paragraphs(state.canvas->editor, *objects, canvas::kConflictParagraphTint);
}

std::vector<ConflictChange> conflict_change_ranges(const AppState& state) {
  std::vector<ConflictChange> changes;
  const std::vector<onestore::ExGuid>* objects = conflicts_detail::conflicting_objects(state);
  if (objects == nullptr || !state.canvas) return changes;
  for (const canvas::EditableOutline& outline : state.canvas->editor.outlines) {
    const std::uint64_t leaves = canvas::count_leaves(outline.document.paragraphs);
    for (std::uint64_t element = 0; element < leaves; ++element) {
      const std::optional<canvas::ElementRef> found = canvas::find_element(outline.document, element);
      if (!found || found->paragraph == nullptr) continue;
      const onestore::PageParagraph& paragraph = *found->paragraph;
      // The paragraph and its text object are two objects; the section may name either.
      if (!conflicts_detail::marked(*objects, paragraph.id) &&
          !conflicts_detail::marked(*objects, canvas::content_id(paragraph)))
        continue;
      changes.push_back({outline.identity, element, canvas::leaf_length(canvas::leaf_text(paragraph))});
    }
  }
  return changes;
}

void select_conflict_change(AppState& state, bool next) {
  if (!state.section_view || !state.canvas) return;
  const std::vector<ConflictChange> changes = conflict_change_ranges(state);
  PageVariants& variants = variants_of(state.page_variants, *state.section_view);
  const onestore::ExGuid open = state.section_view->current_page.value_or(onestore::ExGuid{});
  if (variants.changes_of != open) variants.selected_change.reset();
  std::optional<std::size_t>& selected = variants.selected_change;
  std::size_t index = 0;
  if (next) {
    index = selected ? *selected + 1 : 0;
  } else {
    if (!selected || *selected == 0) return;
    index = *selected - 1;
  }
  if (index >= changes.size()) return;
  const ConflictChange& change = changes[index];
  canvas::PageEditor& editor = state.canvas->editor;
  if (!canvas::focus_outline(editor, change.outline)) return;
  if (!canvas::set_selection(editor, canvas::OutlineSelection{change.element, 0, change.element, change.length, 0, 0}))
    return;
  selected = index;
  variants.changes_of = open;
  if (state.window) state.window->focus();
  ui::ui_focus(state.ui, page_node_id());
  record_outcome(state, canvas::focus_text(*state.canvas));
  record_outcome(state, canvas::reveal_selection(*state.canvas));
  request_redraw(state);
}

const PageVariants* open_variants(const AppState& state) {
  if (!state.section_view || state.page_variants.section != state.section_view->path) return nullptr;
  return &state.page_variants;
}

std::optional<ShownVersion> shown_stored_version(const AppState& state) {
  const PageVariants* variants = open_variants(state);
  if (variants == nullptr || !variants->shown_version) return std::nullopt;
  if (state.section_view->current_page != variants->shown_version->page) return std::nullopt;
  return variants->shown_version;
}

bool stored_version_shown(const AppState& state) { return shown_stored_version(state).has_value(); }

}  // namespace quillmere
