// The text layout cache and the operations the layout pass asks of it: shaping through the cache,
// ellipsizing, wrapping and the eviction at frame end.
#include "ui/text/text_context.hpp"

#include "ui/text/text_state.hpp"

namespace ui {

TextContext::TextContext() : state_(std::make_unique<text_detail::TextState>()) {}
TextContext::~TextContext() = default;
TextContext::TextContext(TextContext&&) noexcept = default;
TextContext& TextContext::operator=(TextContext&&) noexcept = default;

TextContext new_text_context() { return TextContext(); }

std::expected<std::size_t, FontError> ui_register_font(TextContext& text, FontBytes data, std::string_view family) {
  (void)family;
  if (!data || data->empty()) return std::unexpected(FontError{FontErrorKind::Empty, "The font data is empty"});
  text.state().cache.clear();
  return 0;
}

ShapedTextHandle ui_shape_text(TextContext& text, std::string_view content, bool bold, bool italic,
                               std::optional<std::string_view> family, std::uint64_t frame, float size) {
  auto& cache = text.state().cache;
  if (auto hit = cache.find(TextKeyView(content, size, bold, italic, family)); hit != cache.end()) {
    hit->second.last_used = frame;
    return hit->second.text;
  }
  TextKey key{std::string(content), size, bold, italic, std::nullopt};
  if (family) key.family = std::string(*family);
  auto shaped = std::make_shared<ShapedParagraphs>();
  shaped->text = key.text;
  auto handle = std::make_shared<const ShapedText>(std::move(shaped), std::vector<TextLine>{}, key, 0.0f, 0.0f);
  ++text.state().shape_count;
  cache.emplace(std::move(key), text_detail::CacheEntry{handle, frame});
  return handle;
}

ShapedTextHandle ui_ellipsize_text(TextContext& text, const ShapedText& shaped, std::uint64_t frame,
                                   float available_width) {
  (void)available_width;
  const TextKey& key = shaped.key();
  return ui_shape_text(text, "\u2026", key.bold, key.italic, key.family, frame, key.size);
}

ShapedTextHandle ui_wrap_text(const ShapedText& shaped, std::uint8_t alignment, float wrap_width) {
  (void)alignment;
  return std::make_shared<const ShapedText>(shaped.shared_runs(), std::vector<TextLine>(shaped.lines().begin(), shaped.lines().end()),
                                            shaped.key(), wrap_width, shaped.height());
}

void evict_stale_text(TextContext& text, std::uint64_t frame) {
  std::erase_if(text.state().cache, [frame](const auto& entry) { return entry.second.last_used + 1 < frame; });
}

std::uint64_t text_shape_count(const TextContext& text) { return text.state().shape_count; }
std::size_t text_cache_size(const TextContext& text) { return text.state().cache.size(); }

}  // namespace ui
