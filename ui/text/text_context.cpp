// The text layout cache and the operations the layout pass asks of it: shaping through the cache,
// ellipsizing, wrapping and the eviction at frame end.
#include "ui/text/text_context.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>

#include "ui/text/lines.hpp"
#include "ui/text/text_state.hpp"

namespace ui {
namespace text_context_detail {

// The text without the white space at its end.
std::string trim_trailing_white_space(std::string_view text) {
  auto end = static_cast<std::int32_t>(text.size());
  while (end > 0) {
    std::int32_t at = end;
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), 0, at, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = at;
  }
  return std::string(text.substr(0, static_cast<std::size_t>(end)));
}

}  // namespace text_context_detail

TextContext::TextContext() : state_(std::make_unique<text_detail::TextState>()) {}
TextContext::~TextContext() = default;
TextContext::TextContext(TextContext&&) noexcept = default;
TextContext& TextContext::operator=(TextContext&&) noexcept = default;

TextContext new_text_context() { return TextContext(); }

std::expected<std::size_t, FontError> ui_register_font(TextContext& text, FontView data, std::string_view family) {
  auto added = text.state().fonts.add(std::move(data), family);
  if (!added) return added;
  // Texts shaped before may now have other faces.
  text.state().cache.clear();
  text.state().styled_cache.clear();
  return added;
}

std::expected<std::size_t, FontError> ui_register_last_resort_font(TextContext& text, FontView data) {
  auto added = text.state().fonts.add_last_resort(std::move(data));
  if (!added) return added;
  text.state().cache.clear();
  text.state().styled_cache.clear();
  return added;
}

std::size_t ui_unregister_font(TextContext& text, std::span<const std::uint8_t> data) {
  const std::size_t removed = text.state().fonts.remove(data);
  if (removed > 0) {
    text.state().cache.clear();
    text.state().styled_cache.clear();
  }
  return removed;
}

bool system_has_font_family(std::string_view family) {
  // A configuration of its own, read as fontconfig reads it for every program.
  FcConfig* config = FcInitLoadConfigAndFonts();
  const bool found = text_detail::config_has_family(config, family);
  if (config != nullptr) FcConfigDestroy(config);
  return found;
}

ShapedTextHandle ui_shape_text(TextContext& text, std::string_view content, bool bold, bool italic,
                               std::optional<std::string_view> family, std::uint64_t frame, float size) {
  text_detail::TextState& state = text.state();
  if (auto hit = state.cache.find(TextKeyView(content, size, bold, italic, family)); hit != state.cache.end()) {
    hit->second.last_used = frame;
    return hit->second.text;
  }
  TextKey key{std::string(content), size, bold, italic, std::nullopt};
  if (family) key.family = std::string(*family);
  state.fonts.begin_pass();
  auto shaped = state.shaper.shape(state.fonts, key);
  // Only hard line breaks start lines.
  auto layout =
      lay_out_lines(*shaped, std::numeric_limits<float>::max(), kAlignStart, std::numeric_limits<float>::infinity());
  auto handle = std::make_shared<const ShapedText>(std::move(shaped), std::move(layout.lines), key, layout.width,
                                                   layout.height);
  ++state.shape_count;
  state.cache.emplace(std::move(key), text_detail::CacheEntry{handle, frame});
  return handle;
}

std::shared_ptr<const ShapedParagraphs> ui_shape_styled_text(TextContext& text, const StyledText& styled,
                                                             std::uint64_t frame) {
  text_detail::TextState& state = text.state();
  if (auto hit = state.styled_cache.find(styled); hit != state.styled_cache.end()) {
    hit->second.last_used = frame;
    return hit->second.shaped;
  }
  auto shaped = ui_shape_styled_text(text, styled);
  state.styled_cache.emplace(StyledKey(styled), text_detail::StyledEntry{shaped, frame});
  return shaped;
}

std::shared_ptr<const ShapedParagraphs> ui_shape_styled_text(TextContext& text, const StyledText& styled) {
  text_detail::TextState& state = text.state();
  state.fonts.begin_pass();
  ++state.shape_count;
  if (!styled.styles.empty()) return state.shaper.shape(state.fonts, styled);
  // No style at all: the default families at no size.
  const TextStyle unstyled;
  StyledText with_style = styled;
  with_style.styles = std::span(&unstyled, 1);
  return state.shaper.shape(state.fonts, with_style);
}

ShapedTextHandle ui_ellipsize_text(TextContext& text, const ShapedText& shaped, std::uint64_t frame,
                                   float available_width) {
  const TextKey& key = shaped.key();
  const std::optional<std::string_view> family =
      key.family ? std::optional<std::string_view>(*key.family) : std::nullopt;
  const float ellipsis = ui_shape_text(text, kEllipsis, key.bold, key.italic, family, frame, key.size)->width();
  const float limit = available_width - ellipsis;
  float sum = 0;
  std::uint32_t kept = 0;
  for (const ClusterBox& cluster : shaped.clusters()) {
    sum += cluster.advance;
    if (sum > limit) break;
    kept = cluster.text_end;
  }
  std::string cut = text_context_detail::trim_trailing_white_space(std::string_view(shaped.text()).substr(0, kept));
  cut += kEllipsis;
  return ui_shape_text(text, cut, key.bold, key.italic, family, frame, key.size);
}

ShapedTextHandle ui_wrap_text(const ShapedText& shaped, std::uint8_t alignment, float wrap_width) {
  auto layout = lay_out_lines(shaped.shaped(), wrap_width, alignment, wrap_width);
  return std::make_shared<const ShapedText>(shaped.shared_runs(), std::move(layout.lines), shaped.key(), layout.width,
                                            layout.height);
}

void evict_stale_text(TextContext& text, std::uint64_t frame) {
  std::erase_if(text.state().cache, [frame](const auto& entry) { return entry.second.last_used + 1 < frame; });
  std::erase_if(text.state().styled_cache, [frame](const auto& entry) { return entry.second.last_used + 1 < frame; });
}

std::uint64_t text_shape_count(const TextContext& text) { return text.state().shape_count; }
std::size_t text_cache_size(const TextContext& text) {
  return text.state().cache.size() + text.state().styled_cache.size();
}
std::size_t text_loaded_font_files(const TextContext& text) { return text.state().fonts.loaded_files(); }

}  // namespace ui
