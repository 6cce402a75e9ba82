// The page canvas: the one object through which the application shows and edits the open page, built
// once with the main window and given every later page with replace_page. Every call comes from the
// UI thread. A page point p is shown at window pixel p × zoom + scroll; zoom is pixels per point, 100 %
// being scale × 96 / 72, and stays between 25 % and 400 %.
//
// Nearly every call answers a CanvasOutcome: nothing to do, a failure, or a request the application
// carries out after the frame, plus the flags of the follow-up steps it owes (commit the page changes,
// move the input method's cursor area, draw again). A failed outcome carries no flags; the class keeps
// that true.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/records.hpp"
#include "canvas/gpu/page/picture/page_pictures.hpp"
#include "canvas/interaction/gestures.hpp"
#include "canvas/search/spelling_service.hpp"
#include "draw/edit/clicks.hpp"
#include "draw/model/colour.hpp"
#include "draw/model/geometry.hpp"

namespace canvas {

// --- Outcomes ---

// A failure the canvas itself states, in a fixed text.
struct CanvasMessage {
  const char* text = "";
  friend bool operator==(const CanvasMessage& a, const CanvasMessage& b) {
    return std::string_view(a.text) == b.text;
  }
};

// A canvas call's failure: the editor's, the page's, a text edit error or the canvas's own message.
using CanvasFailure = std::variant<EditorError, PageError, EditError, CanvasMessage>;

namespace canvas_request {
// Play the recording from a position in milliseconds.
struct PlayRecording {
  onestore::Attachment object;
  std::uint32_t start_ms = 0;
};
// Open the date or the time dialog of the page title.
struct ChangePageDateTime {
  onestore::DateField which = onestore::DateField::Date;
};
struct CopyText {
  std::string text;
};
// Read the clipboard and hand its pieces back to the canvas.
struct Paste {};
struct FollowLink {
  std::string address;
};
// Open an attached file or play a recording object.
struct OpenObject {
  onestore::Attachment object;
};
}  // namespace canvas_request
using CanvasRequest =
    std::variant<canvas_request::PlayRecording, canvas_request::ChangePageDateTime, canvas_request::CopyText,
                 canvas_request::Paste, canvas_request::FollowLink, canvas_request::OpenObject>;

namespace canvas_result {
struct Unchanged {};
struct Failed {
  std::shared_ptr<const CanvasFailure> error;
};
struct Request {
  CanvasRequest request;
};
}  // namespace canvas_result
using CanvasResult = std::variant<canvas_result::Unchanged, canvas_result::Failed, canvas_result::Request>;

struct CanvasFlags {
  bool changed = false;     // the page, its selection or its focus may have changed
  bool view_moved = false;  // the caret's place on screen may have moved
  bool redraw = false;      // the canvas looks different
  friend bool operator==(const CanvasFlags&, const CanvasFlags&) = default;
  // The application ORs the flags of one frame's outcomes and acts on them once.
  friend CanvasFlags operator|(CanvasFlags a, CanvasFlags b) {
    return {a.changed || b.changed, a.view_moved || b.view_moved, a.redraw || b.redraw};
  }
};
inline constexpr CanvasFlags kNoFlags{};
inline constexpr CanvasFlags kRedraw{false, false, true};
inline constexpr CanvasFlags kViewMoved{false, true, true};  // after a scroll or zoom
inline constexpr CanvasFlags kEdited{true, false, true};     // after clamp_scroll

class CanvasOutcome {
 public:
  static CanvasOutcome unchanged(CanvasFlags flags = kNoFlags) { return {canvas_result::Unchanged{}, flags}; }
  static CanvasOutcome failed(CanvasFailure error) {
    return {canvas_result::Failed{std::make_shared<const CanvasFailure>(std::move(error))}, kNoFlags};
  }
  static CanvasOutcome request(CanvasRequest request, CanvasFlags flags = kNoFlags) {
    return {canvas_result::Request{std::move(request)}, flags};
  }

