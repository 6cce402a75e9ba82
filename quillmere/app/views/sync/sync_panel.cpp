// The sync status panel, declared top to bottom: the status column (headline, the "Work offline"
// switch, advice, the subtitle and the progress bar), the notebook's name and place, the sign-in notice,
// the sections that need attention, the pages in conflict, the summary lines, the update of the program
// and the buttons.
#include "quillmere/app/views/sync/sync_panel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/shell/sync_icons.hpp"

namespace quillmere {

namespace sync_panel_detail {

constexpr float kPanelWidth = 340;

std::string_view class_icon(SyncClass cls) {
  switch (cls) {
    case SyncClass::UpToDate:
      return sync_icons::kUpToDate;
    case SyncClass::Syncing:
    case SyncClass::WaitingForDevice:
      return sync_icons::kSyncing;
    case SyncClass::WaitingForConnection:
      return sync_icons::kOffline;
    default:
      return sync_icons::kFailing;
  }
}

ui::NodeStyle row_style(float height = 0) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = height > 0 ? ui::SizeSpec::fixed(height) : ui::SizeSpec::fit_children();
  row.gap = 6;
  return row;
}

ui::NodeStyle column_style(float gap = 4) {
  ui::NodeStyle column = row_style();
  column.direction = ui::kDirectionColumn;
  column.gap = gap;
  return column;
}

// A one-line text that takes its width.
void text_leaf(ui::UiContext& ctx, const ui::IdKey& key, std::string_view text, ui::Rgba colour, float height,
               std::optional<std::string_view> icon = std::nullopt, std::optional<float> size = std::nullopt) {
  ui::NodeStyle s;
  s.text = text;
  s.text_color = colour;
  s.icon = icon;
  s.font_size = size;
  s.width = ui::SizeSpec::fill(1);
  s.height = ui::SizeSpec::fixed(height);
  s.wrap = ui::WrapMode::Ellipsize;
  (void)ui::ui_leaf(ctx, key, s);
}

void grow_space(ui::UiContext& ctx) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill(1, 0);
  s.height = ui::SizeSpec::fixed(1);
  (void)ui::ui_leaf(ctx, ui::IdKey::of("space"), s);
}

// The switch row: a label and a 30 × 18 track whose knob slides with the animated value.
bool offline_switch(ui::UiContext& ctx, bool offline) {
  const ui::UiTheme& theme = ctx.theme;
  const ui::Id id = ui::ui_id(ctx, "offline");
  const ui::UiResponse response = ui::ui_response(ctx, id);
  ui::NodeStyle row = row_style(22);
  row.flags = ui::node_flag::clickable;
  row.role = ui::access_role::CheckBox;
  (void)ui::ui_add_node(ctx, id, row);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) {
    access->label = "Work offline";
    access->toggled = offline;
  }
  ui::NodeStyle label;
  label.text = "Work offline";
  label.text_color = theme.muted_text;
  label.width = ui::SizeSpec::content();
  label.height = ui::SizeSpec::fixed(22);
  (void)ui::ui_leaf(ctx, ui::IdKey::of("label"), label);
  const float on = ui::ui_animate_to(ctx, ui::ui_id(ctx, "on"), offline ? 1.0f : 0.0f);
  ui::NodeStyle track;
  track.width = ui::SizeSpec::fixed(30);
  track.height = ui::SizeSpec::fixed(18);
  track.inset = {0, 2, 0, 2};
  track.radius = 9;
  track.background = ui::color_mix(theme.border, theme.focus, on);
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "track"), track);
  const float x = 2 + 12 * on;
  ui::ui_add_shape(ctx, ui::Rect{x, 2, x + 14, 16}, ui::Rgba{1, 1, 1, 1}, 7);
  ui::ui_pop(ctx);
  ui::ui_pop(ctx);
  return response.clicked;
}

