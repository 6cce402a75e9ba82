// What the window body's tests share: input given to a toolkit context as a user gives it, an
// application state without a window (the page canvas over a real page, the theme applied), notebook
// folders written by the store's own writer, and frames drawn headless and compared with references.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "draw/render/tests/test_renderer.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/commands/appearance.hpp"
#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/views/body/frame_ui.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/jobs/drain.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/main_window.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/views/menus/panels.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/views/sync/sync_popup.hpp"
#include "quillmere/app/services/undo/filetime.hpp"
#include "quillmere/app/services/undo/undo_op.hpp"
#include "quillmere/library/tests/library_fixture.hpp"
#include "ui/ui.hpp"

namespace quillmere::body_testing {

// The centre of what `id` was laid out as last.
inline ui::Point centre_of(const ui::UiContext& ui, ui::Id id) {
  const std::optional<ui::Rect> rect = ui::ui_last_rect(ui, id);
  EXPECT_TRUE(rect.has_value()) << "not laid out";
  if (!rect) return {};
  return {(rect->x0 + rect->x1) / 2, (rect->y0 + rect->y1) / 2};
}

inline void move_to(ui::UiContext& ui, ui::Point at) { ui::ui_push_event(ui, ui::event::PointerMoved{at}); }
inline void press(ui::UiContext& ui, bool down, std::uint16_t button = ui::event::kPrimaryButton) {
  ui::ui_push_event(ui, ui::event::PointerButton{std::chrono::steady_clock::now(), button, down});
}
// A press and release over `id`, for the next frame.
inline void click(ui::UiContext& ui, ui::Id id) {
  move_to(ui, centre_of(ui, id));
  press(ui, true);
  press(ui, false);
}
inline void key(ui::UiContext& ui, draw::NamedKey named) {
  ui::ui_push_event(ui, ui::event::Key{std::nullopt, ui::UiKey{named}, false});
}

// A state without a window: the theme applied, the canvas over an empty temporary page.
inline std::unique_ptr<AppState> headless_state(bool dark) {
  auto state = std::make_unique<AppState>();
  apply_theme(*state, dark);
  state->dark = dark;
  state->fonts = std::make_shared<canvas::CanvasFonts>(canvas::register_font_substitutes());
  // Sections open on worker jobs as in the window; the tests wait for them (finish_jobs).
  state->workers.layout = make_layout_handle(state->fonts, &canvas::equation_content());
  const canvas::LayoutContext layout{*state->fonts, &canvas::equation_content()};
  auto page = temporary_page({}, 480, 0);
  EXPECT_TRUE(page.has_value());
  auto opened = canvas::open_page_view(std::move(*page), layout);
  EXPECT_TRUE(opened.has_value());
  state->canvas.emplace(canvas::new_canvas(std::move(opened->editor), layout, std::move(opened->pictures), {0, 0},
                                           {800, 600}, std::chrono::milliseconds(400), 1));
  return state;
}

using library_testing::TempFolder;

struct NotebookSection {
  std::string file;  // "Plans.one"
  std::string page;  // the title of its one page
  std::optional<std::uint32_t> color;  // 0x00BBGGRR
};

inline onestore::PageCreation page_titled(const std::string& title, std::uint8_t serial) {
  onestore::PageCreation made;
  made.guid.bytes = {0x57, 0xA7, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, serial};
  made.series_guid.bytes = {0x57, 0xA7, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, serial};
  made.title = title;
  made.author = "Ann";
  made.created = 1'400'000'000;
  return made;
}

// A notebook folder of those sections in that order, made by the notebook library as the program makes
// one: its table of contents, the sections and their colours.
inline void write_notebook(const TempFolder& folder, const std::string& name,
                           const std::vector<NotebookSection>& sections) {
  ASSERT_FALSE(sections.empty());
  const std::string cache = (folder / "listing").string();
  auto made = notebook::create_notebook((folder / name).string(), cache, 0x00E4A88A, page_titled(sections[0].page, 1));
  ASSERT_TRUE(made.has_value()) << notebook::to_string(made.error());
  const auto stem = [](const std::string& file) { return file.substr(0, file.size() - 4); };
  auto renamed = notebook::rename_notebook_item(*made, std::string(notebook::kFirstSectionName) + ".one",
                                                stem(sections[0].file));
  ASSERT_TRUE(renamed.has_value()) << notebook::to_string(renamed.error());
  for (std::size_t i = 1; i < sections.size(); ++i) {
    auto added = notebook::create_section(*made, "", stem(sections[i].file),
                                          page_titled(sections[i].page, static_cast<std::uint8_t>(i + 1)));
    ASSERT_TRUE(added.has_value()) << notebook::to_string(added.error());
  }
  for (const NotebookSection& section : sections) {
    auto coloured = notebook::set_section_file_color(*made, section.file, section.color);
    ASSERT_TRUE(coloured.has_value()) << notebook::to_string(coloured.error());
  }
}

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another program retitles a page of a section file: it reads the file, writes its own copy beside it and
// renames the copy over the file, as programs that save safely do.
inline void retitle_elsewhere(const std::filesystem::path& file, const onestore::ExGuid& page, const std::string& title) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), file_bytes(file));
  ASSERT_TRUE(section.has_value());
  auto model = onestore::open_page_model(*section, page);
  ASSERT_TRUE(model.has_value());
  auto ops = retitle_ops(*model, title);
  ASSERT_TRUE(ops.has_value()) << ops.error();
  ASSERT_TRUE(onestore::apply_ops(*section, "Bob", onestore::Edit{filetime_now(), wrap_page_ops(std::move(*ops), page)}));
  ASSERT_TRUE(onestore::commit_section(*section).has_value());
  const std::vector<std::uint8_t> image = onestore::current_image(*section);
  const std::filesystem::path staging = file.parent_path() / ("." + file.filename().string() + ".elsewhere");
  {
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  std::filesystem::rename(staging, file);
}

