// The application's one record: the window and its GPU surface, the renderer, the toolkit's context,
// the page canvas, the shown section, the mirrored settings and the frame's queues. It is built once,
// when the event loop first lets the program make its window, and only the UI thread touches it; other
// threads reach it by posting user events (user_event.hpp).
//
// Outcomes: a canvas call made for the user does not act at once. `record_outcome` ORs its flags into
// the state and queues its action record; the frame runs the records after presenting, then the save
// step (the page changed) or the caret step (only the caret moved).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/canvas.hpp"
#include "draw/draw.hpp"
#include "notebook/notebook.hpp"
#include "quillmere/app/state/accessibility_state.hpp"
#include "quillmere/app/state/body_state.hpp"
#include "quillmere/app/state/command_item.hpp"
#include "quillmere/app/state/command_id.hpp"
#include "quillmere/app/state/conflicts_state.hpp"
#include "quillmere/app/state/dialogs_state.hpp"
#include "quillmere/app/state/handoff_state.hpp"
#include "quillmere/app/state/navigation_state.hpp"
#include "quillmere/app/state/jobs_state.hpp"
#include "quillmere/app/state/library_state.hpp"
#include "quillmere/app/state/sync_popup_state.hpp"
#include "quillmere/app/state/link_state.hpp"
#include "quillmere/app/state/rename_state.hpp"
#include "quillmere/app/state/password_state.hpp"
#include "quillmere/app/state/search_state.hpp"
#include "quillmere/app/state/server_state.hpp"
#include "quillmere/app/state/sidebar_state.hpp"
#include "quillmere/app/state/page_state.hpp"
#include "quillmere/app/state/page_drag.hpp"
#include "quillmere/app/state/pane_state.hpp"
#include "quillmere/app/state/read_marks.hpp"
#include "quillmere/app/state/saving_state.hpp"
#include "quillmere/app/state/theme_state.hpp"
#include "quillmere/app/state/undo_state.hpp"
#include "quillmere/app/state/user_event.hpp"
#include "quillmere/desktop/kde_config.hpp"
#include "quillmere/start/command_line.hpp"
#include "quillmere/surface/canvas_surface.hpp"
#include "quillmere/window/clipboard.hpp"
#include "quillmere/window/window.hpp"
#include "ui/ui.hpp"

