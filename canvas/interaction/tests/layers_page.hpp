// A page with something for every layer of the frame's drawing, shown at 100 % (zoom 4/3) in a 640 ×
// 720 viewport: ruled lines with a margin, a title, an outline whose second paragraph was written during
// a recording (a free attached file holds the recording, so the paragraph has its play button), a
// second outline below it, a free picture and an unsupported object. Window positions come from page
// points.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/interaction/tests/canvas_fixture.hpp"
#include "canvas/interaction/tests/pointer_fixture.hpp"

namespace canvas::testing {

struct LayersPage {
  Ids ids;
  onestore::Page page;
  onestore::Guid recording;
  ExGuid first;     // "First outline", "written while recording", "a third line" at (60, 100)
  ExGuid second;    // "Second outline", "below the first" at (60, 260)
  ExGuid picture;   // 120 × 80 at (300, 100), colour bands
  ExGuid file;      // the recording, at (330, 260)
};

// A picture of four colour bands with a dark border, so its place and scale show.
inline std::vector<std::uint8_t> banded_picture(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
      const bool border = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
      const std::uint32_t band = x * 4 / width;
      p[0] = border ? 40 : static_cast<std::uint8_t>(band == 0 ? 220 : band == 3 ? 250 : 70);
      p[1] = border ? 40 : static_cast<std::uint8_t>(band == 1 ? 190 : band == 3 ? 200 : 90);
      p[2] = border ? 40 : static_cast<std::uint8_t>(band == 2 ? 230 : 80);
      p[3] = 255;
    }
  }
  return rgba;
}

inline LayersPage layers_page() {
  LayersPage s;
  Ids& ids = s.ids;
  s.recording.bytes[0] = 9;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"First outline", "written while recording", "a third line"});
  paragraphs[1].media.recordings = {s.recording};
  paragraphs[1].media.time_ms = 4000;
  onestore::Outline first = body_outline(ids, std::move(paragraphs), 60.0f, 100.0f, 200.0f);
  s.first = first.id;
  onestore::Outline second = text_outline(ids, {"Second outline", "below the first"}, 60.0f, 260.0f, 200.0f);
  s.second = second.id;
  onestore::Image picture = picture_object(ids, 300.0f, 100.0f, 120.0f, 80.0f, false);
  picture.bytes = onestore::SharedBytes(draw::testing::encode_png_rgba(24, 16, banded_picture(24, 16)));
  s.picture = picture.id;
  onestore::Attachment file = attachment_object(ids, "talk.wav", 330.0f, 260.0f);
  file.recording = onestore::Recording{s.recording, 1, std::nullopt};
  s.file = file.id;
  onestore::Unsupported unsupported{ids.next(), 7, {}};
  unsupported.layout.x = 300.0f;
  unsupported.layout.y = 380.0f;
  s.page = page_of({std::move(first), std::move(second), std::move(picture), std::move(file), std::move(unsupported),
                    title_object(ids, "Every layer")});
  s.page.rule_lines = onestore::RuleLines{0.5f, 0xA0C0E0, onestore::vertical_rule::Margin{0xE08080}};
  return s;
}

inline std::optional<PageCanvas> layers_canvas(const LayersPage& s) { return canvas_of(s.page, {640, 720}); }

}  // namespace canvas::testing