// One more page at the end of a section file, written by the store's writer.
inline void add_page(const std::filesystem::path& file, const std::string& title, std::uint8_t serial) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), file_bytes(file));
  ASSERT_TRUE(section.has_value());
  auto created = onestore::apply_section_op(*section, "Ann", onestore::section_op::Create{page_titled(title, serial)});
  ASSERT_TRUE(created.has_value()) << title;
  auto committed = onestore::commit_section(*section);
  ASSERT_TRUE(committed.has_value());
  const std::vector<std::uint8_t> image = onestore::current_image(*section);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

inline void finish_jobs(AppState& state);

// Shows that section of the notebook (its first section with a page when none is named), as its
// location job opens it over a library of its own.
inline void show_notebook_at(AppState& state, const std::string& folder, std::optional<std::string> section) {
  const SidebarContext context{{}, nullptr, std::nullopt, state.cache_dir.string(), notebook_change_events(state.proxy)};
  ASSERT_TRUE(spawn_sidebar_job(state.workers, context, folder, std::move(section)));
  state.workers.pending_since = JobClock::now();
  finish_jobs(state);
  ASSERT_TRUE(state.section_view || state.sectionless) << "the notebook at " << folder << " is not shown";
}

// Shows the notebook's first section with a page, as the window shows an opened notebook.
inline void show_notebook(AppState& state, const std::string& folder) { show_notebook_at(state, folder, std::nullopt); }

// The title of the shown page as the page list has it; empty when none is shown.
inline std::string shown_page_title(const AppState& state) {
  for (const onestore::PageListEntry& entry : state.section_view->pages)
    if (entry.page == state.section_view->current_page) return entry.title;
  return {};
}

// The section tabs' names as the last frame declared them, left to right.
inline std::vector<std::string> tab_names(const AppState& state) {
  const ui::Id strip = ui::ui_id_with(ui::kRootId, "sections");
  const ui::AccessUpdate tree = ui::ui_access_tree(state.ui, "", 1);
  std::vector<std::string> names;
  for (std::size_t i = 0;; ++i) {
    const ui::Id tab = ui::ui_tab_id(strip, i);
    const auto node = std::ranges::find_if(tree.nodes, [&](const auto& entry) { return entry.first == tab; });
    if (node == tree.nodes.end()) return names;
    names.push_back(node->second.label.value_or(""));
  }
}

// The worker jobs started so far run to their end and the page switch they leave is shown, as the frames
// after them would (60 s at most: a long section opens on its job under the sanitizers of a busy machine).
inline void finish_jobs(AppState& state) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    drain_job_results(state.workers, {});
    if (state.workers.pending_switch) {
      auto shown = show_page_switch(state);
      ASSERT_TRUE(shown.has_value()) << shown.error();
      follow_shown_section(state);
    }
    if (state.workers.pending_library) {
      auto taken = take_up_pending_library(state);
      ASSERT_TRUE(taken.has_value()) << taken.error();
    }
    if (!state.workers.pending_since) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "a worker job did not end";
}

