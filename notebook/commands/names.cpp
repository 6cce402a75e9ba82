#include "notebook/commands/names.hpp"

#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>

#include "onestore/page/text/unicode.hpp"
#include "onestore/support/error.hpp"

namespace notebook {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool is_cjk(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The code point that ends just before `at` (which is not 0); U+FFFD when those bytes end no sequence.
char32_t code_point_before(std::string_view text, std::size_t at) {
  std::size_t start = at - 1;
  while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const onestore::Decoded d = onestore::decode_utf8(text, start);
  return start + d.length == at ? d.c : onestore::kReplacementCharacter;
}

bool is_word_start(std::string_view text, std::size_t at, std::string_view term) {
  if (at == 0) return true;
  // Most folded text is ASCII: an ASCII byte before decides without decoding, unless the term is CJK.
  const char previous = text[at - 1];
  if (is_ascii(previous) && is_ascii(term.front())) {
    const bool letter = (previous >= 'a' && previous <= 'z') || (previous >= 'A' && previous <= 'Z');
    return !letter && !(previous >= '0' && previous <= '9');
  }
  const char32_t before = code_point_before(text, at);
  if (!onestore::is_alphabetic(before) && !onestore::is_numeric(before)) return true;
  return is_cjk(before) || is_cjk(onestore::decode_utf8(term, 0).c);
}

bool is_word_character(char32_t c) { return (onestore::is_alphabetic(c) || onestore::is_numeric(c)) && !is_cjk(c); }

onestore::Decoded next_code_point(std::string_view text, std::size_t at) {
  const unsigned char byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {byte, 1};
  return onestore::decode_utf8(text, at);
}
bool is_word_byte(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

// How a term is looked for in an entry's text: through the words when it begins with a word character.
struct TermLookup {
  std::string_view term;
  std::string_view word;  // the term's first word; empty: the term is searched for in the text
  bool whole = false;     // the word is the whole term
};

TermLookup term_lookup(std::string_view term) {
  std::size_t end = 0;
  while (end < term.size()) {
    const onestore::Decoded d = next_code_point(term, end);
    if (!is_word_character(d.c)) break;
    end += d.length;
  }
  return {term, term.substr(0, end), end == term.size()};
}

bool body_has_term(const SearchEntry& e, const TermLookup& lookup) {
  if (!e.body_words.built || lookup.word.empty()) return text_has_term(lookup.term, e.folded_body);
  if (!e.body_words.has_prefix(lookup.word)) return false;
  // A longer term (a phrase, "e-mail") is where one of those words begins, but only the text says which.
  return lookup.whole || text_has_term(lookup.term, e.folded_body);
}

// A hit as it is ranked: what its order needs, copied out of its entry so that sorting reads no entry.
struct Hit {
  std::uint64_t modified;
  std::size_t position;
  bool title_match;
};

}  // namespace

bool compare_names_lowercase(std::string_view a, std::string_view b) {
  // ASCII letters lower-case alone, to one byte, whatever surrounds them; so while both names are ASCII
  // the bytes decide without building either form (a listing sort makes many comparisons).
  for (std::size_t i = 0;; ++i) {
    // Every character lower-cases to at least one, so where the ASCII part agrees the name that ends
    // there sorts first.
    if (i == b.size()) return false;
    if (i == a.size()) return true;
    if (!is_ascii(a[i]) || !is_ascii(b[i])) break;
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return ascii_lower(a[i]) < ascii_lower(b[i]);
  }
  const std::u16string la = onestore::full_lower_case(a);
  const std::u16string lb = onestore::full_lower_case(b);
  // Code-point order, the order of the UTF-8 bytes (UTF-16 units alone would put surrogates too early).
  return u_strCompare(la.data(), static_cast<std::int32_t>(la.size()), lb.data(), static_cast<std::int32_t>(lb.size()),
                      true) < 0;
}

bool search_scope_contains(const SearchPlace& place, SearchScope scope, std::string_view key) {
  if (scope == SearchScope::All) return true;
  if (!place.notebook) return false;
  // Called once per index entry, so the key is taken apart in place rather than prefixes built.
  const std::string_view notebook = *place.notebook;
  if (!key.starts_with(notebook) || key.size() == notebook.size() || key[notebook.size()] != '\n') return false;
  const std::string_view path = key.substr(notebook.size() + 1);
  const std::string_view section = place.section;
  switch (scope) {
    case SearchScope::Section:
      return path == section;
    case SearchScope::Group:
      // The section's folder with its "/"; a section at the top (npos + 1 is 0) makes it the notebook.
      return path.starts_with(section.substr(0, section.rfind('/') + 1));
    case SearchScope::Notebook:
    case SearchScope::All:
      return true;
  }
  return false;  // not a scope: nothing is inside it
}

namespace {
std::uint32_t word_head(std::string_view word, unsigned char pad) {
  std::uint32_t head = 0;
  for (std::size_t i = 0; i < 4; ++i) head = head << 8 | (i < word.size() ? static_cast<unsigned char>(word[i]) : pad);
  return head;
}
}  // namespace

bool SearchWords::has_prefix(std::string_view prefix) const {
  if (prefix.empty()) return size() > 0;
  // Words beginning with the prefix's first four bytes (or with all of a shorter prefix) have heads
  // from `low` up to `high`; a word has no zero bytes, so shorter words sort before their extensions.
  const std::uint32_t low = word_head(prefix, 0);
  const auto first = std::ranges::lower_bound(heads, low);
  if (first == heads.end()) return false;
  if (prefix.size() <= 4) return *first <= word_head(prefix, 0xFF);
  // The first four bytes agree; the rest is compared in line, words being short.
  for (auto at = first; at != heads.end() && *at == low; ++at) {
    const std::string_view w = word(static_cast<std::size_t>(at - heads.begin()));
    if (w.size() < prefix.size()) continue;
    std::size_t i = 4;
    while (i < prefix.size() && w[i] == prefix[i]) ++i;
    if (i == prefix.size()) return true;
  }
  return false;
}

SearchWords search_words(std::string_view folded_text) {
  // Sorted by their first eight bytes as one number first: most comparisons are then of two numbers, and
  // only equal words and the rare longer ones that share eight bytes compare their rest.
  struct Word {
    std::uint64_t key;
    std::string_view text;
  };
  std::vector<Word> words;
  words.reserve(folded_text.size() / 6 + 1);
  const auto add = [&](std::size_t start, std::size_t end) {
    const std::string_view w = folded_text.substr(start, end - start);
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) key = key << 8 | (i < w.size() ? static_cast<unsigned char>(w[i]) : 0U);
    words.push_back({key, w});
  };
  std::size_t start = std::string_view::npos;
  for (std::size_t at = 0; at < folded_text.size();) {
    const unsigned char byte = static_cast<unsigned char>(folded_text[at]);
    std::size_t length = 1;
    bool word_character = is_word_byte(byte);
    if (byte >= 0x80) {
      const onestore::Decoded d = onestore::decode_utf8(folded_text, at);
      length = d.length;
      word_character = is_word_character(d.c);
    }
    if (word_character && start == std::string_view::npos) start = at;
    if (!word_character && start != std::string_view::npos) {
      add(start, at);
      start = std::string_view::npos;
    }
    at += length;
  }
  if (start != std::string_view::npos) add(start, folded_text.size());
  std::ranges::sort(words, [](const Word& a, const Word& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.text.size() <= 8 && b.text.size() <= 8) return a.text.size() < b.text.size();
    return a.text.substr(std::min<std::size_t>(8, a.text.size())) < b.text.substr(std::min<std::size_t>(8, b.text.size()));
  });
  const auto [last, end] = std::ranges::unique(words, {}, &Word::text);
  words.erase(last, end);
  // Words that begin others are kept: a prefix lookup finds the first of a run either way, and keeping
  // them costs less than the test.
  std::size_t bytes = 0;
  for (const Word& w : words) bytes += w.text.size();
  if (bytes > UINT32_MAX) return {};  // not worth a wider table: such a text is searched through
  SearchWords out;
  out.starts.reserve(words.size() + 1);
  out.heads.reserve(words.size());
  out.bytes.reserve(bytes);
  for (const Word& w : words) {
    out.starts.push_back(static_cast<std::uint32_t>(out.bytes.size()));
    out.heads.push_back(static_cast<std::uint32_t>(w.key >> 32));
    out.bytes += w.text;
  }
  out.starts.push_back(static_cast<std::uint32_t>(out.bytes.size()));
  out.built = true;
  return out;
}

