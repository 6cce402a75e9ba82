// The identity index of a page model, which the lowering of page changes builds of the page before and
// after a change, and the two containers it is made of, which serve elsewhere too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// An ordered map held as one vector sorted by key: lookups bisect it and walks are plain loops. Meant for
// maps built whole and then read, as the index's are (built once from what one walk over the page
// gathered, then only looked up and walked in identity order); an insertion moves the entries after it.
template <class K, class V>
class SortedMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  SortedMap() = default;
  // From entries in any order; of entries with equal keys the first one stays.
  explicit SortedMap(std::vector<value_type> entries) : entries_(std::move(entries)) {
    if (order_apart_runs()) return;
    std::ranges::stable_sort(entries_, {}, &value_type::first);
    const auto repeated = std::ranges::unique(entries_, {}, &value_type::first);
    entries_.erase(repeated.begin(), repeated.end());
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  iterator find(const K& key) {
    const auto at = lower_bound(key);
    return at != entries_.end() && at->first == key ? at : entries_.end();
  }
  const_iterator find(const K& key) const { return const_cast<SortedMap&>(*this).find(key); }
  bool contains(const K& key) const { return find(key) != end(); }
  const V& at(const K& key) const {
    const auto found = find(key);
    if (found == end()) end_on_broken("sorted map", "a key looked up with at() is present");
    return found->second;
  }
  V& at(const K& key) { return const_cast<V&>(std::as_const(*this).at(key)); }

  V& operator[](const K& key) { return try_emplace(key).first->second; }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
    const auto at = lower_bound(key);
    if (at != entries_.end() && at->first == key) return {at, false};
    return {entries_.emplace(at, std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...)),
            true};
  }
  template <class T>
  std::pair<iterator, bool> insert_or_assign(const K& key, T&& value) {
    auto [at, inserted] = try_emplace(key);
    at->second = std::forward<T>(value);
    return {at, inserted};
  }
  std::size_t erase(const K& key) {
    const auto found = find(key);
    if (found == end()) return 0;
    entries_.erase(found);
    return 1;
  }

  friend bool operator==(const SortedMap&, const SortedMap&) = default;

 private:
  iterator lower_bound(const K& key) { return std::ranges::lower_bound(entries_, key, {}, &value_type::first); }

  // Entries gathered in document order come in long rising runs: identities are handed out in sequence
  // under one GUID at a time. A run here is such a stretch under one GUID, so that two runs overlap only
  // where something was moved. When no two runs overlap, the runs put in order of their first keys are
  // the sorted map, with no key repeated; else this leaves the entries as they are and says so.
  bool order_apart_runs() {
    struct Run {
      std::size_t begin = 0;
      std::size_t end = 0;
    };
    const auto continues = [](const K& last, const K& next) {
      if constexpr (std::is_same_v<K, ExGuid>) {
        if (last.guid != next.guid) return false;
      }
      return last < next;
    };
    std::vector<Run> runs;
    for (std::size_t begin = 0; begin < entries_.size();) {
      std::size_t end = begin + 1;
      while (end < entries_.size() && continues(entries_[end - 1].first, entries_[end].first)) ++end;
      runs.push_back({begin, end});
      // Many short runs: the keys are in no useful order.
      if (8 * runs.size() > entries_.size() + 64) return false;
      begin = end;
    }
    if (runs.size() <= 1) return true;
    std::ranges::sort(runs, [&](const Run& a, const Run& b) {
      return entries_[a.begin].first < entries_[b.begin].first;
    });
    for (std::size_t k = 1; k < runs.size(); ++k) {
      if (!(entries_[runs[k - 1].end - 1].first < entries_[runs[k].begin].first)) return false;
    }
    std::vector<value_type> ordered;
    ordered.reserve(entries_.size());
    for (const Run& run : runs) {
      for (std::size_t i = run.begin; i < run.end; ++i) ordered.push_back(std::move(entries_[i]));
    }
    entries_ = std::move(ordered);
    return true;
  }

  std::vector<value_type> entries_;
};

// An open-addressing table from identity to a small value, one probe sequence per lookup, so that finding
// one of a large page's objects touches little beyond the slot; the index's walk checks repeats through
// such tables. Emplacing keeps the first value of an identity. Slots hold the value inline: keep it small.
template <class V>
class IdentityTable {
 public:
  // Keeps the slots, so that filling the table again takes no new memory.
  void clear() {
    std::ranges::fill(slots_, Slot{});
    size_ = 0;
  }
  void reserve(std::size_t count) {
    std::size_t wanted = 16;
    while (wanted < 2 * count) wanted *= 2;
    if (wanted > slots_.size()) rehash(wanted);
  }
  std::size_t size() const { return size_; }

  // The value held for `id`, and whether this call put it there.
  std::pair<V*, bool> emplace(const ExGuid& id, const V& value) {
    if (2 * (size_ + 1) > slots_.size()) rehash(std::max<std::size_t>(16, slots_.size() * 2));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(id) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (!slot.used) {
        slot = Slot{id, value, true};
        ++size_;
        return {&slot.value, true};
      }
      if (slot.id == id) return {&slot.value, false};
    }
  }
  // Sets the value of `id`, whether it had one or not.
  void assign(const ExGuid& id, const V& value) {
    auto [held, fresh] = emplace(id, value);
    if (!fresh) *held = value;
  }
  const V* find(const ExGuid& id) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(id) & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.used) return nullptr;
      if (slot.id == id) return &slot.value;
    }
  }
  V* find(const ExGuid& id) { return const_cast<V*>(std::as_const(*this).find(id)); }
  bool contains(const ExGuid& id) const { return find(id) != nullptr; }

 private:
  struct Slot {
    ExGuid id;
    V value{};
    bool used = false;
  };

  static std::size_t hash(const ExGuid& id) {
    std::uint64_t h = id.guid.half(0) * 0x9E3779B97F4A7C15ull;
    h ^= id.guid.half(1) + (std::uint64_t{id.n} << 32 | id.n);
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
  void rehash(std::size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});  // a power of two, at most half full
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.used) emplace(slot.id, slot.value);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// Which page object, outline or paragraph an identity names, which paragraphs hang under an outline, a
// table cell or a paragraph and in which order, and under what each paragraph hangs. The index points
// into the page, which must outlive it and stay unchanged.
struct PageModelIndex {
  std::vector<ExGuid> objects;          // every page object's identity, in page order
  std::vector<ExGuid> outside_parents;  // parents outside the paragraph's container, first met first
  const Page* page = nullptr;
  SortedMap<ExGuid, const Outline*> outlines;          // title outlines included
  std::set<ExGuid> title_outlines;
  SortedMap<ExGuid, const PageParagraph*> paragraphs;  // of every outline and cell, at any depth
  SortedMap<ExGuid, std::vector<ExGuid>> children;     // per outline, cell and paragraph
  SortedMap<ExGuid, ExGuid> parents;                   // a paragraph's parent, else its container
  bool outside_parents_allowed = false;                // as index_page_model was asked
  // Some identity names two things (page objects, outlines, paragraphs, their contents, rows, cells and
  // strokes counted), which a page model never does but the checks of index_page_model do not all refuse.
  bool identities_repeat = false;
};

// Checks that no outline, paragraph or cell identity repeats and that a paragraph's parent comes before
// it in its container. With `outside_parents_allowed`, a parent found nowhere before is taken as one
// outside the container (refused only when it is a later paragraph of the same list).
Result<PageModelIndex> index_page_model(const Page& page, bool outside_parents_allowed);

}  // namespace onestore