// The bar of a running sync: its fill eases toward the share of sections up to date; while it is short
// of full a translucent band runs over the fill every 1.4 s.
void progress_bar(ui::UiContext& ctx, float ratio, float running_seconds) {
  const ui::UiTheme& theme = ctx.theme;
  const ui::Id bar = ui::ui_id(ctx, "bar");
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill(1);
  s.height = ui::SizeSpec::fixed(6);
  s.radius = 3;
  s.background = theme.border;
  s.role = ui::access_role::ProgressIndicator;
  (void)ui::ui_add_node(ctx, bar, s);
  const float shown = ui::ui_animate_to(ctx, ui::ui_id(ctx, "fraction"), ratio);
  const float width = ui::ui_last_rect(ctx, bar).transform([](ui::Rect r) { return r.x1 - r.x0; }).value_or(0);
  const float fill = shown * width;
  if (fill > 0) ui::ui_add_shape(ctx, ui::Rect{0, 0, fill, 6}, theme.focus, 3);
  if (shown < 1 && fill > 0) {
    constexpr float kPeriod = 1.4f;
    const float band = std::min(fill, 36.0f);
    const float phase = std::fmod(running_seconds, kPeriod);
    const float left = phase / kPeriod * (fill + band) - band;
    const float x0 = std::max(left, 0.0f);
    const float x1 = std::min(left + band, fill);
    if (x1 > x0) ui::ui_add_shape(ctx, ui::Rect{x0, 0, x1, 6}, ui::Rgba{1, 1, 1, 0.28f}, 0);
    ui::ui_repaint_after(ctx, std::chrono::milliseconds(16));
  }
  if (ui::AccessNode* access = ui::ui_node_access(ctx, bar)) {
    access->label = "Sync progress";
    access->value = std::to_string(static_cast<int>(shown * 100));
  }
  ui::ui_pop(ctx);
}

void update_section(ui::UiContext& ctx, const SyncPanelInput& input, SyncPanelResult& result) {
  const std::optional<ShownRelease> release = shown_release(input.update);
  const std::optional<std::string> text = update_text(input.update);
  if (!release || !text) return;
  const ui::UiTheme& theme = ctx.theme;
  const float em = theme.text_size;
  panel_rule(ctx, "update-rule", theme.border);
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "update"), column_style(6));
  panel_text_line(ctx, "note", "Quillmere " + *text, theme.text);
  const std::optional<std::string> summary = release->downloading ? std::nullopt : summarize_release_notes(release->changes);
  if (summary) {
    const ui::Id row_id = ui::ui_id(ctx, "summary");
    ui::NodeStyle row = row_style(1.6f * em);
    row.flags = ui::node_flag::clickable;
    row.role = ui::access_role::Button;
    (void)ui::ui_add_node(ctx, row_id, row);
    if (ui::AccessNode* access = ui::ui_node_access(ctx, row_id)) {
      access->label = *summary;
      access->expanded = input.notes_expanded;
    }
    text_leaf(ctx, ui::IdKey::of("label"), *summary, theme.text, 1.6f * em);
    ui::NodeStyle chevron;
    chevron.icon = input.notes_expanded ? kChevronIcon : sync_icons::kChevronRight;
    chevron.width = ui::SizeSpec::fixed(16);
    chevron.height = ui::SizeSpec::fixed(16);
    chevron.inset = {0, 2, 0, 2};
    (void)ui::ui_leaf(ctx, ui::IdKey::of("chevron"), chevron);
    ui::ui_pop(ctx);
    if (ui::ui_response(ctx, row_id).clicked) result.release_notes = true;
    const ui::Id changes = ui::ui_id(ctx, "changes");
    const ui::Id rows = ui::ui_id_with(changes, "rows");
    const float full = ui::ui_last_rect(ctx, rows).transform([](ui::Rect r) { return r.y1 - r.y0; }).value_or(0);
    const float height = ui::ui_animate_to(ctx, changes, input.notes_expanded ? std::min(full, 9 * 1.6f * em) : 0.0f);
    if (input.notes_expanded || height > 0) {
      ui::NodeStyle clip = column_style(0);
      clip.height = ui::SizeSpec::fixed(input.notes_expanded && full == 0 ? 1 : height);
      clip.flags = ui::node_flag::clip_children;
      (void)ui::ui_add_node(ctx, changes, clip);
      (void)ui::ui_add_node(ctx, rows, column_style(2));
      std::optional<ChangeKind> kind;
      for (std::size_t i = 0; i < release->changes.size(); ++i) {
        const Change& change = release->changes[i];
        if (kind != change.kind) {
          kind = change.kind;
          text_leaf(ctx, ui::IdKey::indexed("heading", i), change_heading(change.kind), theme.muted_text, 1.6f * em);
        }
        (void)ui::ui_add_node(ctx, ui::ui_id_indexed(ui::ui_current_parent(ctx), "change", i), row_style());
        ui::NodeStyle bullet;
        bullet.text = "\u2022";
        bullet.width = ui::SizeSpec::fixed(10);
        bullet.height = ui::SizeSpec::content();
        (void)ui::ui_leaf(ctx, ui::IdKey::of("bullet"), bullet);
        panel_text_line(ctx, "title", change.title, theme.text);
        ui::ui_pop(ctx);
      }
      ui::ui_pop(ctx);
      ui::ui_pop(ctx);
    }
  }
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "actions"), row_style());
  grow_space(ctx);
  if (text_button(ctx, ui::ui_id(ctx, "build-folder"), "Build Folder").clicked) result.build_folder = true;
  if (release->staged && text_button(ctx, ui::ui_id(ctx, "restart"), "Restart to Update").clicked) result.restart = true;
  ui::ui_pop(ctx);
  ui::ui_pop(ctx);
}

}  // namespace sync_panel_detail

