#include "onestore/edit/edit.hpp"

#include <gtest/gtest.h>

#include "onestore/edit/tests/edit_fixture.hpp"

namespace onestore {
namespace {
namespace edit_test {

using testing::Changes;
using testing::kLayoutTime;
using testing::le32;
using testing::TextPage;

constexpr std::uint32_t kTime = 0x61000000;

std::set<ExGuid> keys(const Changes& changes) {
  std::set<ExGuid> out;
  for (const auto& [id, object] : changes) out.insert(id);
  return out;
}

TEST(EditFixture, OpensThePageAsLaidOut) {
  TextPage page;
  auto edit = page.open();
  ASSERT_TRUE(edit);
  const WorkingRevision& w = *edit->working;
  EXPECT_EQ(w.view.roots, std::vector<ExGuid>{page.page});
  const auto* text = kind_of<kind::RichText>(w.view.decoded.objects, page.text);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "abcdef");
  ASSERT_EQ(text->runs.size(), 2u);
  EXPECT_EQ(text->runs[1].format, page.style_b);
  EXPECT_TRUE(w.view.titles.contains(page.title_text));
  EXPECT_EQ(w.view.parents.at(page.text), std::vector<ExGuid>{page.paragraph});
  EXPECT_EQ(w.objects.revision.roots.at(2), page.metadata);
}

struct StampCase {
  const char* name;
  bool drop_outline_stamp;   // the outline holds no last-modified time before
  bool shared_text;          // a second paragraph holds the same text
  bool start_at_page;
};

TEST(UpdateObjectProperties, StampsEveryObjectAboveOnce) {
  for (const StampCase& c : {StampCase{"chain", false, false, false}, StampCase{"stamp added", true, false, false},
                             StampCase{"two parents", false, true, false}, StampCase{"root", false, false, true}}) {
    SCOPED_TRACE(c.name);
    TextPage page;
    ExGuid second{};
    if (c.drop_outline_stamp) page.layout.remove(page.outline, kModifiedPid);
    if (c.shared_text) {
      second = page.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {page.text}), testing::u32_of(kModifiedPid, kLayoutTime)});
      page.layout.set(page.outline, testing::refs(kChildrenPid, {page.paragraph, second}));
    }
    auto edit = page.open();
    ASSERT_TRUE(edit);
    const WorkingRevision& w = *edit->working;
    const auto before = edit->stored_bytes();
    Changes changes;
    auto stamped = update_object_properties(w.objects.revision.objects, w.view.parents, c.start_at_page ? page.page : page.text,
                                            kTime, changes);
    ASSERT_TRUE(stamped) << to_string(stamped.error());
    std::set<ExGuid> expected;
    if (!c.start_at_page) expected = {page.paragraph, page.outline, page.page};
    if (c.shared_text) expected.insert(second);
    EXPECT_EQ(keys(changes), expected);
    for (const ExGuid& id : expected) EXPECT_EQ(testing::value_in(changes, id, kModifiedPid), le32(kTime)) << ex_guid_text(id);
    if (!c.start_at_page) {
      // Everything else of the stamped objects stays: the outline still names its children.
      EXPECT_EQ(testing::value_in(changes, page.outline, kChildrenPid), testing::property_in(before.at(page.outline), kChildrenPid)->value);
    }
    EXPECT_EQ(edit->stored_bytes(), before);
  }
}

TEST(UpdateObjectProperties, ReplacesAnEntryAlreadyThereFromTheStoredObject) {
  TextPage page;
  auto edit = page.open();
  ASSERT_TRUE(edit);
  const WorkingRevision& w = *edit->working;
  Changes changes;
  auto outline = editable_copy(w, page.outline);
  ASSERT_TRUE(outline);
  const std::vector<std::uint8_t> other = le32(7);
  const PropertyUpdateView update(kLayoutXPid, other);
  ASSERT_TRUE(patch_properties(outline->bytes, std::span(&update, 1)));
  changes.emplace(page.outline, std::move(*outline));
  ASSERT_TRUE(update_object_properties(w.objects.revision.objects, w.view.parents, page.paragraph, kTime, changes));
  EXPECT_EQ(testing::value_in(changes, page.outline, kLayoutXPid), le32(std::bit_cast<std::uint32_t>(1.0f)));
  EXPECT_EQ(testing::value_in(changes, page.outline, kModifiedPid), le32(kTime));
}

TEST(UpdateObjectProperties, AReferrerTheRevisionDoesNotStoreIsAnError) {
  TextPage page;
  auto edit = page.open();
  ASSERT_TRUE(edit);
  const WorkingRevision& w = *edit->working;
  Referrers referrers = w.view.parents;
  const ExGuid missing{testing::fixture_guid(1), 200};
  referrers[page.text].push_back(missing);
  Changes changes;
  auto stamped = update_object_properties(w.objects.revision.objects, referrers, page.text, kTime, changes);
  ASSERT_FALSE(stamped);
  EXPECT_EQ(stamped.error().message, std::string("Object is absent from the active revision"));
  EXPECT_EQ(stamped.error().offset, 0u);
}

TEST(EditablePageOf, AReferrerWithoutDecodedFormIsAStoreError) {
  TextPage page;
  auto edit = page.open();
  ASSERT_TRUE(edit);
  const WorkingRevision& w = *edit->working;
  Referrers referrers = w.view.parents;
  referrers[page.text].push_back(ExGuid{testing::fixture_guid(1), 200});
  auto editable = editable_page_of(w.view.decoded, referrers, w.view.roots, page.text);
  ASSERT_FALSE(editable);
  EXPECT_EQ(editable.error(), (Error{0, "Page content is unavailable"}));
  EXPECT_TRUE(editable_in(w, page.text));
}

}  // namespace edit_test
}  // namespace
}  // namespace onestore
