#include "quillmere/app/services/templates/template_art.hpp"

#include <algorithm>
#include <iterator>
#include <set>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/pages/pages.hpp"
#include "quillmere/app/services/page/small_commands.hpp"
#include "quillmere/app/services/jobs/completion.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/templates/page_template.hpp"
#include "quillmere/app/services/undo/history.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

TemplateArtResult make_template_art(std::span<const canvas::TemplateDesign> designs) {
  std::vector<onestore::Image> art;
  for (const canvas::TemplateDesign& design : designs) {
    auto pictures = canvas::template_art_images(design, canvas::encode_template_art);
    if (!pictures)
      return std::unexpected("Couldn't make the template " + design.name + ": " + onestore::message(pictures.error()));
    for (onestore::Image& picture : *pictures) art.push_back(std::move(picture));
  }
  return art;
}

user_event::JobDone template_art_completion(onestore::ExGuid page, TemplateArtUse use, TemplateArtResult art,
                                            std::string design) {
  // Shared, since the completion is copyable and the pictures are not small.
  auto made = std::make_shared<TemplateArtResult>(std::move(art));
  return completion_for_page(page, [use, made, design = std::move(design)](AppState& state) {
    return use == TemplateArtUse::Apply ? apply_template_art(state, std::move(*made), design)
                                        : place_template_art(state, std::move(*made));
  });
}

std::expected<void, std::string> start_template_art_job(AppState& state, std::vector<canvas::TemplateDesign> designs,
                                                        TemplateArtUse use) {
  if (!state.section_view) return std::unexpected(std::string(kNoSectionOpen));
  if (!state.section_view->current_page) return std::unexpected(std::string("No page is open"));
  std::string applied = use == TemplateArtUse::Apply && designs.size() == 1 ? designs.front().name : std::string();
  spawn_detached([proxy = state.proxy, page = *state.section_view->current_page, designs = std::move(designs), use,
                  applied = std::move(applied)] {
    (void)proxy.post(template_art_completion(page, use, make_template_art(designs), applied));
  });
  return {};
}

namespace template_art_detail {

std::set<onestore::ExGuid> outline_identities(const canvas::PageEditor& editor) {
  std::set<onestore::ExGuid> identities;
  for (const canvas::EditableOutline& outline : editor.outlines) identities.insert(outline.identity);
  return identities;
}

// Whether a step of the art (its colour and pictures) still applies to the editor as it now shows the
// stored page.
bool art_step_applies(const canvas::PageEditor& editor, const canvas::JournalEntry& entry) {
  if (const auto* group = std::get_if<canvas::journal::Group>(&entry.kind))
    return std::ranges::all_of(group->entries, [&](const canvas::JournalEntry& member) {
      return art_step_applies(editor, member);
    });
  if (const auto* picture = std::get_if<canvas::journal::Picture>(&entry.kind))
    return canvas::picture_entry_applies(editor, *picture);
  return std::holds_alternative<canvas::journal::PageBackground>(entry.kind);
}

// The art's steps taken off the journal while the content is saved and the page shown as stored: that
// reload keeps no step about the page's objects, which it takes from the stored page.
std::vector<canvas::JournalEntry> take_steps_since(canvas::PageEditor& editor, std::size_t mark) {
  if (mark > editor.undo.size()) return {};
  std::vector<canvas::JournalEntry> taken(std::make_move_iterator(editor.undo.begin() + static_cast<std::ptrdiff_t>(mark)),
                                          std::make_move_iterator(editor.undo.end()));
  editor.undo.erase(editor.undo.begin() + static_cast<std::ptrdiff_t>(mark), editor.undo.end());
  return taken;
}

// The art's steps back on the journal when they still apply, then the removal of the outlines the
// template brought (those not in `before`), all one undo step: one Undo takes the whole template back.
// The outlines' removal needs an outline of the page to stay active once they are gone; without one the
// template's content keeps no undo step of its own.
void journal_template(AppState& state, std::vector<canvas::JournalEntry> art, const std::set<onestore::ExGuid>& before) {
  canvas::PageEditor& editor = state.canvas->editor;
  const std::size_t mark = editor.undo.size();
  if (std::ranges::all_of(art, [&](const canvas::JournalEntry& step) { return art_step_applies(editor, step); }))
    for (canvas::JournalEntry& step : art) editor.undo.push_back(std::move(step));
  std::vector<onestore::ExGuid> added;
  std::optional<onestore::ExGuid> stays;
  for (const canvas::EditableOutline& outline : editor.outlines) {
    if (!before.contains(outline.identity))
      added.push_back(outline.identity);
    else if (!stays)
      stays = outline.identity;
  }
  if (stays)
    for (const onestore::ExGuid& outline : added)
      editor.undo.push_back(
          canvas::JournalEntry{canvas::journal::RemoveOutline{canvas::next_active::Listed{*stays}, outline}});
  editor.redo.clear();
  (void)canvas::group_journal_since(editor, mark, true);  // nothing journaled is no failure here
  if (state.section_view && state.section_view->current_page)
    reconcile_page_marks(state.history, *state.section_view->current_page, editor.undo.size(), editor.redo.size(),
                         false);
}

}  // namespace template_art_detail