bool text_has_term(std::string_view term, std::string_view folded_text) {
  if (term.empty()) return true;
  for (std::size_t at = folded_text.find(term); at != std::string_view::npos; at = folded_text.find(term, at + 1)) {
    if (is_word_start(folded_text, at, term)) return true;
  }
  return false;
}

bool text_has_all_terms(std::span<const std::string> terms, std::string_view folded_text) {
  return std::all_of(terms.begin(), terms.end(),
                     [&](const std::string& term) { return text_has_term(term, folded_text); });
}

namespace {

// A term's lookup with the postings' marks of it, when the postings can answer for it.
struct PostedTerm {
  TermLookup lookup;
  std::vector<std::uint8_t> marks;  // empty: every entry is tested through its own words and texts
};

// Whether the term is at a word start of the entry's title (bit 1) and of its text (bit 2): the text is
// looked at only when the title lacks the term (`title` true then ends the test).
bool title_has(const SearchEntry& e, const PostedTerm& t, bool posted) {
  if (!posted) return text_has_term(t.lookup.term, e.folded_title);
  // A longer term than its first word is where one of those words begins, but only the text says which.
  return (t.marks[e.posting] & 1) != 0 && (t.lookup.whole || text_has_term(t.lookup.term, e.folded_title));
}
bool body_has(const SearchEntry& e, const PostedTerm& t, bool posted) {
  if (!posted) return body_has_term(e, t.lookup);
  return (t.marks[e.posting] & 2) != 0 && (t.lookup.whole || text_has_term(t.lookup.term, e.folded_body));
}

std::vector<SearchResultRow> collect_rows(std::span<const SearchEntry> entries, const SearchPostings* postings,
                                          std::span<const std::string> terms, const SearchPlace& place,
                                          SearchScope scope, const SearchTextServices& text, std::size_t texts_for) {
  if (terms.empty()) return {};
  std::vector<PostedTerm> posted_terms;
  posted_terms.reserve(terms.size());
  for (const std::string& term : terms) {
    PostedTerm& t = posted_terms.emplace_back(PostedTerm{term_lookup(term), {}});
    if (postings && !t.lookup.word.empty()) t.marks = postings->holders(t.lookup.word);
  }
  std::vector<Hit> hits;
  hits.reserve(entries.size());
  // Entries lie apart on the heap: what a later entry's own test reads is fetched while this one is tested.
  constexpr std::size_t kAhead = 6;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + kAhead < entries.size() && !(postings && postings->covers(entries[i + kAhead]))) {
      const SearchEntry& later = entries[i + kAhead];
      __builtin_prefetch(later.folded_title.data());
      if (!later.body_words.heads.empty()) __builtin_prefetch(&later.body_words.heads[later.body_words.heads.size() / 2]);
    }
    const SearchEntry& e = entries[i];
    if (!search_scope_contains(place, scope, e.key)) continue;
    const bool covered = postings && postings->covers(e);
    // Terms may be spread over the title and the text; each text is looked at once for each term.
    bool all_in_title = true;
    bool all_found = true;
    for (const PostedTerm& t : posted_terms) {
      const bool posted = covered && !t.marks.empty();
      if (title_has(e, t, posted)) continue;
      all_in_title = false;
      if (!body_has(e, t, posted)) {
        all_found = false;
        break;
      }
    }
    if (all_found) hits.push_back({e.modified, i, all_in_title});
  }
  // Title matches first, then the newest, then in index order: the position makes the order total.
  std::ranges::sort(hits, [](const Hit& a, const Hit& b) {
    if (a.title_match != b.title_match) return a.title_match;
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.position < b.position;
  });

  if (!hits.empty() && (!text.find_text_matches || !text.search_snippet)) {
    onestore::end_on_broken("search text services", "a service is missing");
  }
  std::vector<SearchResultRow> rows;
  rows.reserve(hits.size());
  for (const Hit& hit : hits) {
    const SearchEntry& e = entries[hit.position];
    SearchResultRow& row = rows.emplace_back();
    row.key = e.key;
    row.title = e.title;
    row.page = e.page;
    row.modified = e.modified;
    row.position = hit.position;
    row.title_match = hit.title_match;
    if (rows.size() <= texts_for) give_search_row_texts(row, e, terms, text);
  }
  return rows;
}

