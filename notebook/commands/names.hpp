// Two helpers of the application's lists, which it calls on any thread with data of its own: the order
// of the names it lists (a folder's sub-folders and section files, font families) without regard to
// letter case, and the rows of the search results list made from the search index's entries.
//
// Names are ordered by their Unicode full lower-case forms (root locale: no language rules, capital sigma
// final at the end of a word), compared in code-point order; names whose forms are equal are equivalent,
// so a stable sort keeps them as listed. Accents are not folded.
//
// A search walks the index's entries in the index's own order. An entry in the chosen scope is a hit when
// every term begins at a word start in its folded title (a title match), or else in its folded title or
// folded text, term by term. Hits are listed title matches first, then the most recently modified first,
// then in index order. Terms and folded texts come folded by the page search's folding; nothing is folded
// here, so filtering costs one substring search per term and text. The parts that need that folding (the
// title's match ranges, the snippet) are the page search's and come in through `SearchTextServices`.
// The index thread also keeps each text's words, sorted, so that a term is looked up in them rather than
// searched for through the whole text: a term that is one word is at a word start of a text exactly when
// it begins one of the text's words. Over the whole index it keeps the same words once more as postings
// (SearchPostings), so that a query looks a term up once rather than in every entry.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/support/identity.hpp"

namespace notebook {

// Strict is-less test for sorting names: true when a's lower-case form sorts before b's.
[[nodiscard]] bool compare_names_lowercase(std::string_view a, std::string_view b);

// One note tag on a paragraph of an indexed page, as the Tags Summary lists it.
struct TaggedNote {
  std::string key;    // the page's section key
  std::string title;  // the page's title
  std::string tag;    // the tag's name
  std::string text;   // the paragraph's text
  std::uint64_t time = 0;  // the tag's own time when it has one, else the page's (Time32 seconds)
  onestore::ExGuid page;
  onestore::ExGuid paragraph;
  std::uint16_t shape = 0;
  std::uint8_t completed = 0;  // 1 when the tag is checked off
  friend bool operator==(const TaggedNote&, const TaggedNote&) = default;
};

// The words of a folded text, each once, sorted: its longest runs of letters and digits, CJK characters
// excepted (each of those is a word start of its own, so they are looked for in the text). Every word
// start where a letter or digit follows begins one of them, and no other place does.
struct SearchWords {
  // One block, which each text fills once and every query reads: first each word's first four bytes as
  // one big-endian number (its head), shorter words padded with zeros, so a lookup compares numbers in
  // one small array and reads words only among equal heads; then where each word begins among the bytes
  // and their end; then the words' bytes one after another.
  std::vector<std::uint32_t> block;
  std::uint32_t count = 0;
  bool built = false;  // false: the text is searched
  [[nodiscard]] std::size_t size() const { return count; }
  [[nodiscard]] std::span<const std::uint32_t> heads() const { return std::span(block).first(count); }
  [[nodiscard]] std::string_view word(std::size_t i) const {
    const std::uint32_t* starts = block.data() + count;
    const char* bytes = reinterpret_cast<const char*>(starts + count + 1);
    return std::string_view(bytes + starts[i], starts[i + 1] - starts[i]);
  }
  // Whether a word begins with `prefix`.
  [[nodiscard]] bool has_prefix(std::string_view prefix) const;
};
[[nodiscard]] SearchWords search_words(std::string_view folded_text);

// An immutable text shared by copies: the index's keys and titles go into thousands of result rows, and
// a query copies none of their bytes. It reads as the text it holds.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}  // NOLINT: reads as a text
  SharedText(const char* text) : SharedText(std::string(text)) {}                                   // NOLINT
  explicit SharedText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  [[nodiscard]] const std::string& str() const { return text_ ? *text_ : empty(); }
  operator const std::string&() const { return str(); }  // NOLINT
  operator std::string_view() const { return str(); }    // NOLINT
  [[nodiscard]] bool empty_text() const { return str().empty(); }
  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  friend auto operator<=>(const SharedText& a, const SharedText& b) { return a.str() <=> b.str(); }

 private:
  static const std::string& empty() {
    static const std::string none;
    return none;
  }
  std::shared_ptr<const std::string> text_;
};

// Texts made together that are kept together: one count of users for all of them. The titles of a
// section's pages are made so, and the thousands of rows of a query copy theirs without touching a
// count of each title's own (each of those, far apart on the heap, cost a fetch from memory).
class SharedTexts {
 public:
  SharedText add(std::string text) {
    texts_->push_back(std::move(text));  // a deque: the texts already given stay where they are
    return SharedText(std::shared_ptr<const std::string>(texts_, &texts_->back()));
  }

 private:
  std::shared_ptr<std::deque<std::string>> texts_ = std::make_shared<std::deque<std::string>>();
};

// One page of the search index, as the index's page indexing built it.
struct SearchEntry {
  SharedText key;  // the notebook's name, a line feed and the section's path (shared by its section's pages)
  SharedText title;
  std::string body;  // the page's text, lines separated by line feeds
  std::string folded_title;
  std::string folded_body;
  std::uint64_t modified = 0;  // seconds since 1980-01-01 UTC
  onestore::ExGuid page;
  std::vector<TaggedNote> tags;  // in the page's order
  SearchWords body_words;        // of `folded_body`
  // Where SearchPostings posted it: that postings' stamp (0: nowhere) and the entry's number there. Its
  // texts are not changed in place once posted; a changed page is a new entry.
  std::uint32_t posted_in = 0;
  std::uint32_t posting = 0;
};

