// The search index's records: one entry per stored page, with the page's text and title folded once so
// that a query folds only its own words, and one tag entry per note tag for the Tags Summary; finding
// and replacing entries in a list; and the line of context a search result shows under its title.
// Everything here reads its arguments only and runs on the thread that calls it (the search-index
// thread or a command's worker).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/search/matching.hpp"
#include "canvas/search/page_text.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

struct TagIndexEntry {
  std::string key;  // the entry's key
  std::string page_title;
  std::string label;           // of the tag's definition
  std::string paragraph_text;  // the tagged paragraph's search text
  std::uint64_t time = 0;      // the tag's creation (Time32 seconds) when it has one, else the page's time
  ExGuid page;
  ExGuid paragraph;
  std::uint16_t shape = 0;  // of the definition; 0 when it has none
  bool completed = false;   // bit 0 of the tag's status
  friend bool operator==(const TagIndexEntry&, const TagIndexEntry&) = default;
};

struct PageIndexEntry {
  std::string key;  // the indexed section's key, as the caller gives it
  std::string title;
  std::string text;  // page_text of the page
  std::string folded_title;
  std::string folded_text;
  std::vector<TagIndexEntry> tags;
  std::uint64_t time = 0;  // Time32 seconds, as the caller gives it
  ExGuid page;
  friend bool operator==(const PageIndexEntry&, const PageIndexEntry&) = default;
};

// An entry and the paragraphs its text leaves out (a tag of such a paragraph keeps its entry, with an
// empty paragraph text).
struct PageIndexing {
  PageIndexEntry entry;
  std::vector<SkippedParagraph> skipped;
};

// The entry of one stored page. Tag entries follow the outlines in object order and their paragraphs in
// document order (table cells included); within a paragraph the tags of its text, last first, then its
// own tags, last first. A tag counts when its definition is in the page's definitions, is a tag
// definition and has a label.
PageIndexing index_page(std::string_view key, const ExGuid& page_identity, const onestore::Page& page,
                        std::uint64_t time);

// The first entry of that page whose key is byte for byte `key`; none without one.
const PageIndexEntry* find_index_entry(std::span<const PageIndexEntry> entries, std::string_view key,
                                       const ExGuid& page);
// The entry takes the place of the entry of the same page and key, or is appended.
void store_index_entry(std::vector<PageIndexEntry>& entries, PageIndexEntry entry);

// A result's line of context: at most 90 characters of the text's line that holds the query's first
// match (the first line without one), starting up to 24 characters before the match after a space where
// there is one, ending before a space where there is one; "…" where the line is cut. `highlights` are
// the query's matches inside it, as byte ranges of `text`.
struct SearchSnippet {
  std::string text;
  std::vector<MatchRange> highlights;
  friend bool operator==(const SearchSnippet&, const SearchSnippet&) = default;
};
SearchSnippet search_snippet(const PageIndexEntry& entry, std::span<const std::string> terms);

}  // namespace canvas
