// Formatting a stretch of one paragraph's text: the runs are cut at the range's ends, the change is made
// to a copy of the format of every run inside it, and neighbouring runs whose formats are now equal in
// all their fields are joined. The text itself never changes. Offsets are bytes on character
// boundaries, start not after end; an empty text counts as inside every range.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "canvas/editor/format/commands.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

using FormatChange = std::function<void(onestore::Format&)>;

[[nodiscard]] FormattedText reformat_range(const FormattedText& text, std::uint64_t start, std::uint64_t end,
                                           const FormatChange& change);

// The fixed changes. Alignment and restyling go over a whole paragraph, a character command over the
// selected part of it, a link's making and removal over the link's text.
[[nodiscard]] FormattedText set_range_alignment(const FormattedText& text, std::uint64_t start, std::uint64_t end,
                                                std::optional<std::uint8_t> alignment);
[[nodiscard]] FormattedText copy_range_alignment(const FormattedText& text, std::uint64_t start, std::uint64_t end,
                                                 const onestore::Format& from);
[[nodiscard]] FormattedText restyle_range(const FormattedText& text, std::uint64_t start, std::uint64_t end,
                                          const onestore::Format& previous, const onestore::Format& next);
[[nodiscard]] FormattedText change_range_format(const FormattedText& text, std::uint64_t start, std::uint64_t end,
                                                const FormatCommand& command, bool on,
                                                const onestore::Format& selection);
// The range becomes the visible label of a link (its field, when it has one, is the caller's to write).
[[nodiscard]] FormattedText link_range(const FormattedText& text, std::uint64_t start, std::uint64_t end);
// A run's format made a link's visible label: a link, not hidden, marked as its label.
[[nodiscard]] onestore::Format link_label_format(onestore::Format format);
// A set hyperlink or hidden flag becomes false (an unset one stays unset); the label flag is cleared.
[[nodiscard]] FormattedText unlink_range(const FormattedText& text, std::uint64_t start, std::uint64_t end);

}  // namespace canvas
