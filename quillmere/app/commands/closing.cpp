#include "quillmere/app/commands/closing.hpp"

#include <algorithm>
#include <cstdio>
#include <span>
#include <thread>

#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/page/recorder.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/unread/unread_rules.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace closing_detail {

std::vector<TemporaryOutline> outline_records(std::span<const canvas::EditableOutline> outlines) {
  std::vector<TemporaryOutline> records;
  records.reserve(outlines.size());
  for (const canvas::EditableOutline& outline : outlines) {
    TemporaryOutline kept{outline.identity, outline.x, outline.y, {}};
    for (const onestore::PageParagraph& paragraph : outline.document.paragraphs)
      if (const auto* leaf = std::get_if<onestore::TextObject>(&paragraph.content)) kept.texts.push_back(leaf->text);
    records.push_back(std::move(kept));
  }
  return records;
}

// The identities of the page's objects, in page order; those that carry none are passed over.
std::vector<onestore::ExGuid> object_identities(std::span<const canvas::CanvasObject> objects) {
  std::vector<onestore::ExGuid> identities;
  for (const canvas::CanvasObject& object : objects)
    if (auto id = canvas::page_object_identity(object)) identities.push_back(*id);
  return identities;
}

// The outline the editor holds apart from the page's list: a working copy or a new outline.
const canvas::EditableOutline* outline_apart(const canvas::PageEditor& editor) {
  if (const auto* copy = std::get_if<canvas::active_outline_kind::WorkingCopy>(&editor.active)) return copy->outline.get();
  if (const auto* fresh = std::get_if<canvas::active_outline_kind::New>(&editor.active)) return fresh->outline.get();
  return nullptr;
}

}  // namespace closing_detail

TemporaryPage temporary_page_record(const canvas::PageEditor& editor) {
  const canvas::PageContents contents = canvas::page_contents(editor);
  TemporaryPage record;
  record.title = editor.page_title;
  record.objects = closing_detail::object_identities(contents.objects);
  record.outlines = closing_detail::outline_records(contents.outlines);
  return record;
}

bool temporary_page_unchanged(const canvas::PageEditor& editor, const TemporaryPage& record) {
  if (const canvas::EditableOutline* apart = closing_detail::outline_apart(editor))
    if (!canvas::is_blank_outline(*apart)) return false;
  if (editor.page_title != record.title) return false;
  const canvas::PageContents contents = canvas::page_contents(editor);
  const std::vector<onestore::ExGuid> present = closing_detail::object_identities(contents.objects);
  for (const onestore::ExGuid& kept : record.objects)
    if (std::find(present.begin(), present.end(), kept) == present.end()) return false;
  return closing_detail::outline_records(contents.outlines) == record.outlines;
}

std::size_t wait_for_queue(const QueueProbe& probe, std::chrono::milliseconds wait, std::chrono::milliseconds step) {
  const Instant deadline = Clock::now() + wait;
  std::size_t wakes = 0;
  for (;;) {
    probe.wake();
    ++wakes;
    if (Clock::now() >= deadline) return wakes;
    const auto queued = probe.queued();
    if (queued && *queued == 0) return wakes;
    std::this_thread::sleep_for(step);
  }
}

void flush_section_queue(AppState& state, std::chrono::milliseconds wait) {
  if (!state.section_view || !state.section_view->section) return;
  (void)wait_for_section_queue(*state.section_view->section, wait);
}

std::size_t wait_for_section_queue(notebook::Section& section, std::chrono::milliseconds wait) {
  const QueueProbe probe{
      [&section] { notebook::section_request_wake(section); },
      [&section]() -> std::expected<std::size_t, std::string> {
        auto queued = notebook::queued_edits(section);
        if (!queued) return std::unexpected(notebook::to_string(queued.error()));
        return queued->size();
      }};
  return wait_for_queue(probe, wait);
}

bool ready_to_close(AppState* state, bool ask) {
  if (state == nullptr) return true;
  if (ask && !state->section_view && state->temporary && state->canvas &&
      !temporary_page_unchanged(state->canvas->editor, *state->temporary)) {
    const QuestionAnswer answer =
        ask_question("Discard this page?", "This temporary page has no saved copy. Closing it will discard your edits.",
                     "Keep Editing", "Discard Changes");
    if (answer == QuestionAnswer::Cancel) return false;
  }
  // A recording under way is finished and placed first, so that it is among what is saved.
  stop_recording(*state);
  if (auto placed = place_finished_recording(*state, true); !placed) std::fprintf(stderr, "%s\n", placed.error().c_str());
  // What the user typed last is queued before the section is given its time to publish.
  if (auto committed = commit_page_edit(*state); !committed) std::fprintf(stderr, "%s\n", committed.error().c_str());
  flush_section_queue(*state, std::chrono::seconds(3));
  see_shown_section(state->reads, time32_now());
  // The window's size and maximized state change without a save of their own: they are kept now.
  if (state->keeps_placement) {
    note_window_placement(*state);
    keep_settings(*state);
  }
  return true;
}

void note_window_placement(AppState& state) {
  if (!state.window || !state.keeps_placement) return;
  // A maximized or minimized window's size is not the one it comes back to.
  if (state.window->maximized() || state.window->minimized() || state.window->full_screen()) return;
  const Window::PhysicalSize size = state.window->inner_size();
  const float scale = state.window->scale_factor();
  if (size.width == 0 || size.height == 0 || !(scale > 0)) return;
  state.settings.window.width = static_cast<float>(size.width) / scale;
  state.settings.window.height = static_cast<float>(size.height) / scale;
}

void close_application(AppState* state, EventLoop& loop, bool ask) {
  if (ready_to_close(state, ask)) loop.request_exit();
}

}  // namespace quillmere