using namespace sync_panel_detail;

std::size_t up_to_date_count(std::span<const SectionSyncEntry> entries) {
  return static_cast<std::size_t>(std::ranges::count_if(
      entries, [](const SectionSyncEntry& e) { return sync_class(e.state) == SyncClass::UpToDate; }));
}

void update_sync_timers(SyncTimers& timers, SyncClass cls, bool offline, ui::Instant now) {
  const bool running = cls == SyncClass::Syncing && !offline;
  if (!running) timers.running.reset();
  else if (!timers.running) timers.running = now;
  if (cls == SyncClass::Syncing) timers.ended.reset();
  else if (!timers.ended) timers.ended = now;
}

SyncTiming sync_timing(const SyncTimers& timers, SyncClass cls, bool offline, bool synced_before, ui::Instant now) {
  SyncTiming timing;
  const auto since = [now](const std::optional<ui::Instant>& start) {
    return start ? std::max(now - *start, ui::Duration::zero()) : ui::Duration::zero();
  };
  const ui::Duration running = since(timers.running);
  const ui::Duration ended = since(timers.ended);
  const auto wake_in = [&timing](ui::Duration left) {
    if (!timing.repaint || left < *timing.repaint) timing.repaint = left;
  };
  const bool syncing = cls == SyncClass::Syncing && !offline;
  timing.running_seconds = std::chrono::duration<float>(running).count();
  if (syncing && synced_before && running < kSyncLookDelay) {
    timing.show_syncing = false;
    wake_in(kSyncLookDelay - running);
  }
  if (offline) return timing;
  if (syncing) {
    timing.busy = timers.running && running >= kSyncLookDelay;
    if (!timing.busy) wake_in(kSyncLookDelay - running);
  } else if (cls == SyncClass::UpToDate && timers.bar_shown && timers.ended && ended < kSyncSettleTime) {
    timing.busy = true;
    wake_in(kSyncSettleTime - ended);
  }
  return timing;
}

bool sync_panel_busy(const SyncPanelInput& input) {
  if (input.timing) return input.timing->busy;
  return !input.offline && sync_class(aggregate_sync_states(input.entries)) == SyncClass::Syncing;
}