  const CanvasResult& result() const { return result_; }
  CanvasFlags flags() const { return flags_; }
  bool changed() const { return flags_.changed; }
  bool view_moved() const { return flags_.view_moved; }
  bool redraw() const { return flags_.redraw; }
  bool is_failed() const { return std::holds_alternative<canvas_result::Failed>(result_); }
  // The failure of a failed outcome, else none.
  const CanvasFailure* failure() const;

 private:
  CanvasOutcome(CanvasResult result, CanvasFlags flags) : result_(std::move(result)), flags_(flags) {}
  CanvasResult result_;
  CanvasFlags flags_;
};

// --- The canvas's records ---

// One found range of the current search.
struct SearchHit {
  ExGuid outline;
  OutlineSelection range;
  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// The picture set of the shown page and the offset at which its objects stand on the page (points).
struct CanvasPictures {
  PagePictures set;
  draw::Point origin;
};

// What the keyboard acts on besides text.
namespace object_focus {
struct Text {
  friend bool operator==(const Text&, const Text&) = default;
};
// The index-th placeholder of the page's object list.
struct Placeholder {
  std::uint64_t index = 0;
  friend bool operator==(const Placeholder&, const Placeholder&) = default;
};
struct Picture {
  ExGuid identity;
  friend bool operator==(const Picture&, const Picture&) = default;
};
// An attached file or a recording shown as an object.
struct File {
  ExGuid identity;
  friend bool operator==(const File&, const File&) = default;
};
}  // namespace object_focus
using ObjectFocus = std::variant<object_focus::Text, object_focus::Placeholder, object_focus::Picture,
                                 object_focus::File>;

// The multi-click record: the last press (none before the first), where it was (window pixels) and its
// click count (0 single, 1 double, 2 triple).
using LastClick = draw::ClickRecord;

// The text range shown while a recording plays.
struct PlaybackHighlight {
  ExGuid outline;
  OutlineSelection range;
  friend bool operator==(const PlaybackHighlight&, const PlaybackHighlight&) = default;
};

// Decoded pictures shared with the page drawing and the picture jobs.
using SharedPictureCache = std::shared_ptr<std::vector<DecodedPicture>>;

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool command = false;  // the shortcut modifier: Control here, set together with `control`
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct ViewportSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ViewportSize&, const ViewportSize&) = default;
};

// The remembered place of a page that replace_page restores.
struct ViewPlace {
  draw::Point scroll;
  std::optional<OutlineSelection> selection;
  ExGuid outline;
};

struct PageCanvas {
  PageEditor editor;
  LayoutContext layout;
  std::optional<SpellingHandle> spelling;
  std::vector<SearchHit> search_hits;
  std::vector<ExGuid> selected_drawings;
  std::optional<ToolStroke> stroke;
  std::optional<float> pressure;
  CanvasTool tool;
  std::optional<CanvasPictures> pictures;
  ObjectFocus focus;
  std::chrono::steady_clock::time_point caret_reset_at;
  LastClick last_click;
  std::chrono::nanoseconds click_interval;
  std::optional<PlaybackHighlight> playback_highlight;
  PointerMode pointer_mode;
  SharedPictureCache picture_cache;
  draw::Point pointer;  // window pixels
  std::optional<draw::Rectangle> zoom_region;  // points
  Modifiers modifiers;
  ViewportSize viewport;
  draw::Point scroll;  // pixels
  float zoom = 0;      // pixels per point
  float scale = 1;
  float caret_phase = 1;  // 1 fully shown, 0 hidden
  bool hovering = false;
  bool space_armed = false;
  bool window_focused = true;
  bool snap_to_grid = true;
};

// --- Construction and pages ---

// The application passes a click interval of 400 ms. The view opens at 100 % on the top of the page,
// at its right edge for a right-to-left page.
PageCanvas new_canvas(PageEditor editor, LayoutContext layout, PagePictures pictures, draw::Point origin,
                      ViewportSize viewport, std::chrono::nanoseconds click_interval, float scale);

// Puts a newly opened page into the canvas and gives back the editor it replaces. The default font
// travels with the canvas; the view state of the old page goes; zoom, scale, viewport, tool, snapping,
// window focus and modifiers stay. A place with a selection restores its scroll offsets and selection
// (an outline or selection that no longer fits is passed over).
PageEditor replace_page(PageCanvas& canvas, PageEditor editor, PagePictures pictures, draw::Point origin,
                        std::optional<ViewPlace> place);

