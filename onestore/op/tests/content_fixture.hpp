// What the tests of new page content share: a writer-made page opened for editing with the edit time
// fixed, and readers of the stored properties, references and declared files of its objects.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/op/tests/op_failure.hpp"
#include "onestore/read/files.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore::testing {

using Bytes = std::vector<std::uint8_t>;

// A length in points as stored: half inches, an f32.
inline Bytes half_inches(float points) { return le32(std::bit_cast<std::uint32_t>(points / 36.0f)); }

// A page opened for editing with the edit time fixed.
struct ContentPage {
  TextPage page;
  std::unique_ptr<EditSection> s = page.open();
  ScopedEditTimeOverride time{kEditFiletime};

  PageOpContext context() { return PageOpContext{s->section, "Ann", testing::PageLayout::space()}; }
  const WorkingRevision& working() {
    auto found = working_revision(s->section, testing::PageLayout::space());
    EXPECT_TRUE(found);
    return **found;
  }
  const DocumentObject& object(const ExGuid& id) { return working().view.decoded.objects.at(id); }
  Bytes stored(const ExGuid& id) {
    const auto& plain = std::get<object_data::Plain>(working().objects.revision.objects.at(id).data);
    return {plain.bytes.begin(), plain.bytes.end()};
  }
  // The identifiers of an object's own properties, as stored and in order.
  std::vector<std::uint32_t> ids(const ExGuid& id) {
    std::vector<std::uint32_t> out;
    auto parsed = parse_property_set(stored(id));
    EXPECT_TRUE(parsed);
    for (const PropertyEntry& entry : parsed->sets.front()) out.push_back(entry.id);
    return out;
  }
  std::optional<Bytes> value(const ExGuid& id, std::uint32_t pid) {
    auto property = testing::property_in(ByteView(stored(id)), pid);
    if (!property) return std::nullopt;
    return property->value;
  }
  // The one identity a reference property of a stored object names.
  ExGuid referenced(const ExGuid& id, std::uint32_t pid) {
    const StoredObject& object = working().objects.revision.objects.at(id);
    const auto& plain = std::get<object_data::Plain>(object.data);
    EditableObject copy{{plain.bytes.begin(), plain.bytes.end()}, object.global_ids, object.jcid};
    const auto named = testing::references_in(copy, pid);
    EXPECT_EQ(named.size(), 1u);
    return named.empty() ? ExGuid{} : named.front();
  }
  // The file a container declares: its extension, JCID and bytes (through the section's file data).
  struct Declared {
    std::string extension;
    std::uint32_t jcid = 0;
    Bytes bytes;
  };
  Declared file(const std::optional<ExGuid>& container) {
    EXPECT_TRUE(container);
    if (!container) return {};
    const DocumentObject& decoded = object(*container);
    const auto* file = kind_of<kind::File>(decoded);
    EXPECT_TRUE(file);
    if (!file) return {};
    EXPECT_TRUE(std::holds_alternative<file_data_reference::Internal>(file->reference));
    Declared out{file->extension, decoded.jcid, {}};
    if (file->payload) out.bytes.assign(file->payload->begin(), file->payload->end());
    return out;
  }
};

}  // namespace onestore::testing