SyncLook sync_panel_headline(const SyncPanelInput& input) {
  const SyncState total = aggregate_sync_states(input.entries);
  SyncLook look = sync_look(total, input.offline, input.sign_in_failure.has_value(),
                            !input.timing || input.timing->show_syncing);
  // A conflict names itself once the notebook says it is up to date, also in a sync's first moments.
  if (!input.offline && look.title == "Up to date" && !sync_panel_busy(input) && !input.conflicts.empty()) {
    look.title = input.conflicts.size() == 1 ? "Conflict on \u201C" + input.conflicts[0].title + "\u201D"
                                             : "Conflicts on " + std::to_string(input.conflicts.size()) + " pages";
    look.icon = sync_icons::kWarning;
  }
  return look;
}

std::optional<std::string> sync_panel_advice(const SyncPanelInput& input) {
  const SyncState total = aggregate_sync_states(input.entries);
  std::optional<std::string> advice;
  if (!input.offline)
    advice = sync_advice(sync_class(total),
                         input.place.empty() ? std::string_view("the notebook") : std::string_view(input.place[0]),
                         total.pending);
  if (!advice && !input.conflicts.empty() && !sync_panel_busy(input))
    advice = "Both versions are kept. Open the page to compare them.";
  return advice;
}

std::string sync_panel_subtitle(const SyncPanelInput& input) {
  const SyncState total = aggregate_sync_states(input.entries);
  std::string subtitle;
  if (sync_panel_busy(input)) {
    if (input.entries.size() > 1)
      subtitle = std::to_string(up_to_date_count(input.entries)) + " of " + std::to_string(input.entries.size()) +
                 " sections synced";
    if (total.pending != 0) subtitle += (subtitle.empty() ? "" : " \u00B7 ") + change_count_text(total.pending) + " to send";
  } else if (input.offline && total.pending != 0) {
    subtitle = change_count_text(total.pending) + " waiting";
  } else if (total.synced) {
    subtitle = std::string(input.offline || sync_panel_advice(input) ? "Last synced" : "Synced") + " " +
               relative_sync_time(*total.synced, input.now);
  }
  return subtitle.empty() ? std::string("Checking for changes\u2026") : subtitle;
}

std::vector<ConflictPage> sync_page_titles(std::span<const SyncPageMark> status,
                                           std::span<const onestore::PageListEntry> pages, bool listing) {
  std::vector<ConflictPage> named;
  if (!listing) return named;
  for (const SyncPageMark& mark : status) {
    if (!mark.marked) continue;
    const auto entry = std::ranges::find(pages, mark.page, &onestore::PageListEntry::page);
    if (entry == pages.end()) continue;
    named.push_back({{mark.page.guid.half(0), mark.page.guid.half(1)}, mark.page.n, entry->title});
  }
  return named;
}

SyncLook sync_look(const SyncState& total, bool offline, bool sign_in_failed, bool show_syncing) {
  if (offline) return {"Offline", sync_icons::kOffline};
  SyncClass cls = sync_class(total);
  if (cls == SyncClass::Syncing && !show_syncing) cls = SyncClass::UpToDate;
  std::string_view icon = class_icon(cls);
  if (icon == sync_icons::kUpToDate && sign_in_failed) icon = sync_icons::kWarning;
  return {std::string(sync_headline(cls)), icon};
}

void panel_text_line(ui::UiContext& ctx, std::string_view key, std::string_view text, ui::Rgba colour) {
  // The dialogs' hint is the same wrapping line; its height follows the text.
  dialog_hint(ctx, key, text, colour, ctx.theme.text_size);
}

bool panel_button(ui::UiContext& ctx, std::string_view key, std::string_view label, bool enabled) {
  const ui::Id id = ui::ui_id(ctx, key);
  if (enabled) return text_button(ctx, id, label).clicked;
  const float em = ctx.theme.text_size;
  ui::NodeStyle s;
  s.text = label;
  s.text_color = ctx.theme.muted_text;
  s.background = ctx.theme.border;
  s.width = ui::SizeSpec::content();
  s.height = ui::SizeSpec::fixed(2 * em);
  s.padding = {0.75f * em, 0};
  s.radius = 4;
  s.text_align = ui::kAlignCentre;
  s.role = ui::access_role::Button;
  (void)ui::ui_add_node(ctx, id, s);
  ui::ui_pop(ctx);
  if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->disabled = true;
  return false;
}

