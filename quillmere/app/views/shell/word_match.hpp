// Whether a typed query names a text: the query found in it at the start of a word, letters compared
// by their search fold (case and accents aside), as lists filtered while the user types compare them.
#pragma once

#include <string_view>

namespace quillmere {

// True when the folded query occurs in the folded text where a word starts; an empty query matches.
bool matches_word_start(std::string_view query, std::string_view text);

}  // namespace quillmere