// The queued section openings and page changes run, as the frame runs them after presenting, until
// none is left (at most four rounds).
inline void run_queued_places(AppState& state) {
  for (int pass = 0; pass < 4 && !state.outcomes.empty(); ++pass) {
    std::vector<ActionRecord> records = std::move(state.outcomes);
    state.outcomes.clear();
    for (ActionRecord& record : records) {
      if (const auto* go = std::get_if<action::GoToPage>(&record)) {
        auto shown = show_section_page(state, go->page);
        ASSERT_TRUE(shown.has_value()) << shown.error();
        finish_jobs(state);
      } else if (std::holds_alternative<action::Library>(record)) {
        auto ran = run_body_action(state, record);
        ASSERT_TRUE(ran.has_value()) << ran.error();
        finish_jobs(state);
      }
    }
  }
}

// Frames at that logical size and scale until nothing moves (at most 60, a display's frame apart while
// something eases).
inline void at_scale(AppState& state, float scale) {
  if (state.frame_scale == scale) return;
  // As the frame does: the page is laid out for the scale it is drawn at.
  record_outcome(state, canvas::set_scale_factor(*state.canvas, scale));
  state.frame_scale = scale;
}
inline void settle(AppState& state, ui::WindowSize size, float scale) {
  finish_jobs(state);
  at_scale(state, scale);
  for (int i = 0; i < 60; ++i) {
    auto built = build_frame_ui(state, scale, size);
    ASSERT_TRUE(built.has_value()) << built.error();
    if (i > 1 && !state.ui.animating) break;
    if (state.ui.animating) std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
}
inline void frame(AppState& state, ui::WindowSize size, float scale = 1) {
  finish_jobs(state);
  at_scale(state, scale);
  auto built = build_frame_ui(state, scale, size);
  ASSERT_TRUE(built.has_value()) << built.error();
}

// Frames until every section of the shown notebook has been synced once (10 s at most), so that the sync
// button shows the state the notebook keeps rather than the first moments of its syncing.
inline void wait_sync_states_known(AppState& state, ui::WindowSize size, float scale) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!sync_states_known(state) && std::chrono::steady_clock::now() < until) {
    frame(state, size, scale);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (sync_states_known(state)) return;
  std::string never;
  for (const SectionSyncEntry& entry : current_sync_entries(state))
    if (!entry.state.synced && !entry.state.error) never += " " + entry.path;
  ADD_FAILURE() << "sections of the shown notebook never synced:" << never;
}

// Whether the sync button of the last frame says what the state says now.
inline bool sync_button_current(AppState& state) {
  const ui::AccessNode* button = ui::ui_node_access(state.ui, sync_button_id());
  return button == nullptr || button->value == sync_button_look(state).title;
}

// The last built frame drawn headless; while the notebook's sync states are still unknown, or changed
// after the frame's sync button was declared, the frames that wait for them and settle come first.
inline draw::testing::Image drawn(AppState& state, ui::WindowSize size, float scale) {
  if (!sync_states_known(state) || !sync_button_current(state)) {
    wait_sync_states_known(state, size, scale);
    settle(state, size, scale);
  }
  auto layers = frame_layers(state, state.frame_scale > 0 ? state.frame_scale : 1.0f);
  EXPECT_TRUE(layers.has_value());
  if (!layers) return {};
  const draw::TargetSize target{static_cast<std::uint32_t>(size.width * scale),
                                static_cast<std::uint32_t>(size.height * scale)};
  draw::testing::DrawnFrame result = draw::testing::draw_frame(*layers, target, frame_clear_colour(state));
  EXPECT_TRUE(result.result.has_value()) << (result.result ? "" : draw::to_string(result.result.error()));
  return std::move(result.image);
}

// The references live in testdata/app.
inline ::testing::AssertionResult matches_app_reference(const std::string& name, const draw::testing::Image& image) {
  // Text edges may round differently from one software rasterizer build to the next.
  constexpr std::size_t kAllowed = 400;
  return draw::testing::matches_reference(name, image, kAllowed, "../app");
}

}  // namespace quillmere::body_testing
