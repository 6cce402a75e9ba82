// What the tests of protected sections check of every revision they read back decrypted: the objects
// the clear original's roots reach, with the same roots, JCIDs and data, and nothing left encrypted.
#pragma once

#include <gtest/gtest.h>

#include <variant>

#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/support/identity.hpp"

namespace onestore::testing {

inline void expect_same_clear_objects(const LoadedRevision& read, const LoadedRevision& original) {
  EXPECT_EQ(read.roots, original.roots);
  auto reachable = reachable_object_ids(original);
  ASSERT_TRUE(reachable) << reachable.error();
  ASSERT_EQ(read.objects.size(), reachable->size());
  for (const ExGuid& id : *reachable) {
    SCOPED_TRACE(ex_guid_text(id));
    ASSERT_TRUE(read.objects.contains(id));
    const StoredObject& object = read.objects.at(id);
    EXPECT_EQ(object.jcid, original.objects.at(id).jcid);
    EXPECT_EQ(object.data, original.objects.at(id).data);
    EXPECT_FALSE(std::holds_alternative<object_data::Encrypted>(object.data));
  }
}

}  // namespace onestore::testing