namespace quillmere {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

// The deferred work of a frame. Views, menus, the ribbon, the palette, shortcuts, dialog buttons and
// canvas outcomes never change the state while the interface is declared: they append one of these to
// `outcomes` (the action queue), and the frame runs the whole queue in order after presenting
// (`run_action_queue`). The first variants follow the order of the work they stand for; the last four
// are the window's own requests.
namespace action {
struct ChooseNotebookToOpen {};
// The server form, filled with a location when one is given.
struct ShowServerDialog {
  std::optional<std::string> location;
  bool saved = false;  // a recent server's row: connect and list, open nothing by itself
};
struct CreateNotebook {};
struct NewCloudNotebook {};
// The guide notebook in the Documents folder, written there first when it cannot be read.
struct OpenGuideNotebook {};
struct InstallDesktopEntry {};
// The notebook at that path closed.
struct CloseLibrary {
  std::string notebook;
};
// Sections opened, renamed, reordered or added in a notebook.
struct Library {
  LibraryAction request;
};
// A new page at the end, or a subpage under `parent`.
struct CreatePage {
  bool subpage = false;
  std::optional<onestore::ExGuid> parent;
};
// A change of the open section's pages carried out as the undo of its opposite, so that its inverse
// becomes the undo entry (deleting pages into the recycle bin, for one).
struct RunUndoableChange {
  UndoOp op;
};
// Pages deleted: their copies go to the recycle bin at `recycle_bin` (a section path of the notebook),
// or, with none, for good once the user agrees.
struct DeletePages {
  std::optional<std::string> recycle_bin;
  std::vector<onestore::ExGuid> pages;
};
// The open section's pages put where the placements say (the page list's drags).
struct ReorderPages {
  std::vector<onestore::PageEdit> placements;
};
// A page of the open section moved into the notebook's section at `target` (its path in the notebook).
struct MovePageToSection {
  std::string target;
  onestore::ExGuid page;
};
// A copy of a page of the open section put into the notebook's section at `target` (its path there).
struct CopyPageToSection {
  std::string target;
  onestore::ExGuid page;
};
// The conflict copy `copy` of `page` deleted.
struct DeleteConflictPage {
  onestore::ExGuid page;
  onestore::ExGuid copy;
};
// A page template or colour chosen from the template offer, put on the page.
struct Template {
  TemplateChoice choice;
};
// A page of the shown section shown in place of the current one (a followed link, a palette row).
struct GoToPage {
  onestore::ExGuid page;
};
// The conflict banner's choices: conflict pages shown or collapsed, a copy deleted or copied to another
// section, the next or previous conflicting change selected.
struct Conflict {
  ConflictAction request;
};
// The stored versions of a page shown (on) or hidden.
struct ShowPageVersions {
  onestore::ExGuid page;
  bool on = true;
};
struct Canvas {
  canvas::CanvasRequest request;
};
// A command or a formatting or page choice, run when `command_state` still enables it.
struct Run {
  Run(CommandItem run) : item(std::move(run)) {}  // NOLINT: every item runs
  Run(Command run) : item(command_item::Command{run}) {}  // NOLINT: and so does every command
  // The command, when the item is one.
  const Command* command() const {
    const auto* run = std::get_if<command_item::Command>(&item);
    return run != nullptr ? &run->command : nullptr;
  }
  CommandItem item;
};
// The welcome view's rows.
struct Welcome {
  WelcomeAction request;
};
struct Dialog {
  DialogAction request;
};
// A section's password set, changed or removed, as the password dialog asked.
struct Password {
  std::shared_ptr<const PasswordRequest> request;
};
// A stored version of the open page shown, restored or deleted, or every version of a scope deleted.
struct Versions {
  VersionAction request;
};
}  // namespace action
using ActionRecord =
    std::variant<action::ChooseNotebookToOpen, action::ShowServerDialog, action::CreateNotebook,
                 action::NewCloudNotebook, action::OpenGuideNotebook, action::InstallDesktopEntry,
                 action::CloseLibrary, action::Library,
                 action::CreatePage, action::Template, action::GoToPage, action::Conflict, action::ShowPageVersions,
                 action::Canvas, action::Run, action::Welcome, action::Dialog, action::Password,
                 action::RunUndoableChange, action::DeletePages, action::ReorderPages, action::MovePageToSection,
                 action::DeleteConflictPage, action::CopyPageToSection, action::Versions>;

// The shown section: its file, the notebook it belongs to (empty for a section on its own), its open
// handle, its page list and the page shown.
struct SectionView {
  std::string path;
  std::string notebook;
  std::shared_ptr<notebook::Section> section;
  std::vector<onestore::PageListEntry> pages;
  std::optional<onestore::ExGuid> current_page;
};

// Every frame written as a PNG into `folder`, named by the milliseconds since `started`.
struct FrameDump {
  std::filesystem::path folder;
  Instant started;
};


// The outlines of a temporary page as they were made, to tell at closing whether it was edited.
struct TemporaryOutline {
  onestore::ExGuid id;
  std::optional<float> x, y;
  std::vector<onestore::Paragraph> texts;
  friend bool operator==(const TemporaryOutline&, const TemporaryOutline&) = default;
};
struct TemporaryPage {
  std::string title;
  std::vector<onestore::ExGuid> objects;
  std::vector<TemporaryOutline> outlines;
};

struct AppState {
  // --- Window, GPU and platform ---
  EventLoop* loop = nullptr;  // the loop outlives the state
  std::shared_ptr<Window> window;
  EventProxy proxy;
  ui::UiContext ui{ui::theme_light(), std::chrono::milliseconds(400)};
  CanvasSurface surface;
  draw::Renderer renderer;
  // The canvas's layout context refers to it; shared with the worker jobs' layout handle, whose lock the
  // UI thread holds except while it waits for events.
  std::shared_ptr<canvas::CanvasFonts> fonts;
  // The installed and registered font families the font lists offer after their own, sorted; empty until
  // the listing job's list arrives (jobs/font_families.hpp).
  std::vector<std::string> font_families;
  // The failures already said in the window this run by `tell_failure_once` (title and text): each is
  // said once.
  std::set<std::pair<std::string, std::string>> told_failures;
  std::optional<canvas::PageCanvas> canvas;  // made last, from the opened page and the fonts
  // The clipboard the window pastes from: none in snapshot mode or under a replay script, so that a test
  // never reads or changes the user's clipboard.
  ClipboardReader clipboard = ClipboardReader::unavailable();
  HandoffState handoff;  // the text waiting for a clipboard, copies of attached files
  // The spelling thread's channel the canvas borrows a handle on; none while no service runs.
  std::optional<canvas::SpellingHandle> spelling;
  // What the start leaves to the end of the first frame, so that the frame is not kept waiting for it
  // (main_window.hpp: `finish_start`): the font families' listing, and the spelling service unless the
  // window takes snapshots.
  bool start_pending = true;
  bool spelling_at_start = false;

