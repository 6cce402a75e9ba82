// The spelling check's results by paragraph, shared by the spelling thread and the canvas under the
// spelling state's lock (the cache itself takes none). An entry counts only while the paragraph's text is
// what it was checked as, so a hash collision or an edited paragraph is never served stale findings. The
// cache is bounded by emptying it whole once it is full, which is cheaper than tracking ages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/editor/queries.hpp"

namespace canvas {

class SpellingCache {
 public:
  static constexpr std::size_t kCapacity = 8192;

  void cache_findings(std::uint64_t paragraph_hash, std::string_view text, std::vector<SpellingMark> findings);
  std::optional<std::vector<SpellingMark>> cached_findings(std::uint64_t paragraph_hash, std::string_view text) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string text;
    std::vector<SpellingMark> findings;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
};

}  // namespace canvas
