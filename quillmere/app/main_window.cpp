#include "quillmere/app/main_window.hpp"

#include <cstdio>
#include <fstream>
#include <future>
#include <optional>
#include <iterator>
#include <utility>

#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/accessibility.hpp"
#include "quillmere/app/commands/appearance.hpp"
#include "quillmere/app/commands/closing.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/commands/helpers.hpp"
#include "quillmere/app/services/history/navigation.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/jobs/font_families.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/read_state.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/app/services/page/small_commands.hpp"
#include "quillmere/app/views/shell/tag_icons.hpp"
#include "quillmere/app/views/dialogs/options.hpp"
#include "quillmere/app/services/app_menu_entry.hpp"
#include "quillmere/desktop/app_icon.hpp"
#include "quillmere/desktop/app_menu.hpp"
#include "quillmere/desktop/appearance.hpp"
#include "quillmere/desktop/desktop_services.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

namespace main_window_detail {

constexpr std::chrono::milliseconds kClickInterval{400};

std::string page_failure(const canvas::PageError& error) { return canvas::display_text(error); }

}  // namespace main_window_detail

std::string start_title(const StartState& start) {
  return std::visit(
      [](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, TextLayoutStart>) {
          if (s.reference) return s.reference->title + " \xC2\xB7 Reference and temporary notes";
          return "Untitled \xC2\xB7 Temporary page";
        } else if constexpr (std::is_same_v<S, SinglePageStart>) {
          return s.page.title + " \xC2\xB7 Temporary page";
        } else if constexpr (std::is_same_v<S, SectionPageStart>) {
          return s.title;
        } else {
          return "Quillmere";
        }
      },
      start);
}

void finish_start(AppState& state) {
  if (!std::exchange(state.start_pending, false)) return;
  // 13. The font lists' families, listed once off the UI thread.
  spawn_font_families_job(state.proxy, *state.fonts);
  if (state.spelling_at_start && !start_spelling_service(state, canvas::load_enchant()))
    std::fprintf(stderr, "%s: %s\n", kSpellingUnavailable.data(), kSpellingUnavailableText.data());
}

std::expected<onestore::Page, std::string> temporary_page(std::vector<onestore::PageParagraph> paragraphs, float width,
                                                          float offset) {
  auto guid = onestore::random_guid();
  if (!guid) return std::unexpected(std::string("System random source failed"));
  onestore::Page page;
  onestore::Outline outline;
  outline.id = onestore::ExGuid{*guid, 1};
  outline.layout.x = page.margin_origin.first + offset;
  outline.layout.y = page.margin_origin.second + 43.2f;
  outline.layout.max_width = width;
  outline.paragraphs = std::move(paragraphs);
  page.objects.emplace_back(std::move(outline));
  return page;
}

