// What the page area, the template offer and the recording card keep in the application state between
// frames. The records are plain data; the page area (page_area.hpp) and the transport card
// (transport.hpp) read and change them while the frame is built.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/desktop/media.hpp"
#include "onestore/onestore.hpp"
#include "ui/ui.hpp"
#include "quillmere/app/state/thumbnails.hpp"

namespace quillmere {

// The format painter: a format copied from the selection, waiting for the next selection it goes onto.
// It is armed while it holds one.
struct FormatPainter {
  std::optional<onestore::Format> copied;
};

// The template offer's mode.
enum class TemplateMode : std::uint8_t {
  Band = 0,
  BandWithColours = 1,  // the band's toggle shows the page colours
  Gallery = 2,          // "More templates": the gallery in the band's place
  GalleryAlone = 3,     // the gallery opened on its own from the page colour menu
};

// What the user chose in the template offer this frame.
namespace template_choice {
struct Design {
  std::string name;  // a display name of the design table
  friend bool operator==(const Design&, const Design&) = default;
};
struct PageColor {
  std::size_t index = 0;  // into kPageColors
  friend bool operator==(const PageColor&, const PageColor&) = default;
};
struct SolidColor {
  friend bool operator==(const SolidColor&, const SolidColor&) = default;
};
struct More {
  friend bool operator==(const More&, const More&) = default;
};
struct Dismiss {
  friend bool operator==(const Dismiss&, const Dismiss&) = default;
};
}  // namespace template_choice
// In the order of their kind numbers 0 to 4.
using TemplateChoice = std::variant<template_choice::Design, template_choice::PageColor, template_choice::SolidColor,
                                    template_choice::More, template_choice::Dismiss>;

struct PageColorEntry {
  const char* name;
  std::uint32_t colorref;  // red in the low byte
};
inline constexpr PageColorEntry kPageColors[] = {
    {"Blue", 0xFEF5ED},   {"Red", 0xEFEEFF},    {"Lemon", 0xDDFDFD},       {"Apple", 0xE5F9EC},
    {"Blue Mist", 0xF3EDE5}, {"Magenta", 0xF6EDFB}, {"Yellow", 0xDFFAFF},   {"Green", 0xE5F0EC},
    {"Silver", 0xEDE9E9}, {"Purple", 0xFFE9F3},  {"Tan", 0xE7F4F9},         {"Cyan", 0xEBEFE5},
    {"Purple Mist", 0xEBE3E8}, {"Red Chalk", 0xDEDEEF}, {"Orange", 0xE1F2FB}, {"Teal", 0xF2F9D4},
};

struct PageAreaState {
  // Positions of the page's input are multiplied by this (the frame's scale: points to pixels).
  float input_scale = 1;
  bool pen_pressure = true;  // the pen's pressure reaches the canvas
  bool pointer_inside = false;
  // The window focus last given to the canvas; none before the first.
  std::optional<bool> canvas_focused;
  FormatPainter painter;
  // The active outline and its selection when the primary button last went down: a release that leaves
  // another selection has made one.
  std::optional<std::pair<onestore::ExGuid, canvas::OutlineSelection>> selection_at_press;
  TemplateMode template_mode = TemplateMode::Band;
  std::set<onestore::ExGuid> dismissed_templates;
  TemplateThumbnails template_thumbnails;
  // The earlier versions and conflict pages of the shown page list: such a page is shown read-only.
  std::vector<onestore::ExGuid> earlier_pages;
};

// --- Recording and playback ---

// A decoded video frame as the card shows it.
using VideoPicture = ui::ImageRef;

// The media player of a playback. The recording subsystem provides it; times are milliseconds.
class Player {
 public:
  virtual ~Player() = default;
  virtual std::uint64_t position_ms() const = 0;
  virtual std::optional<std::uint64_t> duration_ms() const = 0;  // none while the player cannot tell
  virtual bool playing() const = 0;
  virtual bool has_video() const = 0;
  // The latest decoded frame of a video, at most 320 × 240; none for audio.
  virtual std::optional<VideoPicture> picture() const = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void seek(std::uint64_t ms) = 0;
  virtual void stop() = 0;
};

struct FinishingRecording;  // the thread reading a stopped recording back (recorder.cpp)

namespace recorder {
struct Idle {};
// A recording being made; whether it runs is the canvas's recording clock. The pipeline writes the file
// at `path`; `recording` is the canvas's identity of it.
struct Recording {
  bool video = false;
  std::shared_ptr<MediaPipeline> pipeline;
  std::filesystem::path path;
  onestore::Guid recording;
};
// The file being finished. `finish` completes it: true once the file is done, or the failure; a stopped
// recording's `job` instead reads it back for the page.
struct Saving {
  bool video = false;
  std::function<std::expected<bool, std::string>()> finish;
  std::shared_ptr<FinishingRecording> job;
};
struct Playback {
  std::shared_ptr<Player> player;
  bool follow = true;  // the page follows the playback position ("See Playback")
  std::optional<onestore::Recording> recording;  // the page recording played, which See Playback follows
};
}  // namespace recorder
using RecorderState = std::variant<recorder::Idle, recorder::Recording, recorder::Saving, recorder::Playback>;

struct TransportState {
  RecorderState recorder;
  MediaSources sources;  // where recordings take sound and picture from
  bool seeking = false;  // the clock is the seek field
  std::string seek_text;
};

}  // namespace quillmere
