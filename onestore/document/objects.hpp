// The decoded objects of a revision by identity: a map's interface (find, at, contains, emplace, erase,
// iteration in ascending identity over (identity, object) pairs) over objects that live in blocks rather
// than in a node each. A decoded revision holds some fifty to thousands of objects of several hundred
// bytes; a tree node per object made building and freeing a document cost more than decoding it.
//
// Layout: `keys_` and `order_` list the identities and their objects in ascending identity, side by side;
// the objects themselves sit in blocks of slots that never move, so a reference to an object stays valid
// until that object is erased (not when others are added, unlike a vector). An erased object's slot is
// reused by the next one added. A revision decoded whole takes one block of exactly its size.
//
// Adding or erasing one object moves the two lists' entries behind it (a few bytes each), so a revision
// changed object by object, as the active view of an edited page is, stays cheap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

class DocumentObjects {
 public:
  using key_type = ExGuid;
  using mapped_type = DocumentObject;
  using value_type = std::pair<const ExGuid, DocumentObject>;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = value_type&;
  using const_reference = const value_type&;

  template <bool Const>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = DocumentObjects::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;

    Iterator() = default;
    // A mutable iterator converts to a const one.
    template <bool C = Const, class = std::enable_if_t<C>>
    Iterator(const Iterator<false>& other) : at_(other.at_) {}

    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    reference operator[](difference_type n) const { return *at_[n]; }
    Iterator& operator++() { ++at_; return *this; }
    Iterator operator++(int) { Iterator before = *this; ++at_; return before; }
    Iterator& operator--() { --at_; return *this; }
    Iterator operator--(int) { Iterator before = *this; --at_; return before; }
    Iterator& operator+=(difference_type n) { at_ += n; return *this; }
    Iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }

   private:
    friend class DocumentObjects;
    friend class Iterator<!Const>;
    explicit Iterator(DocumentObjects::value_type* const* at) : at_(at) {}
    DocumentObjects::value_type* const* at_ = nullptr;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  DocumentObjects() = default;
  DocumentObjects(std::initializer_list<value_type> values) {
    for (const value_type& value : values) emplace(value.first, value.second);
  }
  DocumentObjects(const DocumentObjects& other) { copy_from(other); }
  DocumentObjects(DocumentObjects&& other) noexcept { swap(other); }
  DocumentObjects& operator=(const DocumentObjects& other) {
    if (this != &other) {
      DocumentObjects copy(other);
      swap(copy);
    }
    return *this;
  }
  DocumentObjects& operator=(DocumentObjects&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
    }
    return *this;
  }
  ~DocumentObjects() { destroy_all(); }

  void swap(DocumentObjects& other) noexcept {
    keys_.swap(other.keys_);
    order_.swap(other.order_);
    blocks_.swap(other.blocks_);
    free_.swap(other.free_);
  }
  friend void swap(DocumentObjects& a, DocumentObjects& b) noexcept { a.swap(b); }

  iterator begin() { return iterator(order_.data()); }
  iterator end() { return iterator(order_.data() + order_.size()); }
  const_iterator begin() const { return const_iterator(order_.data()); }
  const_iterator end() const { return const_iterator(order_.data() + order_.size()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  size_type size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }

  iterator lower_bound(const ExGuid& id) { return begin() + lower_position(id); }
  const_iterator lower_bound(const ExGuid& id) const { return begin() + lower_position(id); }
  iterator upper_bound(const ExGuid& id) {
    return begin() + (std::upper_bound(keys_.begin(), keys_.end(), id) - keys_.begin());
  }
  const_iterator upper_bound(const ExGuid& id) const {
    return begin() + (std::upper_bound(keys_.begin(), keys_.end(), id) - keys_.begin());
  }
  iterator find(const ExGuid& id) { return begin() + found_position(id); }
  const_iterator find(const ExGuid& id) const { return begin() + found_position(id); }
  bool contains(const ExGuid& id) const { return found_position(id) != order_.size(); }
  size_type count(const ExGuid& id) const { return contains(id) ? 1 : 0; }

  DocumentObject& at(const ExGuid& id) {
    const std::size_t at = found_position(id);
    if (at == order_.size()) throw std::out_of_range("DocumentObjects::at");
    return order_[at]->second;
  }
  const DocumentObject& at(const ExGuid& id) const { return const_cast<DocumentObjects&>(*this).at(id); }
  DocumentObject& operator[](const ExGuid& id) { return try_emplace(id).first->second; }

  template <class... Args>
  std::pair<iterator, bool> try_emplace(const ExGuid& id, Args&&... args) {
    const std::size_t at = lower_position(id);
    if (at != keys_.size() && keys_[at] == id) return {begin() + at, false};
    value_type* node = new (acquire()) value_type(std::piecewise_construct, std::forward_as_tuple(id),
                                                  std::forward_as_tuple(std::forward<Args>(args)...));
    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(at), id);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), node);
    return {begin() + at, true};
  }
  template <class Object>
  std::pair<iterator, bool> emplace(const ExGuid& id, Object&& object) {
    return try_emplace(id, std::forward<Object>(object));
  }
  std::pair<iterator, bool> insert(const value_type& value) { return try_emplace(value.first, value.second); }
  template <class Object>
  std::pair<iterator, bool> insert_or_assign(const ExGuid& id, Object&& object) {
    auto [at, added] = try_emplace(id, std::forward<Object>(object));
    if (!added) at->second = std::forward<Object>(object);
    return {at, added};
  }

  iterator erase(const_iterator at) {
    const std::ptrdiff_t position = at.at_ - order_.data();
    release(order_[static_cast<std::size_t>(position)]);
    keys_.erase(keys_.begin() + position);
    order_.erase(order_.begin() + position);
    return begin() + position;
  }
  iterator erase(iterator at) { return erase(const_iterator(at)); }
  size_type erase(const ExGuid& id) {
    const auto found = find(id);
    if (found == end()) return 0;
    erase(found);
    return 1;
  }
  // Erases every object `pred` holds true of, in one pass.
  template <class Pred>
  size_type erase_if(Pred pred) {
    std::size_t kept = 0;
    for (std::size_t at = 0; at < order_.size(); ++at) {
      if (pred(std::as_const(*order_[at]))) {
        release(order_[at]);
        continue;
      }
      keys_[kept] = keys_[at];
      order_[kept] = order_[at];
      ++kept;
    }
    const std::size_t erased = order_.size() - kept;
    keys_.resize(kept);
    order_.resize(kept);
    return erased;
  }

  void clear() {
    destroy_all();
    keys_.clear();
    order_.clear();
    blocks_.clear();
    free_.clear();
  }

  // Room for `n` objects in all without another block; for a container about to be filled.
  void reserve(std::size_t n) {
    keys_.reserve(n);
    order_.reserve(n);
    const std::size_t room = free_.size() + (blocks_.empty() ? 0 : blocks_.back().capacity - blocks_.back().used);
    if (n > order_.size() + room) add_block(n - order_.size() - room);
  }

  // Adds a default object for `id`, which must come after every identity held: how a decoder fills a
  // revision it walks in ascending identity.
  DocumentObject& append(const ExGuid& id) {
    if (!keys_.empty() && !(keys_.back() < id)) end_on_broken("document objects", "appended in ascending identity");
    value_type* node = new (acquire()) value_type(std::piecewise_construct, std::forward_as_tuple(id),
                                                  std::forward_as_tuple());
    keys_.push_back(id);
    order_.push_back(node);
    return node->second;
  }

 private:
  union Slot {
    Slot() {}
    ~Slot() {}
    value_type value;
  };
  struct Block {
    std::unique_ptr<Slot[]> slots;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  static constexpr std::size_t kMinimumBlock = 8;

  std::size_t lower_position(const ExGuid& id) const {
    return static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), id) - keys_.begin());
  }
  // The position of `id`, or size() when it is not held.
  std::size_t found_position(const ExGuid& id) const {
    const std::size_t at = lower_position(id);
    return at != keys_.size() && keys_[at] == id ? at : keys_.size();
  }

  void add_block(std::size_t capacity) {
    blocks_.push_back(Block{std::make_unique<Slot[]>(capacity), capacity, 0});
  }
  // Uninitialised room for one value.
  void* acquire() {
    if (!free_.empty()) {
      Slot* slot = free_.back();
      free_.pop_back();
      return slot;
    }
    if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
      add_block(std::max(kMinimumBlock, order_.size() / 2));
    }
    Block& block = blocks_.back();
    return &block.slots[block.used++];
  }
  void release(value_type* node) {
    node->~value_type();
    free_.push_back(reinterpret_cast<Slot*>(node));
  }
  void destroy_all() {
    for (value_type* node : order_) node->~value_type();
  }
  void copy_from(const DocumentObjects& other) {
    reserve(other.size());
    for (const value_type* node : other.order_) {
      order_.push_back(new (acquire()) value_type(*node));
      keys_.push_back(node->first);
    }
  }

  std::vector<ExGuid> keys_;          // ascending
  std::vector<value_type*> order_;    // the object of each key, in the same order
  std::vector<Block> blocks_;
  std::vector<Slot*> free_;           // slots of erased objects, destroyed
};

// The alternative K of the object of `id`, or null, also for a missing object.
template <class K>
const K* kind_of(const DocumentObjects& objects, const ExGuid& id) {
  auto found = objects.find(id);
  return found == objects.end() ? nullptr : kind_of<K>(found->second);
}

}  // namespace onestore