  // --- Open content ---
  std::optional<SectionView> section_view;
  bool single_page = false;
  std::optional<TemporaryPage> temporary;
  // The listing of the current notebook (absent while none is); follows `section_view` at the start of
  // every frame.
  std::optional<ShownLibrary> library;
  // The current notebook with its engine and folder watcher, behind `library` while the window lays pages
  // out on worker jobs (it has a layout handle); sections of it open on those jobs. It is one of
  // `open_libraries`.
  LibraryHandle open_library;
  // The open notebooks in the sidebar's order, at most one per path; each keeps its engine running while
  // another is shown.
  std::vector<LibraryHandle> open_libraries;
  // The unlocked protected sections of each notebook the window has shown, by its path, kept while
  // another is shown (the idle lock and Lock All reach them there) until it is closed.
  OpenSectionTables open_tables;
  // The saved notebooks still being opened at the start: they stay in the saved list meanwhile.
  std::vector<std::string> restoring;
  std::optional<SectionlessNotebook> sectionless;
  std::optional<LockedSection> locked_section;
  std::shared_ptr<JobQueue> jobs = std::make_shared<JobQueue>();  // background work by section key
  WorkerState workers;  // the job counter and channel of the section-opening jobs
  std::filesystem::path cache_dir;
  PageVariants page_variants;  // the open section's page conflicts and versions

  // --- Settings mirrored here ---
  std::optional<std::filesystem::path> settings_path;  // none in snapshot mode: nothing is written back
  Settings settings;
  std::string user_name;
  ReadState reads;  // read.json of the cache folder; nothing is written while it has no path
  bool dark = false;  // the interface theme in use
  TitlebarColors titlebar;  // the window strip's colours, active and inactive
  bool draws_own_frame = false;  // the window draws its own Adwaita-style frame (GNOME on Wayland)
  // The title-bar buttons of that frame, left to right: the desktop's layout, read once at the start.
  std::vector<std::string> title_buttons{"close"};

