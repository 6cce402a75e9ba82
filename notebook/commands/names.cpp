#include "notebook/commands/names.hpp"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>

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

// CJK first: it is one comparison, and the scripts' characters are letters to ICU.
bool is_word_character(char32_t c) { return !is_cjk(c) && (onestore::is_alphabetic(c) || onestore::is_numeric(c)); }

onestore::Decoded next_code_point(std::string_view text, std::size_t at) {
  const unsigned char byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {byte, 1};
  return onestore::decode_utf8(text, at);
}

// The ASCII word characters, letters and digits, by byte.
constexpr std::array<bool, 128> kWordBytes = [] {
  std::array<bool, 128> bytes{};
  for (unsigned char c = 0; c < 128; ++c)
    bytes[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return bytes;
}();

// Calls `f(start, end)` for each of a folded text's words in order: its longest runs of word characters.
// Most of a folded text is ASCII, which is classed by its byte without decoding. Where words start and
// end is found first without a branch on the class of each character, since words end where no branch
// predictor could guess, and then the words are called for in turn.
template <typename F>
void for_each_word(std::string_view text, F&& f) {
  const std::size_t size = text.size();
  // The thread's list keeps its capacity from text to text: a text's edges cost no allocation.
  thread_local std::vector<std::size_t> edges;  // a word's start, then its end, word after word
  edges.resize(size + 1);
  std::size_t count = 0;
  bool inside = false;
  for (std::size_t at = 0; at < size;) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    bool word = false;
    std::size_t length = 1;
    if (byte < 0x80) [[likely]] {
      word = kWordBytes[byte];
    } else {
      const onestore::Decoded d = onestore::decode_utf8(text, at);
      length = d.length;
      word = is_word_character(d.c);
    }
    edges[count] = at;
    count += word != inside ? 1 : 0;
    inside = word;
    at += length;
  }
  if (inside) edges[count++] = size;
  for (std::size_t i = 0; i < count; i += 2) f(edges[i], edges[i + 1]);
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
  const std::span<const std::uint32_t> all = heads();
  const auto first = std::ranges::lower_bound(all, low);
  if (first == all.end()) return false;
  if (prefix.size() <= 4) return *first <= word_head(prefix, 0xFF);
  // The first four bytes agree; the rest is compared in line, words being short.
  for (auto at = first; at != all.end() && *at == low; ++at) {
    const std::string_view w = word(static_cast<std::size_t>(at - all.begin()));
    if (w.size() < prefix.size()) continue;
    std::size_t i = 4;
    while (i < prefix.size() && w[i] == prefix[i]) ++i;
    if (i == prefix.size()) return true;
  }
  return false;
}

namespace {
// A word's first eight bytes as one big-endian number, zeros after the end of a shorter word: the
// numbers are in the words' byte order, since a word has no zero bytes.
std::uint64_t word_key(std::string_view text, std::size_t start, std::size_t size) {
  std::uint64_t key = 0;
  if (text.size() - start >= 8) {
    // One load, then the bytes past the word cleared: bytes stored one by one and read back as one
    // number would wait for each store.
    std::memcpy(&key, text.data() + start, 8);
    if constexpr (std::endian::native == std::endian::little) key = std::byteswap(key);
    return size >= 8 ? key : key & ~std::uint64_t{0} << (8 * (8 - size));
  }
  for (std::size_t i = 0; i < std::min<std::size_t>(8, size); ++i)
    key |= std::uint64_t{static_cast<unsigned char>(text[start + i])} << (56 - 8 * i);
  return key;
}
}  // namespace

