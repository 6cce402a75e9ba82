// Helpers of the text tests: font files read from the packaged folders the tests' fontconfig file
// lists, shaping with defaults, and what a shaped text says about its clusters and runs.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/text.hpp"

namespace ui_text_testing {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

inline ui::FontBytes read_font(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
}

inline ui::ShapedTextHandle shape(ui::TextContext& text, std::string_view content, std::uint64_t frame = 1,
                                  float size = 13.0f, bool bold = false, bool italic = false,
                                  std::optional<std::string_view> family = std::nullopt) {
  return ui::ui_shape_text(text, content, bold, italic, family, frame, size);
}

// The cluster that starts at byte `at`, or null.
inline const ui::ClusterBox* cluster_at(const ui::ShapedText& shaped, std::uint32_t at) {
  for (const ui::ClusterBox& c : shaped.clusters()) {
    if (c.text_start == at) return &c;
  }
  return nullptr;
}

inline std::string family_at(const ui::ShapedText& shaped, std::uint32_t at) {
  const ui::ClusterBox* c = cluster_at(shaped, at);
  return c != nullptr && c->font != nullptr ? c->font->family() : "(no cluster)";
}

// What one glyph run of a walk says, copied out of the callback.
struct RunRecord {
  std::string family;
  std::uint32_t text_start = 0;  // smallest cluster start
  std::uint32_t text_end = 0;    // largest cluster end
  std::vector<draw::PlacedGlyph> glyphs;
  float size = 0;
  bool bold = false;
  bool italic = false;
  float skew = 0;
  float top = 0;
  float height = 0;
};

inline std::vector<RunRecord> runs_of(const ui::ShapedText& shaped) {
  std::vector<RunRecord> runs;
  const auto walked = shaped.walk_runs([&](const draw::GlyphRun& run) -> std::expected<void, draw::RenderError> {
    RunRecord r;
    const auto* data = dynamic_cast<const ui::FontData*>(run.font.get());
    r.family = data != nullptr ? data->family() : "(not ours)";
    r.text_start = UINT32_MAX;
    for (const draw::GlyphCluster& c : run.clusters) {
      r.text_start = std::min(r.text_start, c.text_start);
      r.text_end = std::max(r.text_end, c.text_end);
    }
    r.glyphs.assign(run.glyphs.begin(), run.glyphs.end());
    r.size = run.size;
    r.bold = run.bold;
    r.italic = run.italic;
    r.skew = run.skew;
    r.top = run.top;
    r.height = run.height;
    runs.push_back(std::move(r));
    return {};
  });
  if (!walked) runs.clear();
  return runs;
}

}  // namespace ui_text_testing