  // --- Frame, queue and view state ---
  std::vector<ActionRecord> outcomes;
  bool page_changed = false;
  bool caret_moved = false;
  bool page_flush_due = false;  // the end of the next frame shows the page as stored (saving.hpp)
  std::optional<EditInFlight> edit_in_flight;  // the page's edit handed over, its answer not settled (saving.hpp)
  std::optional<std::string> snapshot_request;
  std::optional<FrameDump> frame_dump;
  bool focused = true;
  bool occluded = false;
  std::optional<Instant> wake_deadline;
  float min_width = 600;
  // The notebook library's window (not a snapshot's, a section's or a temporary page's) opens as it was
  // closed: its size and maximized state are kept at the close.
  bool keeps_placement = false;
  float frame_scale = 0;  // the scale of the previous frame; 0 before the first
  // While the automatic snapshots are taken: their size in pixels and scale, in place of the window's.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> snapshot_size;
  std::optional<float> snapshot_scale;

  // --- The window body ---
  // (Whether the sidebar is shown is the setting `settings.sidebar`.)
  bool page_tabs_left = false;
  bool navigation_bar_right = false;
  bool full_page_view = false;
  bool page_list_shown = true;
  std::optional<TabDragState> tab_drag;
  std::optional<SectionRename> section_rename;
  bool conflicts_expanded = false;
  std::optional<PageStanding> page_standing;
  std::optional<PasswordDialogState> password_dialog;
  std::optional<ServerDialog> server_dialog;  // the "server" popup, while it is open
  DialogStates dialogs;  // notebook properties and customize tags
  std::optional<ThemeDialog> theme_dialog;  // the "themes" popup's working copy while it is open
  SyncPopupState sync;   // the sync status popup, the offline flag and the update status
  float window_inset = 0;  // the radius of the window's rounded corners, points (window_corner_radius)
  bool desktop_entry_installed = true;
  bool hit_test_set = false;     // title areas handed to the window
  std::optional<Instant> title_press;  // the last press on a title area
  PageDrag page_drag;  // the page list's held row
  SidebarState sidebar;  // the notebook list's folded rows and held section row

  // --- Commands ---
  UndoHistory history;
  NavigationHistory navigation;  // the places visited, Back and Forward, the recent places
  SwipeTracker swipe;

  // --- Window input ---
  draw::Point pointer;  // logical units
  bool ime_allowed = false;
  std::optional<ui::Rect> field_ime_area;  // a text field's caret the input method was last told of

  // --- The page area and the recording card ---
  PageAreaState page_area;
  TransportState transport;
  LinkState links;  // the link dialog, the text menu and pages waiting for their section

  AccessibilityState accessibility;

  // --- Search ---
  SearchState search;  // the search field's query, its result rows and the hits on the open page
  PaneState pane;      // the task pane at the window's right edge

  // --- Navigation: the context menu and renaming in place ---
  std::optional<ContextMenuTarget> context_menu;  // the item the "context-menu" popup is open for
  std::optional<PendingPageAction> pending_page_action;  // a page's row waiting for its page to be shown
  std::optional<RenameState> rename;
};

// The page colours of the theme in use: a dark page in a dark theme unless pages are kept light; a page
// of its own colour in that colour, put in contrast with the theme's page.
canvas::PageColors page_colors(const AppState& state);
// The page colours for a dark or a light page.
canvas::PageColors page_colors_for(bool dark_page);

// ORs the outcome's flags into the state and queues its request. A failed outcome is told instead
// ("Change not saved", once for each kind); it carries no flags.
void record_outcome(AppState& state, const canvas::CanvasOutcome& outcome);

// A failure the user caused or met: a line on standard error for developers ("title: text") and a
// warning in the window. Safe from any thread: the warning waits on a thread of its own.
void tell_failure(std::string title, std::string text);
// The same for a failure that may come again at every frame or change (a settings file that cannot be
// written, a section that cannot be read): the window says each title and text once a run; standard
// error has every one.
void tell_failure_once(AppState& state, std::string title, std::string text);
// Whether `tell_failure_once` said this text already, under any title.
[[nodiscard]] bool already_told(const AppState& state, std::string_view text);
void request_redraw(AppState& state);
// Appends the action to the action queue and asks for a frame to run it in.
void queue_action(AppState& state, ActionRecord action);

}  // namespace quillmere