// The editor takes over an earlier state of the same page from the application's history, once that
// state is brought to the stored page the canvas's editor is based on (without such a page the canvas
// keeps its editor); the picture set is brought up to date for it, and a focused object the state no
// longer holds gives the focus back to the text.
[[nodiscard]] std::expected<void, CanvasFailure> restore_editor(PageCanvas& canvas, PageEditor editor);

// --- Focus ---

// A change of focus finishes an open pre-edit and abandons the gesture in progress; it does not scroll.
void set_focus(PageCanvas& canvas, ObjectFocus focus);
// False when the focused picture, file or placeholder is no longer on the page.
bool focus_target_exists(const PageCanvas& canvas);
// Gives the focus back to the text when the focused object is gone.
void drop_stale_focus(PageCanvas& canvas);

struct PageBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // points
  friend bool operator==(const PageBox&, const PageBox&) = default;
};
// The focused object's rectangle on the page, at the picture set's drawing origin; none for the text and
// for an object that is no longer on the page.
std::optional<PageBox> focused_object_box(const PageCanvas& canvas);

// The list of canvas objects the picture set draws: its own, else the editor's.
const std::vector<CanvasObject>& canvas_objects(const PageCanvas& canvas);

// --- View state ---

CanvasOutcome set_window_focused(PageCanvas& canvas, bool focused);
CanvasOutcome set_modifiers(PageCanvas& canvas, Modifiers modifiers);
// The same page area stays in view at the same apparent size.
CanvasOutcome set_scale_factor(PageCanvas& canvas, float scale);

// The caret's rectangle in window pixels, at least one pixel wide and high.
[[nodiscard]] std::expected<draw::Rectangle, EditError> caret_rect(const PageCanvas& canvas);

// Zooms by the factor within 25 % to 400 %, keeping the page point under the anchor (window pixels)
// there, after adding the visible area to the zoom region. The callers clamp.
void zoom_about(PageCanvas& canvas, draw::Point anchor, float factor);

CanvasOutcome set_playback_highlight(PageCanvas& canvas, std::optional<PlaybackHighlight> range);
// What See Playback marks at the position (milliseconds) of the recording: the whole paragraph written
// last before it during the recording (paragraph_at_playback); none when no paragraph was written yet.
std::optional<PlaybackHighlight> playback_paragraph_range(const PageCanvas& canvas, const onestore::Guid& recording,
                                                          std::uint32_t position);

// The page operations recorded since the last take, or the failure that stopped the recording; the
// editor records afresh from here. The application takes them after every changed outcome and queues
// them for the page's section: this is the one road by which the canvas's changes reach the store.
[[nodiscard]] PendingPageChanges take_page_changes(PageCanvas& canvas);

// The per-frame picture request for the visible area; nothing without a picture set.
void request_visible_pictures(PageCanvas& canvas, draw::LinearRgba background, draw::LinearRgba text,
                              const WakeHandle& wake);
// The same for a page being prepared for showing (a prefetch or the frame's update): the area the
// viewport would show of it with both scroll offsets at 48 × scale pixels, `origin` being the set's
// drawing origin, at the canvas's zoom. The page is `editor` with its set `pictures`, neither of them
// the canvas's own. True when every visible picture is ready.
[[nodiscard]] bool request_pictures_in_view(const PageCanvas& canvas, PagePictures& pictures, const PageEditor& editor,
                                            draw::Point origin, draw::LinearRgba background, draw::LinearRgba text,
                                            const WakeHandle& wake);

// --- What the view reads of the gesture ---

// The page point under the pointer.
draw::Point pointer_page_point(const PageCanvas& canvas);
draw::Point snap_point(const PageCanvas& canvas, draw::Point point);

struct OutlineDragPlace {
  ExGuid outline;
  draw::Point position;  // points
};
// The dragged outline's place: its stored place while the drag is pending, else under the pointer
// less the grab offset, snapped.
std::optional<OutlineDragPlace> drag_preview(const PageCanvas& canvas);

}  // namespace canvas
