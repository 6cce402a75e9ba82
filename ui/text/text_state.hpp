// The inside of a text context: the font collection, the shaper's working state, the text layout
// cache and its counters. Only the layer's own sources include it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "ui/text/fonts.hpp"
#include "ui/text/shape.hpp"
#include "ui/text/shaped_text.hpp"
#include "ui/text/styled_text.hpp"
#include "ui/text/text_key.hpp"

namespace ui::text_detail {

struct CacheEntry {
  ShapedTextHandle text;
  std::uint64_t last_used = 0;  // frame number
};

struct StyledEntry {
  std::shared_ptr<const ShapedParagraphs> shaped;
  std::uint64_t last_used = 0;  // frame number
};

struct TextState {
  FontCollection fonts;
  Shaper shaper;
  std::unordered_map<TextKey, CacheEntry, TextKeyHash, TextKeyEqual> cache;
  std::unordered_map<StyledKey, StyledEntry, StyledKeyHash, StyledKeyEqual> styled_cache;
  std::uint64_t shape_count = 0;
};

}  // namespace ui::text_detail