SearchWords search_words(std::string_view folded_text) {
  // Sorted by their first eight bytes as one number first: most comparisons are then of two numbers, and
  // only the rare longer words that share eight bytes compare their rest.
  struct Word {
    std::uint64_t key;
    std::string_view text;
  };
  const auto rest = [](const Word& w) { return w.text.size() <= 8 ? std::string_view() : w.text.substr(8); };
  // The thread's lists keep their capacity from text to text, as the index thread calls this for page
  // after page: a text's words then cost no allocation but the result's.
  thread_local std::vector<Word> found;
  thread_local std::vector<std::size_t> table;
  std::vector<Word>& words = found;
  words.clear();
  for_each_word(folded_text, [&](std::size_t start, std::size_t end) {
    words.push_back({word_key(folded_text, start, end - start), folded_text.substr(start, end - start)});
  });
  // A text repeats most of its words: each is kept once, through a table of hashes at most half full,
  // before the sort, which then orders only the distinct words. Equal keys and sizes are equal words
  // of up to eight bytes.
  const int bits = std::max(4, static_cast<int>(std::bit_width(2 * words.size() - (words.empty() ? 0 : 1))));
  std::vector<std::size_t>& slots = table;  // a distinct word's place + 1; 0 empty
  slots.assign(std::size_t{1} << bits, 0);
  const std::size_t mask = slots.size() - 1;
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word w = words[i];
    std::uint64_t hash = (w.key ^ w.text.size()) * 0x9E3779B97F4A7C15ULL;
    if (w.text.size() > 8) hash ^= std::hash<std::string_view>{}(rest(w));
    for (std::size_t slot = hash >> (64 - bits);; slot = (slot + 1) & mask) {
      if (slots[slot] == 0) {
        words[distinct] = w;
        slots[slot] = ++distinct;
        break;
      }
      const Word& kept = words[slots[slot] - 1];
      if (kept.key == w.key && kept.text.size() == w.text.size() && rest(kept) == rest(w)) break;
    }
  }
  words.resize(distinct);
  std::ranges::sort(words, [&](const Word& a, const Word& b) { return a.key != b.key ? a.key < b.key : rest(a) < rest(b); });
  // Words that begin others are kept: a prefix lookup finds the first of a run either way, and keeping
  // them costs less than the test.
  std::size_t bytes = 0;
  for (const Word& w : words) bytes += w.text.size();
  if (bytes > UINT32_MAX) return {};  // not worth a wider table: such a text is searched through
  SearchWords out;
  const std::size_t count = words.size();
  out.count = static_cast<std::uint32_t>(count);
  out.block.resize(2 * count + 1 + (bytes + 3) / 4);
  std::uint32_t* const heads = out.block.data();
  std::uint32_t* const starts = heads + count;
  char* const text = reinterpret_cast<char*>(starts + count + 1);
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    heads[i] = static_cast<std::uint32_t>(words[i].key >> 32);
    starts[i] = at;
    std::memcpy(text + at, words[i].text.data(), words[i].text.size());
    at += static_cast<std::uint32_t>(words[i].text.size());
  }
  starts[count] = at;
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
      if (later.body_words.count != 0) __builtin_prefetch(&later.body_words.block[later.body_words.count / 2]);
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

namespace {
// A hash of a word read a few whole numbers at a time, the first and last bytes overlapping in a short
// word: words are short, and one or two reads cover most.
std::uint64_t word_hash(std::string_view word) {
  const char* const p = word.data();
  const std::size_t n = word.size();
  const auto load64 = [&](std::size_t at) {
    std::uint64_t v;
    std::memcpy(&v, p + at, 8);
    return v;
  };
  const auto load32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, p + at, 4);
    return std::uint64_t{v};
  };
  const auto mix = [](std::uint64_t h) {
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ h >> 31;
  };
  std::uint64_t hash = mix(n * 0x9E3779B97F4A7C15ULL);
  if (n >= 8) {
    for (std::size_t at = 0; at + 8 < n; at += 8) hash = mix(hash ^ load64(at));
    hash = mix(hash ^ load64(n - 8));
  } else if (n >= 4) {
    hash = mix(hash ^ (load32(0) << 32 | load32(n - 4)));
  } else if (n > 0) {
    const auto byte = [&](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(p[at])}; };
    hash = mix(hash ^ (byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1)));
  }
  return hash;
}
}  // namespace

void SearchPostings::grow_table() {
  table_.assign(table_.empty() ? 1024 : table_.size() * 2, 0);
  const std::size_t mask = table_.size() - 1;
  for (std::uint32_t id = 0; id < hashes_.size(); ++id) {
    std::size_t slot = hashes_[id] & mask;
    while (table_[slot] != 0) slot = (slot + 1) & mask;
    table_[slot] = id + 1;
  }
}

std::uint32_t SearchPostings::word_id(std::string_view word) {
  if (table_.empty()) grow_table();
  const std::uint64_t hash = word_hash(word);
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = hash & mask;
  for (; table_[slot] != 0; slot = (slot + 1) & mask) {
    const std::uint32_t id = table_[slot] - 1;
    if (hashes_[id] == hash && words_[id] == word) return id;
  }
  const auto id = static_cast<std::uint32_t>(words_.size());
  words_.emplace_back(word);
  hashes_.push_back(hash);
  postings_.emplace_back();
  if (2 * words_.size() > table_.size()) {
    grow_table();
  } else {
    table_[slot] = id + 1;
  }
  return id;
}

void SearchPostings::add(SearchEntry& e) {
  // A text too long for its words is searched through, and so is every entry whose words are not kept.
  if (!e.body_words.built || e.folded_title.size() > UINT32_MAX) return;
  const std::uint32_t number = next_++;
  const std::uint32_t in_text = number << 2 | 2;
  for (std::size_t i = 0; i < e.body_words.size(); ++i) postings_[word_id(e.body_words.word(i))].push_back(in_text);
  // The title's words are posted as they come: a word already posted for this entry (by the text, or
  // earlier in the title) is marked rather than posted again.
  const std::string_view title = e.folded_title;
  for_each_word(title, [&](std::size_t start, std::size_t end) {
    std::vector<std::uint32_t>& posted = postings_[word_id(title.substr(start, end - start))];
    if (!posted.empty() && posted.back() >> 2 == number) {
      posted.back() |= 1;
    } else {
      posted.push_back(number << 2 | 1);
    }
  });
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