// Which entries of one index hold each word, in their folded titles and texts, over one vocabulary for
// the whole index: a query finds a term's words once and marks the entries holding them, rather than
// looking the term up in every entry's words. An entry replaced or dropped leaves its postings behind,
// unread (no entry has its number any more), until they outnumber the live ones and every entry is
// posted afresh under a new stamp. An entry not posted here is searched through its own words and
// texts, so results never depend on when `post` last ran.
class SearchPostings {
 public:
  SearchPostings();
  // Every entry not yet posted here is posted. Called after each change of the index's entries.
  void post(std::span<SearchEntry> entries);
  [[nodiscard]] bool covers(const SearchEntry& e) const { return e.posted_in == stamp_ && e.posting < next_; }
  // By entry number: bit 1 set when a word of the entry's title begins with `prefix` (not empty), bit 2
  // when one of its text's does.
  [[nodiscard]] std::vector<std::uint8_t> holders(std::string_view prefix) const;
  [[nodiscard]] std::size_t vocabulary_size() const { return words_.size(); }

 private:
  void add(SearchEntry& e);
  std::uint32_t word_id(std::string_view word);
  void grow_table();
  std::uint32_t stamp_;
  std::uint32_t next_ = 0;  // the next entry number
  // Word ids by their words' hashes, open addressing (an id + 1 a slot, 0 empty, at most half full):
  // every word of every posted entry is looked up here, and a slot and the word's own hash settle most
  // lookups without reading a word or a node.
  std::vector<std::uint32_t> table_;
  std::vector<std::uint64_t> hashes_;                 // by word id
  std::vector<std::string> words_;                    // by word id
  std::vector<std::uint32_t> sorted_;                 // word ids in the words' byte order
  std::vector<std::vector<std::uint32_t>> postings_;  // by word id: entry number << 2 | 1 title | 2 text
};

// The scope chosen in the search pane; the values are the stored ones.
enum class SearchScope : std::uint8_t { Section = 0, Group = 1, Notebook = 2, All = 3 };

// What the application has open, the centre of every scope but All.
struct SearchPlace {
  std::optional<std::string> notebook;  // its name; none when no notebook is open
  std::string section;                  // the current section's path within it, "/" between folders
};

// Whether an entry's key lies within the scope around the place. With no notebook open only All holds.
[[nodiscard]] bool search_scope_contains(const SearchPlace& place, SearchScope scope, std::string_view key);

// Whether a folded term occurs in a folded text at a word start: the text's start, after a character that
// is neither alphabetic nor numeric, or where the character before or the term's first is CJK (an
// ideograph or kana), since those scripts do not separate words.
[[nodiscard]] bool text_has_term(std::string_view term, std::string_view folded_text);
// Every term, each as text_has_term finds it; true for no terms.
[[nodiscard]] bool text_has_all_terms(std::span<const std::string> terms, std::string_view folded_text);

// Bytes [start, end) of a text.
struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct SearchSnippet {
  std::string text;
  std::vector<ByteRange> ranges;  // of the matches within `text`
};

// The page search's matching of terms against texts it folds itself. Both are called for hits only.
struct SearchTextServices {
  // Where a term occurs in the text as given (sorted, overlapping and touching ranges merged).
  std::function<std::vector<ByteRange>(std::span<const std::string> terms, std::string_view text)> find_text_matches;
  // The excerpt of the entry's text shown under its title, with its matches.
  std::function<SearchSnippet(const SearchEntry& entry, std::span<const std::string> terms)> search_snippet;
};

// One row of the results list. It owns its texts, so it outlives the index lock.
struct SearchResultRow {
  SharedText key;
  SharedText title;
  std::vector<ByteRange> title_ranges;  // into `title` as stored
  std::string snippet;
  std::vector<ByteRange> snippet_ranges;
  onestore::ExGuid page;
  std::uint64_t modified = 0;
  std::uint64_t position = 0;  // the entry's place in the index when searched
  bool title_match = false;    // every term at a word start of the folded title
  bool has_texts = false;      // title_ranges, snippet and snippet_ranges are given
};

// The rows for the terms (non-empty, folded), in display order. No terms: no rows, no entry looked at.
// The first `texts_for` rows are given their title ranges and snippets; a list gives the others theirs as
// they come into view (most of a long list never does). The caller holds the index's lock for the call;
// nothing here refers to an entry after it returns.
[[nodiscard]] std::vector<SearchResultRow> collect_search_results(std::span<const SearchEntry> entries,
                                                                  std::span<const std::string> terms,
                                                                  const SearchPlace& place, SearchScope scope,
                                                                  const SearchTextServices& text,
                                                                  std::size_t texts_for = SIZE_MAX);
// The same rows, each entry the postings cover tested through them.
[[nodiscard]] std::vector<SearchResultRow> collect_search_results(std::span<const SearchEntry> entries,
                                                                  const SearchPostings& postings,
                                                                  std::span<const std::string> terms,
                                                                  const SearchPlace& place, SearchScope scope,
                                                                  const SearchTextServices& text,
                                                                  std::size_t texts_for = SIZE_MAX);
// A row's title ranges and snippet, from its entry.
void give_search_row_texts(SearchResultRow& row, const SearchEntry& entry, std::span<const std::string> terms,
                           const SearchTextServices& text);
// The entry a row was made from (its position, else the same page and key); none once it is gone.
[[nodiscard]] const SearchEntry* search_row_entry(std::span<const SearchEntry> entries, const SearchResultRow& row);

}  // namespace notebook
