// A revision's decoded objects by identity: every change keeps them in ascending identity, found by
// identity, with each object where it was until it is erased (its slot then serves a later object), and a
// copy is a separate set of objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "onestore/document/objects.hpp"

namespace onestore {
namespace {
namespace document_objects_test {

ExGuid id(std::uint32_t n) { return ExGuid{Guid{}, n}; }

DocumentObject object_with(std::uint32_t jcid) {
  DocumentObject object;
  object.jcid = jcid;
  object.children = {id(jcid), id(jcid + 1)};
  return object;
}

// The objects' identities and JCIDs in iteration order, and each found by identity, against a map.
void expect_same(const DocumentObjects& objects, const std::map<ExGuid, std::uint32_t>& expected) {
  std::vector<std::pair<ExGuid, std::uint32_t>> held;
  for (const auto& [key, object] : objects) held.emplace_back(key, object.jcid);
  EXPECT_EQ(held, (std::vector<std::pair<ExGuid, std::uint32_t>>(expected.begin(), expected.end())));
  EXPECT_EQ(objects.size(), expected.size());
  for (const auto& [key, jcid] : expected) {
    ASSERT_TRUE(objects.contains(key));
    EXPECT_EQ(objects.at(key).jcid, jcid);
    EXPECT_EQ(objects.find(key)->second.children, (std::vector<ExGuid>{id(jcid), id(jcid + 1)}));
  }
}

TEST(DocumentObjects, ChangesKeepIdentityOrderAndPlaces) {
  struct Step {
    enum { kAdd, kErase, kAssign } what;
    std::uint32_t n;
    std::uint32_t jcid;
  };
  // Out of order, onto a full block, repeats that change nothing, erasures whose slots are taken again.
  const std::vector<Step> steps = {
      {Step::kAdd, 5, 50},    {Step::kAdd, 1, 10},    {Step::kAdd, 9, 90},   {Step::kAdd, 5, 55},
      {Step::kErase, 1, 0},   {Step::kAdd, 3, 30},    {Step::kErase, 7, 0},  {Step::kAssign, 9, 99},
      {Step::kAssign, 2, 20}, {Step::kAdd, 4, 40},    {Step::kAdd, 6, 60},   {Step::kAdd, 8, 80},
      {Step::kAdd, 10, 100},  {Step::kAdd, 11, 110},  {Step::kAdd, 12, 120}, {Step::kErase, 5, 0},
      {Step::kAdd, 0, 1},     {Step::kAdd, 13, 130},  {Step::kErase, 13, 0}, {Step::kAdd, 7, 70},
  };
  DocumentObjects objects;
  std::map<ExGuid, std::uint32_t> expected;
  // Where each held object was placed when it was added; it must not move while it is held.
  std::map<ExGuid, const DocumentObject*> places;
  for (const Step& step : steps) {
    switch (step.what) {
      case Step::kAdd: {
        const auto [at, added] = objects.emplace(id(step.n), object_with(step.jcid));
        EXPECT_EQ(added, expected.emplace(id(step.n), step.jcid).second);
        places.try_emplace(id(step.n), &at->second);
        break;
      }
      case Step::kErase:
        EXPECT_EQ(objects.erase(id(step.n)), expected.erase(id(step.n)));
        places.erase(id(step.n));
        break;
      case Step::kAssign:
        objects.insert_or_assign(id(step.n), object_with(step.jcid));
        expected.insert_or_assign(id(step.n), step.jcid);
        places.try_emplace(id(step.n), &objects.at(id(step.n)));
        break;
    }
    expect_same(objects, expected);
    for (const auto& [key, place] : places) EXPECT_EQ(&objects.at(key), place) << ex_guid_text(key);
  }
  EXPECT_FALSE(objects.contains(id(1)));
  EXPECT_EQ(objects.find(id(1)), objects.end());

  DocumentObjects copy = objects;
  objects.erase_if([](const DocumentObjects::value_type& entry) { return entry.second.jcid % 20 != 0; });
  std::map<ExGuid, std::uint32_t> even;
  for (const auto& [key, jcid] : expected) {
    if (jcid % 20 == 0) even.emplace(key, jcid);
  }
  expect_same(objects, even);
  expect_same(copy, expected);

  DocumentObjects moved = std::move(copy);
  expect_same(moved, expected);
  moved = objects;
  expect_same(moved, even);
}

TEST(DocumentObjects, AppendedInAscendingIdentity) {
  DocumentObjects objects;
  objects.reserve(3);
  std::vector<const DocumentObject*> places;
  for (std::uint32_t n : {2u, 4u, 6u}) {
    DocumentObject& object = objects.append(id(n));
    object.jcid = n;
    object.children = {id(n), id(n + 1)};
    places.push_back(&object);
  }
  expect_same(objects, {{id(2), 2}, {id(4), 4}, {id(6), 6}});
  // Added after a full block, the first objects stay where they are.
  objects.emplace(id(3), object_with(3));
  for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(&objects.at(id(2 + 2 * static_cast<std::uint32_t>(i))), places[i]);
  EXPECT_DEATH(objects.append(id(5)), "ascending identity");
}

}  // namespace document_objects_test
}  // namespace
}  // namespace onestore
