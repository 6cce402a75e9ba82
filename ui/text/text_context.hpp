// What the toolkit keeps around text shaping: the font collection (fonts registered from memory under
// family names, and the system's fonts through fontconfig for fallback), the font files loaded so far,
// and the text layout cache that keeps each shaped text alive across frames while callers ask for it.
//
// Shaping asks, in order, for the caller's family, then "system-ui" and "sans-serif"; a grapheme
// cluster none of them covers is drawn from the first system font that covers it (Arabic, Hebrew and
// CJK clusters ask for the Noto families of their script first, emoji for colour fonts), and one that no
// system font covers or opens for, from the last resort. Lines break only at hard line breaks until a
// text is wrapped. A cache entry lives while it was asked for in the current or the previous frame;
// registering a font empties the cache.
// One context per UI context, used on the UI thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "ui/text/font_data.hpp"
#include "ui/text/lines.hpp"
#include "ui/text/shaped_text.hpp"
#include "ui/text/styled_text.hpp"
#include "ui/text/text_key.hpp"

namespace ui {

namespace text_detail {
struct TextState;
}

class TextContext {
 public:
  TextContext();
  ~TextContext();
  TextContext(TextContext&&) noexcept;
  TextContext& operator=(TextContext&&) noexcept;
  TextContext(const TextContext&) = delete;
  TextContext& operator=(const TextContext&) = delete;

  text_detail::TextState& state() { return *state_; }
  const text_detail::TextState& state() const { return *state_; }

 private:
  std::unique_ptr<text_detail::TextState> state_;
};

TextContext new_text_context();

// Registers every face of the font data under `family` (replacing the names in the file; width, style
// and weight come from the file) and empties the text layout cache. Bytes that hold no face FreeType
// can read are refused and change nothing. Returns the number of faces registered. Owned bytes are
// shared, lifelong ones (`FontView::lifelong`) held where they are.
[[nodiscard]] std::expected<std::size_t, FontError> ui_register_font(TextContext& text, FontView data,
                                                                      std::string_view family);

// Registers every face of the font data as the last resort: the faces asked for after the system's
// fonts, so that every cluster has a face, drawn as its missing-glyph box when none covers it, even where
// no system font opens. Bytes that hold no face FreeType can read are refused and change nothing; the
// faces stay while the context lives, whatever is unregistered.
[[nodiscard]] std::expected<std::size_t, FontError> ui_register_last_resort_font(TextContext& text, FontView data);

// Removes every face registered from these bytes (the same bytes, by address, not equal ones) and
// empties the text layout cache; texts shaped before keep the font data they hold. Returns the number
// of faces removed: 0 for bytes never registered.
std::size_t ui_unregister_font(TextContext& text, std::span<const std::uint8_t> data);

// Whether the system's fonts hold a family of this name, as fontconfig lists them for every program
// (FONTCONFIG_FILE included); registered fonts are not asked.
bool system_has_font_family(std::string_view family);

// The shaped text of the key, from the cache when it holds one (marked used in `frame`), else shaped
// now and cached.
ShapedTextHandle ui_shape_text(TextContext& text, std::string_view content, bool bold, bool italic,
                               std::optional<std::string_view> family, std::uint64_t frame, float size);

// The runs of a text in several styles, shaped in one pass: each paragraph's bidi levels,
// grapheme clusters and scripts over its whole text, each cluster's face by its span's style (a common
// character keeps the face before it only within a span and a bidi level), runs
// split where the span changes too and tagged with it, every run shaped with the paragraph as context
// and the features given. Line-break chances and word boundaries are those of the whole text, so a
// change of style inside a word is no break chance. Lay its lines out with `lay_out_lines`.
std::shared_ptr<const ShapedParagraphs> ui_shape_styled_text(TextContext& text, const StyledText& styled);
// The same through a cache of styled texts beside the text layout cache: marked used in `frame`, emptied
// with it when fonts change and evicted with it by `evict_stale_text`.
std::shared_ptr<const ShapedParagraphs> ui_shape_styled_text(TextContext& text, const StyledText& styled,
                                                             std::uint64_t frame);

inline constexpr std::string_view kEllipsis = "\u2026";

// The text cut after the last cluster that fits with an ellipsis in `available_width`, trailing white
// space removed, "…" appended, shaped and cached like any text.
ShapedTextHandle ui_ellipsize_text(TextContext& text, const ShapedText& shaped, std::uint64_t frame,
                                   float available_width);

// A copy of the text broken into lines no wider than `wrap_width` where it can (a word that does not
// fit breaks between clusters), aligned by `alignment`. Not cached.
ShapedTextHandle ui_wrap_text(const ShapedText& shaped, std::uint8_t alignment, float wrap_width);

// Drops the cache's entries not asked for in `frame` or the frame before it; holders keep theirs.
void evict_stale_text(TextContext& text, std::uint64_t frame);

// How many texts the context has shaped since it was made (cache misses), and how many it holds
// (styled texts included).
std::uint64_t text_shape_count(const TextContext& text);
std::size_t text_cache_size(const TextContext& text);
// How many system font files are held open for shaping; one no shaping chose in the last 128 shaping
// passes is let go (shaped texts that use it keep its bytes).
std::size_t text_loaded_font_files(const TextContext& text);

}  // namespace ui
