#include "quillmere/app/state/search_index_state.hpp"

namespace quillmere {

SearchIndexService empty_search_index() {
  return SearchIndexService{std::make_shared<notebook::Poisonable<SearchIndex>>(),
                            std::make_shared<std::atomic<std::uint64_t>>(0), std::nullopt,
                            std::make_shared<std::atomic<bool>>(false),
                            std::make_shared<std::atomic<std::uint64_t>>(0)};
}

}  // namespace quillmere