void panel_rule(ui::UiContext& ctx, std::string_view key, ui::Rgba colour) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill(1);
  s.height = ui::SizeSpec::fixed(1);
  s.background = colour;
  (void)ui::ui_leaf(ctx, ui::IdKey::of(key), s);
}

ui::Id sync_status_popup_id() { return ui::ui_id_with(ui::kRootId, "sync-status"); }

void sync_status_popup(ui::UiContext& ctx, const ui::Placement& placement) {
  const ui::Id popup = sync_status_popup_id();
  ui::ui_place_popup(ctx, popup, ui::access_role::Dialog, placement, kPanelWidth);
  ui::UiNode& panel = ctx.nodes[ctx.parent_stack.back()];
  panel.padding = {14, 12};
  panel.gap = 8;
  if (ui::AccessNode* access = ui::ui_node_access(ctx, popup)) access->label = "Notebook Sync Status";
}

SyncPanelResult sync_status_panel(ui::UiContext& ctx, const SyncPanelInput& input) {
  const ui::UiTheme& theme = ctx.theme;
  const float em = theme.text_size;
  SyncPanelResult result;

  // 1. The notebook's state.
  const SyncState total = aggregate_sync_states(input.entries);
  const SyncClass cls = sync_class(total);
  const std::size_t up = up_to_date_count(input.entries);
  const bool busy = sync_panel_busy(input);

  // 2-3. The status column and its headline.
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "status"), column_style(6));
  const SyncLook look = sync_panel_headline(input);
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "header"), row_style(2 * em));
  text_leaf(ctx, ui::IdKey::of("headline"), look.title, theme.text, 2 * em, look.icon, 1.2f * em);
  ui::ui_pop(ctx);

  // 4. The switch.
  if (offline_switch(ctx, input.offline)) result.offline = true;

  // 5. Advice.
  const std::optional<std::string> advice = sync_panel_advice(input);
  if (advice) panel_text_line(ctx, "advice", *advice, theme.text);

  // 6. The subtitle; a shown age is kept current.
  if (!busy && !(input.offline && total.pending != 0) && total.synced) ui::ui_repaint_after(ctx, std::chrono::seconds(30));
  text_leaf(ctx, ui::IdKey::of("subtitle"), sync_panel_subtitle(input), theme.muted_text, 1.5f * em);

  // 7. Progress, or a rule.
  ui::NodeStyle progress = row_style(6);
  progress.gap = 0;
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "progress"), progress);
  if (busy) {
    const float ratio = cls == SyncClass::UpToDate || input.entries.empty()
                            ? 1.0f
                            : static_cast<float>(up) / static_cast<float>(input.entries.size());
    progress_bar(ctx, ratio, input.timing ? input.timing->running_seconds : 0.0f);
  } else {
    ui::NodeStyle rule;
    rule.width = ui::SizeSpec::fill(1);
    rule.height = ui::SizeSpec::fixed(1);
    rule.offset = {0, 2.5f};
    rule.background = theme.border;
    (void)ui::ui_leaf(ctx, ui::IdKey::of("rule"), rule);
  }
  ui::ui_pop(ctx);
  ui::ui_pop(ctx);  // status

  // 8. The notebook.
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "identity"), column_style(2));
  text_leaf(ctx, ui::IdKey::of("name"), input.name, theme.text, 1.6f * em, sync_icons::kNotebook);
  if (!input.place.empty()) {
    std::string joined;
    for (const std::string& part : input.place) joined += (joined.empty() ? "" : " \u203A ") + part;
    ui::NodeStyle place;
    place.text = joined;
    place.text_color = theme.muted_text;
    place.width = ui::SizeSpec::fill(1);
    place.height = ui::SizeSpec::fixed(1.4f * em);
    place.padding = {0, 0};
    place.inset = {22, 0, 0, 0};
    place.wrap = ui::WrapMode::Ellipsize;
    (void)ui::ui_leaf(ctx, ui::IdKey::of("place"), place);
    ui::ui_tooltip(ctx, input.path, "", std::nullopt);
  }
  ui::ui_pop(ctx);

  // 9. Sign-in.
  if (input.unreached) {
    (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "notice"), column_style(4));
    panel_text_line(ctx, "text", *input.unreached, theme.muted_text);
    if (text_button(ctx, ui::ui_id(ctx, "sign-in"), "Sign In\u2026").clicked) result.sign_in = true;
    ui::ui_pop(ctx);
  } else if (input.sign_in_failure) {
    (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "notice"), column_style(4));
    panel_text_line(ctx, "text", "Using the system\u2019s connection. Quillmere couldn\u2019t sign in: " + *input.sign_in_failure,
                    theme.muted_text);
    if (text_button(ctx, ui::ui_id(ctx, "sign-in"), "Sign In\u2026").clicked) result.sign_in = true;
    ui::ui_pop(ctx);
  }

  // 10. The sections that need attention.
  panel_rule(ctx, "sections-rule", theme.border);
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "sections"), column_style(2));
  std::size_t listed = 0;
  for (std::size_t i = 0; i < input.entries.size(); ++i) {
    const SectionSyncEntry& entry = input.entries[i];
    if (!needs_attention(entry.state, cls)) continue;
    ++listed;
    const SyncClass entry_class = sync_class(entry.state);
    (void)ui::ui_add_node(ctx, ui::ui_id_indexed(ui::ui_current_parent(ctx), "row", i), row_style(1.6f * em));
    const auto listed_name = input.section_names.find(entry.path);
    text_leaf(ctx, ui::IdKey::of("name"),
              section_row_name(entry.path, listed_name == input.section_names.end()
                                               ? std::nullopt
                                               : std::optional<std::string>(listed_name->second)),
              theme.text, 1.6f * em);
    ui::NodeStyle status;
    const std::string text = section_row_text(entry_class, entry.state.pending, input.offline);
    status.text = text;
    status.text_color = entry_class == SyncClass::Syncing ? theme.muted_text : theme.text;
    status.width = ui::SizeSpec::content();
    status.height = ui::SizeSpec::fixed(1.6f * em);
    (void)ui::ui_leaf(ctx, ui::IdKey::of("status"), status);
    ui::ui_pop(ctx);
    if ((entry_class == SyncClass::CannotRead || entry_class == SyncClass::UnableToSync) && entry.state.error)
      panel_text_line(ctx, "section-" + std::to_string(i) + "-error", notebook::to_string(*entry.state.error),
                      theme.muted_text);
  }
  ui::ui_pop(ctx);

  // 11. Pages in conflict.
  for (const ConflictPage& page : input.conflicts) {
    (void)ui::ui_add_node(ctx, ui::ui_id_indexed(ui::ui_current_parent(ctx), "conflict", page.guid[0] ^ page.guid[1] ^ page.number), row_style());
    text_leaf(ctx, ui::IdKey::of("name"), page.title, theme.text, 1.8f * em, sync_icons::kWarning);
    if (text_button(ctx, ui::ui_id(ctx, "open"), "Open Page").clicked) result.open_page = page;
    ui::ui_pop(ctx);
  }

  // 12. Summary lines.
  const std::vector<std::string> lines = sync_summary_lines(input.entries, cls, listed);
  for (std::size_t i = 0; i < lines.size(); ++i)
    text_leaf(ctx, ui::IdKey::indexed("summary", i), lines[i], theme.muted_text, 1.4f * em);

  // 13. The program's update.
  update_section(ctx, input, result);

  // 14. The buttons.
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "controls"), row_style());
  grow_space(ctx);
  if (panel_button(ctx, "show-file", "Show in Files", input.can_show_file)) result.show_file = true;
  if (panel_button(ctx, "sync-now", "Sync Now", !input.offline)) result.sync_now = true;
  ui::ui_pop(ctx);
  return result;
}

}  // namespace quillmere