std::expected<void, std::string> apply_template_art(AppState& state, TemplateArtResult art, std::string_view design) {
  if (!art) return std::unexpected(std::move(art.error()));
  if (!state.canvas) return {};
  if (auto committed = commit_page_edit(state); !committed) return committed;
  if (!state.section_view) return std::unexpected(std::string(kNoSectionOpen));
  const std::size_t mark = state.canvas->editor.undo.size();
  if (auto set = set_page_background(state, std::nullopt, std::nullopt, std::move(*art)); !set) return set;
  if (design != kMeetingNotesTemplate || !state.section_view->section || !state.section_view->current_page) return {};
  // The art and the colour's removal are the canvas's edit; the outlines are built on the page as the
  // section then stores it, so that they are lowered against what the file will hold.
  if (auto committed = commit_page_edit(state); !committed) return committed;
  if (!state.section_view || !state.section_view->section || !state.section_view->current_page)
    return std::unexpected(std::string(kNoSectionOpen));
  auto stored = notebook::load_page(*state.section_view->section, *state.section_view->current_page);
  if (!stored) return std::unexpected(notebook::to_string(stored.error()));
  auto ops = apply_page_template(*stored, template_choice::Design{std::string(design)}, {});
  if (!ops) return std::unexpected(onestore::to_string(ops.error()));
  canvas::PageEditor& editor = state.canvas->editor;
  const std::set<onestore::ExGuid> before = template_art_detail::outline_identities(editor);
  std::vector<canvas::JournalEntry> art_steps = template_art_detail::take_steps_since(editor, mark);
  // Saved, then shown as stored: the editor holds the outlines before their removal is journaled.
  auto saved = save_page_ops(state, std::move(*ops));
  template_art_detail::journal_template(state, std::move(art_steps), before);
  return saved;
}

std::expected<void, std::string> place_template_art(AppState& state, TemplateArtResult art) {
  if (!art) return std::unexpected(std::move(art.error()));
  if (!state.canvas) return {};
  const canvas::PageCanvas& canvas = *state.canvas;
  return set_page_background(state, canvas.editor.color, canvas.editor.rule_lines, std::move(*art));
}

std::expected<void, std::string> apply_template_choice(AppState& state, const TemplateChoice& choice) {
  if (!state.canvas) return {};
  if (const auto* colour = std::get_if<template_choice::PageColor>(&choice)) {
    if (colour->index >= std::size(kPageColors)) return std::unexpected(std::string("No such page colour"));
    // A colour alone: the page keeps its rule lines and its pictures.
    return set_page_background(state, kPageColors[colour->index].colorref, state.canvas->editor.rule_lines,
                               std::nullopt);
  }
  const auto* design = std::get_if<template_choice::Design>(&choice);
  if (!design) return {};
  std::optional<canvas::TemplateDesign> found = canvas::find_template_design(design->name);
  if (!found) return std::unexpected(std::string(kTemplateNotAvailable));
  return start_template_art_job(state, {std::move(*found)}, TemplateArtUse::Apply);
}

}  // namespace quillmere
