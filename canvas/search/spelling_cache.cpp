#include "canvas/search/spelling_cache.hpp"

#include <utility>

namespace canvas {

void SpellingCache::cache_findings(std::uint64_t paragraph_hash, std::string_view text, std::vector<SpellingMark> findings) {
  if (entries_.size() >= kCapacity) entries_.clear();
  entries_.insert_or_assign(paragraph_hash, Entry{std::string(text), std::move(findings)});
}

std::optional<std::vector<SpellingMark>> SpellingCache::cached_findings(std::uint64_t paragraph_hash,
                                                                   std::string_view text) const {
  const auto found = entries_.find(paragraph_hash);
  if (found == entries_.end() || found->second.text != text) return std::nullopt;
  return found->second.findings;
}

}  // namespace canvas
