#include "quillmere/app/views/shell/word_match.hpp"

#include "canvas/canvas.hpp"

namespace quillmere {

bool matches_word_start(std::string_view query, std::string_view text) {
  const std::string folded_query = canvas::fold_text(query);
  if (folded_query.empty()) return true;
  return canvas::contains_at_word_start(folded_query, canvas::fold_text(text));
}

}  // namespace quillmere