std::expected<std::unique_ptr<AppState>, std::string> create_main_window(
    StartState start, LaunchBundle launch, std::optional<std::filesystem::path> settings_path, bool snapshot_mode,
    EventLoop& loop, EventProxy proxy, const std::vector<std::string>& open_at_once) {
  using namespace main_window_detail;
  const bool restores = std::holds_alternative<NotebookListStart>(start);
  // What does not need the window starts at once on threads of its own, so that the window system and the
  // GPU's set-up (most of it compiling shaders) hide their time: the canvas fonts, and a section page's
  // opening. Worker jobs lay pages out in the fonts under the layout lock, which their registration holds
  // until they are in: a path opened at once is laid out as soon as both are ready.
  LayoutHandle layout_handle = make_layout_handle(nullptr, &canvas::equation_content());
  std::promise<void> fonts_locked;
  auto fonts = std::async(std::launch::async, [layout_handle, &fonts_locked] {
    auto guard = layout_handle->lock();
    fonts_locked.set_value();
    guard->fonts = std::make_shared<canvas::CanvasFonts>(canvas::register_font_substitutes());
    return guard->fonts;
  });
  fonts_locked.get_future().wait();
  std::optional<std::future<std::expected<OpenedContent, std::string>>> section_page;
  if (const auto* section = std::get_if<SectionPageStart>(&start))
    section_page = std::async(std::launch::async, [file = section->section.string(), title = section->title,
                                                   cache = launch.cache_dir, proxy] {
      return open_section_content(file, title, cache, proxy);
    });

  // 1-2. The window, invisible until the GPU can draw into it.
  WindowAttributes attributes;
  attributes.title = start_title(start);
  attributes.app_id = loop.app_id();
  // The notebook library's window opens as it was closed; a snapshot's has its own size.
  const bool keeps_placement = restores && !snapshot_mode;
  if (keeps_placement) {
    attributes.width = launch.settings.window.width;
    attributes.height = launch.settings.window.height;
    attributes.maximized = launch.settings.window.maximized;
  }
  const draw::IconImage icon = decode_app_icon();
  attributes.icon = scaled_app_icon(icon, kWindowIconSize);
  // Scaling the icon to every size takes a while: it runs beside the GPU's set-up.
  std::optional<std::future<std::vector<draw::IconImage>>> icons;
  if (!snapshot_mode) icons = std::async(std::launch::async, [&icon] { return window_icon_images(icon); });
  auto made = Window::create(loop, attributes);
  if (!made) return std::unexpected(made.error());
  auto app = std::make_unique<AppState>();
  app->loop = &loop;
  app->window = std::make_shared<Window>(std::move(*made));
  app->proxy = proxy;
  AppState& state = *app;
  state.keeps_placement = keeps_placement;
  start_accessibility(state, process_environment());
  state.window->show();

  // The paths opened at once start their location jobs.
  state.cache_dir = launch.cache_dir;
  state.workers.layout = layout_handle;
  state.workers.wake = proxy_wake(proxy);
  for (const std::string& path : open_at_once) open_path_in_background(state, path);

  // 6. The GPU surface and the renderer.
  const Window::PhysicalSize size = state.window->inner_size();
  state.draws_own_frame = launch.draws_own_frame;
  state.title_buttons = window_button_layout();
  auto surface = create_canvas_surface(state.window->native(), size.width, size.height, launch.draws_own_frame);
  if (!surface) return std::unexpected(surface.error());
  state.surface = std::move(*surface);
  // The SVG library for the first frame's icons loads beside the rest of the start; not before the GPU's
  // driver has loaded, which would wait for it.
  draw::preload_svg_library();
  // The shader programs a run before linked are taken from the cache rather than compiled again.
  state.surface.device.keep_programs_in(launch.cache_dir / "programs");
  state.renderer = draw::create_renderer(state.surface.device, state.surface.queue, frame_format(state.surface));
  if (icons) {
    // A Wayland window takes its icon from the compositor's toplevel-icon protocol, or else from a
    // desktop entry naming it; an X11 window carries its own, at every size, for the window manager to
    // pick from.
    const bool wayland = loop.backend() == Backend::Wayland;
    const bool took_icon = state.window->offer_icon_images(icons->get());
    check_app_menu_entry(app_menu_places(), !wayland || took_icon);
  }

  // 7. Canvas fonts with the substitutes, then the user's substitute files.
  // From here to the end of the start the window lays out in the fonts, which the jobs must not meanwhile.
  state.fonts = fonts.get();
  auto layout_guard = state.workers.layout->lock();
  for (const std::filesystem::path& file : launch.substitute_fonts) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("Couldn't read the font file " + file.string());
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected("Couldn't read the font file " + file.string());
    auto family = canvas::register_substitute_font(*state.fonts, std::move(bytes));
    if (!family)
      return std::unexpected(file.string() + ": " + canvas::display_text(family.error()));
    std::fprintf(stderr, "Using %s for %s\n", file.string().c_str(), family->c_str());
  }
  const canvas::LayoutContext layout{*state.fonts, &canvas::equation_content()};

  // 9. The content of the start request.
  state.reads = load_read_state(state.cache_dir);
  std::optional<OpenedContent> content;
  if (auto* text = std::get_if<TextLayoutStart>(&start)) {
    const float offset = text->reference ? text->width + 24 : 0;
    auto page = temporary_page(std::move(text->document.paragraphs), text->width, offset);
    if (!page) return std::unexpected(page.error());
    // The reference page is shown beside the temporary notes, on the one page the user edits and never
    // saves.
    if (text->reference)
      for (onestore::PageObject& object : text->reference->objects) page->objects.push_back(std::move(object));
    content = OpenedContent{std::move(*page), std::nullopt, true, nullptr};
  } else if (auto* single = std::get_if<SinglePageStart>(&start)) {
    content = OpenedContent{std::move(single->page), std::nullopt, true, nullptr};
  } else if (section_page) {
    auto opened = section_page->get();
    if (!opened) return std::unexpected(opened.error());
    content = std::move(*opened);
  } else if (auto* list = std::get_if<NotebookListStart>(&start)) {
    std::vector<std::string> order;
    if (list->current) order.push_back(*list->current);
    for (const std::string& path : list->notebooks)
      if (!list->current || path != *list->current) order.push_back(path);
    for (const std::string& path : order) {
      // Read here, before the window is up: no password is asked for yet.
      OpenLocationRequest request{notebook_change_events(proxy), nullptr, path, launch.cache_dir.string(),
                                  std::nullopt, {}, PasswordPrompt::Never};
      auto opened = location_content(open_location_head(request));
      if (!opened) {
        std::fprintf(stderr, "Cannot open the notebook at %s: %s\n", path.c_str(), opened.error().c_str());
        // A notebook on a server is asked for its sign-in once the window is up; one of this machine's
        // stays in the list, which would otherwise show it without a word.
        if (!is_server_location(path)) tell_failure(std::string(kCouldntOpenTitle), cannot_open_text(path, opened.error()));
        continue;
      }
      content = std::move(*opened);
      break;
    }
  }
  // With no page to show the canvas holds the empty page; with no notebook the window shows its welcome
  // view.
  const bool empty = !content;
  if (empty)
    content = OpenedContent{onestore::Page{}, std::nullopt, !std::holds_alternative<NotebookListStart>(start), nullptr};

  // 10-11. Scale, input method, theme.
  const float scale = state.window->scale_factor();
  std::fprintf(stderr, "Scale factor %g\n", static_cast<double>(scale));
  state.settings = std::move(launch.settings);
  state.settings_path = snapshot_mode ? std::nullopt : std::move(settings_path);
  if (snapshot_mode) state.reads.path.clear();  // as the settings: nothing written back
  set_tag_art_dir(tag_art_folder(state));
  apply_color_scheme(state);
  if (!state.settings.keys.empty()) set_key_map(build_key_map(command_table(), state.settings.keys));
  install_change_notifier(proxy);
  state.ui.window_active = snapshot_mode || state.window->has_focus();
  state.focused = state.ui.window_active;

  // 14. The clipboard: none in snapshot mode or under a replay script.
  // A replay test on a screen of its own may ask for it (QUILLMERE_REPLAY_CLIPBOARD).
  if (!snapshot_mode && (std::getenv("QUILLMERE_REPLAY") == nullptr || std::getenv("QUILLMERE_REPLAY_CLIPBOARD") != nullptr)) {
    auto clipboard = open_clipboard_reader(*state.window);
    if (!clipboard) return std::unexpected(clipboard.error());
    state.clipboard = std::move(*clipboard);
    if (auto taken = connect_clipboard_handoff(state); !taken) std::fprintf(stderr, "%s\n", taken.error().c_str());
  }

  // 18. The author of the edits.
  if (state.settings.user_name && !state.settings.user_name->empty())
    state.user_name = *state.settings.user_name;
  else
    state.user_name = default_author_name();

  // 19. The page canvas.
  state.single_page = content->single_page;
  state.section_view = std::move(content->section);
  LibraryHandle library = std::move(content->library);
  if (library) make_current_library(state, library);
  auto opened = empty ? empty_page_view(layout) : canvas::open_page_view(std::move(content->page), layout);
  if (!opened) return std::unexpected(page_failure(opened.error()));
  state.canvas.emplace(canvas::new_canvas(std::move(opened->editor), layout, std::move(opened->pictures), {0, 0},
                                          {size.width, size.height}, kClickInterval, scale));
  apply_spelling_setting(state);
  // 20. The spelling service, after the first frame (`finish_start`). The automatic snapshots leave it
  // off, so that what they show does not depend on the dictionaries a machine has or on when the
  // spelling thread answers.
  state.spelling_at_start = !snapshot_mode;
  if (state.single_page) state.temporary = temporary_page_record(state.canvas->editor);
  apply_saved_settings(state);
  // A notebook without sections is shown with none open.
  if (library && !state.section_view && !state.single_page)
    if (auto shown = show_without_section(state, library); !shown) return std::unexpected(shown.error());
  // The page shown last opens again when the window opens on its notebook; else the first page shown is
  // the first place visited.
  const std::vector<Place>& recent = state.navigation.recent;
  if (restores && !snapshot_mode && state.section_view && !state.section_view->notebook.empty() && !recent.empty() &&
      recent.front().notebook == state.section_view->notebook) {
    const Place last = recent.front();
    go_to_notebook_place(state, last.notebook, last.section, last.page);
  } else {
    record_first_place(state);
  }
  // The other saved notebooks join the list as they are read.
  if (restores) restore_open_libraries(state, snapshot_mode);

  // 21. Every frame dumped when asked for.
  if (const char* folder = std::getenv("QUILLMERE_FRAMES"); folder != nullptr && *folder != 0)
    state.frame_dump = FrameDump{folder, Clock::now()};

  update_window_title(state);
  request_redraw(state);
  return app;
}

}  // namespace quillmere