std::atomic<std::uint32_t> next_postings_stamp{1};

// Postings outnumbering the live entries by this many as well are dropped and the entries posted afresh.
constexpr std::uint32_t kDeadSlack = 4096;
// Entry numbers stay below this (two bits of each posting mark title and text).
constexpr std::uint32_t kMostPostings = UINT32_MAX >> 2;

}  // namespace

std::vector<SearchResultRow> collect_search_results(std::span<const SearchEntry> entries,
                                                    std::span<const std::string> terms, const SearchPlace& place,
                                                    SearchScope scope, const SearchTextServices& text,
                                                    std::size_t texts_for) {
  return collect_rows(entries, nullptr, terms, place, scope, text, texts_for);
}

std::vector<SearchResultRow> collect_search_results(std::span<const SearchEntry> entries,
                                                    const SearchPostings& postings,
                                                    std::span<const std::string> terms, const SearchPlace& place,
                                                    SearchScope scope, const SearchTextServices& text,
                                                    std::size_t texts_for) {
  return collect_rows(entries, &postings, terms, place, scope, text, texts_for);
}

SearchPostings::SearchPostings() : stamp_(next_postings_stamp.fetch_add(1, std::memory_order_relaxed)) {}

void SearchPostings::post(std::span<SearchEntry> entries) {
  std::size_t live = 0;
  for (const SearchEntry& e : entries) live += covers(e) ? 1 : 0;
  const std::size_t dead = next_ > live ? next_ - live : 0;
  if (dead > live + kDeadSlack || next_ + (entries.size() - std::min(live, entries.size())) >= kMostPostings)
    *this = SearchPostings();
  const std::size_t known = words_.size();
  for (SearchEntry& e : entries)
    if (!covers(e) && next_ < kMostPostings) add(e);
  if (words_.size() == known) return;
  // New words are put in order among themselves, then merged with the rest.
  const auto by_word = [&](std::uint32_t a, std::uint32_t b) { return words_[a] < words_[b]; };
  const std::size_t old_end = sorted_.size();
  for (std::size_t id = known; id < words_.size(); ++id) sorted_.push_back(static_cast<std::uint32_t>(id));
  std::sort(sorted_.begin() + static_cast<std::ptrdiff_t>(old_end), sorted_.end(), by_word);
  std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(old_end), sorted_.end(), by_word);
}

