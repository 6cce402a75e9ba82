// Paragraph texts for the search tests: plain text, a hidden run's format, and runs taken as given,
// unchecked, as a page model read from another program's file may hold them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "canvas/document/document.hpp"

namespace canvas::testing {

inline FormattedText plain_text(std::string text) { return onestore::rich_text_with_format(std::move(text), {}); }

inline onestore::Format hidden() {
  onestore::Format format;
  format.hidden = true;
  return format;
}

inline FormattedText raw_runs(std::string text, std::vector<std::uint64_t> ends) {
  FormattedText out;
  out.text = std::move(text);
  for (const std::uint64_t end : ends) out.spans.push_back({end, {}});
  return out;
}

}  // namespace canvas::testing