std::uint32_t SearchPostings::word_id(std::string_view word) {
  if (const auto found = ids_.find(word); found != ids_.end()) return found->second;
  const auto id = static_cast<std::uint32_t>(words_.size());
  ids_.emplace(std::string(word), id);
  words_.emplace_back(word);
  postings_.emplace_back();
  return id;
}

void SearchPostings::add(SearchEntry& e) {
  // A text too long for its words is searched through, and so is every entry whose words are not kept.
  if (!e.body_words.built) return;
  const SearchWords title = search_words(e.folded_title);
  if (!title.built) return;
  const std::uint32_t number = next_++;
  const std::uint32_t in_text = number << 2 | 2;
  for (std::size_t i = 0; i < e.body_words.size(); ++i) postings_[word_id(e.body_words.word(i))].push_back(in_text);
  for (std::size_t i = 0; i < title.size(); ++i) {
    std::vector<std::uint32_t>& posted = postings_[word_id(title.word(i))];
    if (!posted.empty() && posted.back() == in_text) {
      posted.back() |= 1;
    } else {
      posted.push_back(number << 2 | 1);
    }
  }
  e.posted_in = stamp_;
  e.posting = number;
}

std::vector<std::uint8_t> SearchPostings::holders(std::string_view prefix) const {
  std::vector<std::uint8_t> marks(next_, 0);
  auto at = std::ranges::lower_bound(sorted_, prefix, {}, [&](std::uint32_t id) { return std::string_view(words_[id]); });
  for (; at != sorted_.end() && words_[*at].starts_with(prefix); ++at)
    for (const std::uint32_t posted : postings_[*at]) marks[posted >> 2] |= static_cast<std::uint8_t>(posted & 3);
  return marks;
}

void give_search_row_texts(SearchResultRow& row, const SearchEntry& entry, std::span<const std::string> terms,
                           const SearchTextServices& text) {
  SearchSnippet snippet = text.search_snippet(entry, terms);
  row.title_ranges = text.find_text_matches(terms, entry.title);
  row.snippet = std::move(snippet.text);
  row.snippet_ranges = std::move(snippet.ranges);
  row.has_texts = true;
}

const SearchEntry* search_row_entry(std::span<const SearchEntry> entries, const SearchResultRow& row) {
  const auto same = [&](const SearchEntry& e) { return e.page == row.page && e.key == row.key; };
  if (row.position < entries.size() && same(entries[row.position])) return &entries[row.position];
  // The index changed since the search; the next search replaces the rows.
  const auto found = std::ranges::find_if(entries, same);
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace notebook
