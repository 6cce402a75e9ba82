#include "onestore/section/active.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "onestore/read/schema.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/section/spaces.hpp"
#include "onestore/section/working.hpp"
#include "onestore/section/open.hpp"
#include "onestore/write/create.hpp"

namespace onestore {
namespace {
namespace active_test {

using testing::PropertySpec;

constexpr std::uint32_t kPlainJcid = 0x00060099;  // decoded as an unknown kind
const std::uint32_t kNumber = testing::pid(3, 0x5);
constexpr std::uint32_t kTitleTextPid = 0x08001CB4;

const Guid g = testing::test_guid(0x55);
const ExGuid kSpace{g, 1};
const ExGuid kManifest{g, 2};
const ExGuid kPage{g, 3};
ExGuid id(std::uint32_t n) { return ExGuid{g, n}; }

struct Spec {
  std::vector<ExGuid> children;
  std::uint32_t value = 0;
  bool title = false;
};

EditableObject object(const Spec& spec, std::uint32_t jcid = kPlainJcid) {
  testing::PropertySetSpec set;
  if (!spec.children.empty()) set.properties.push_back(PropertySpec::objects(kChildrenPid, spec.children));
  set.properties.push_back(PropertySpec::u32(kNumber, spec.value));
  if (spec.title) set.properties.push_back(PropertySpec::boolean(kTitleTextPid, true));
  auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, g}});
  return EditableObject{testing::encode_property_set(set, {{g, 0}}), table, jcid};
}

using Parents = std::map<ExGuid, std::vector<ExGuid>>;

// A page space: manifest -> page -> A (-> A1, A2), B; its view after the changes given.
class ActiveViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto image = create_section_image("View.one", std::nullopt);
    ASSERT_TRUE(image);
    auto opened = open_section_image(std::make_shared<ClearArena>(), *image);
    ASSERT_TRUE(opened);
    section = std::move(*opened);
    std::map<ExGuid, EditableObject> objects{
        {kManifest, [] {
           testing::PropertySetSpec set{{PropertySpec::objects(kContentsPid, {kPage})}};
           auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, g}});
           return EditableObject{testing::encode_property_set(set, {{g, 0}}), table, kManifestJcid};
         }()},
        {kPage, object({{id(10), id(20)}})},
        {id(10), object({{id(11), id(12)}})},
        {id(11), object({{}, 11})},
        {id(12), object({{}, 12})},
        {id(20), object({{}, 20})},
    };
    ASSERT_TRUE(add_object_space(section, kSpace, {{1, kManifest}}, objects));
  }

  const ActiveView& view() { return std::get<WorkingRevision>(section.spaces.at(kSpace).revision).view; }
  Result<bool> change(std::map<ExGuid, EditableObject> objects) {
    return apply_object_changes(section, kSpace, {}, std::move(objects));
  }
  std::uint32_t value_of(const ExGuid& object) {
    for (const ExtraProperty& p : view().decoded.objects.at(object).extra.at(0)) {
      if (p.id == kNumber) return load_u32(std::get<extra_value::Bytes>(p.value).bytes.data());
    }
    return 0;
  }

  OpenSection section;
};

TEST_F(ActiveViewTest, BuiltFromTheManifestsContents) {
  EXPECT_EQ(view().roots, std::vector<ExGuid>{kPage});
  EXPECT_EQ(view().parents, (Parents{{id(10), {kPage}}, {id(11), {id(10)}}, {id(12), {id(10)}}, {id(20), {kPage}}}));
  EXPECT_TRUE(view().titles.empty());
}

TEST_F(ActiveViewTest, AChangedTextKeepsItsLinks) {
  const Parents before = view().parents;
  ASSERT_TRUE(change({{id(11), object({{}, 111})}}));
  EXPECT_EQ(view().parents, before);
  EXPECT_EQ(value_of(id(11)), 111u);
  EXPECT_EQ(value_of(id(12)), 12u);
}

TEST_F(ActiveViewTest, AChildInsertedInTheMiddleAddsOneLink) {
  ASSERT_TRUE(change({{id(10), object({{id(11), id(13), id(12)}})}, {id(13), object({{id(14)}, 13})}, {id(14), object({{}, 14})}}));
  EXPECT_EQ(view().parents, (Parents{{id(10), {kPage}},
                                     {id(11), {id(10)}},
                                     {id(12), {id(10)}},
                                     {id(13), {id(10)}},
                                     {id(14), {id(13)}},
                                     {id(20), {kPage}}}));
}

TEST_F(ActiveViewTest, ASubtreeMovedInOneBatchStaysActive) {
  ASSERT_TRUE(change({{id(10), object({{id(12)}})}, {id(20), object({{id(11)}, 20})}}));
  EXPECT_EQ(view().parents, (Parents{{id(10), {kPage}}, {id(11), {id(20)}}, {id(12), {id(10)}}, {id(20), {kPage}}}));
}

TEST_F(ActiveViewTest, DroppingTheOnlyReferenceDeactivatesWhatLiesBelow) {
  ASSERT_TRUE(change({{kPage, object({{id(20)}})}}));
  EXPECT_EQ(view().parents, (Parents{{id(20), {kPage}}}));
  // Nothing counts them any more: they are gone from the view, their references followed from their
  // last forms.
  EXPECT_FALSE(view().decoded.objects.contains(id(10)));
  EXPECT_FALSE(view().decoded.objects.contains(id(11)));
  EXPECT_TRUE(view().decoded.objects.contains(id(20)));
}

TEST_F(ActiveViewTest, AParentListedOncePerReference) {
  ASSERT_TRUE(change({{id(20), object({{id(12), id(12)}, 20})}}));
  EXPECT_EQ(view().parents.at(id(12)), (std::vector<ExGuid>{id(10), id(20), id(20)}));
  ASSERT_TRUE(change({{id(10), object({{id(11)}})}, {id(20), object({{id(12)}, 20})}}));
  EXPECT_EQ(view().parents.at(id(12)), (std::vector<ExGuid>{id(20)}));
  ASSERT_TRUE(change({{id(20), object({{}, 20})}}));
  EXPECT_FALSE(view().parents.contains(id(12)));
}

TEST_F(ActiveViewTest, TitleTextsFollowTheFlag) {
  ASSERT_TRUE(change({{id(11), object({{}, 11, true})}}));
  EXPECT_EQ(view().titles, (std::set<ExGuid>{id(11)}));
  ASSERT_TRUE(change({{id(11), object({{}, 11, false})}, {id(12), object({{}, 12, true})}}));
  EXPECT_EQ(view().titles, (std::set<ExGuid>{id(12)}));
  // An object gone from the revision leaves the title texts.
  ASSERT_TRUE(change({{id(10), object({{id(11)}})}}));
  auto& working = std::get<WorkingRevision>(section.spaces.at(kSpace).revision);
  EXPECT_FALSE(working.objects.counts.contains(id(12)));
  EXPECT_TRUE(view().titles.empty());
}

TEST_F(ActiveViewTest, EmptyCellsAndRecordingsFollowTheObjects) {
  const auto attachment = [](std::uint32_t value, bool recorded) {
    testing::PropertySetSpec set{{PropertySpec::u32(kNumber, value)}};
    if (recorded) set.properties.push_back(PropertySpec::blob(kRecordingIdPid, std::vector<std::uint8_t>(16, 0x5A)));
    auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, g}});
    return EditableObject{testing::encode_property_set(set, {{g, 0}}), table, kAttachmentJcid};
  };
  // 30 a cell without paragraphs, 31 an attachment naming a recording, 32 a cell holding 33.
  ASSERT_TRUE(change({{kPage, object({{id(10), id(20), id(30), id(31), id(32)}})},
                      {id(30), object({{}, 30}, kCellJcid)},
                      {id(31), attachment(31, true)},
                      {id(32), object({{id(33)}, 32}, kCellJcid)},
                      {id(33), object({{}, 33})}}));
  EXPECT_EQ(view().empty_cells, (std::set<ExGuid>{id(30)}));
  EXPECT_EQ(view().recordings, (std::set<ExGuid>{id(31)}));
  ASSERT_TRUE(change({{id(30), object({{id(33)}, 30}, kCellJcid)},
                      {id(32), object({{}, 32}, kCellJcid)},
                      {id(31), attachment(31, false)}}));
  EXPECT_EQ(view().empty_cells, (std::set<ExGuid>{id(32)}));
  EXPECT_TRUE(view().recordings.empty());
  // An object gone from the revision leaves them too.
  ASSERT_TRUE(change({{id(31), attachment(31, true)}, {kPage, object({{id(10), id(20), id(30), id(31)}})}}));
  EXPECT_TRUE(view().empty_cells.empty());
  EXPECT_EQ(view().recordings, (std::set<ExGuid>{id(31)}));
  ASSERT_TRUE(change({{kPage, object({{id(10), id(20), id(30)}})}}));
  EXPECT_TRUE(view().recordings.empty());
}

TEST_F(ActiveViewTest, ALinkToAnObjectWithoutItsFormFails) {
  auto& working = std::get<WorkingRevision>(section.spaces.at(kSpace).revision);
  // 12 takes the data of 10 and so references 11; 11 has no decoded form and no parents in this view.
  ObjectGraph graph = working.objects;
  graph.revision.objects.at(id(12)).data = graph.revision.objects.at(id(10)).data;
  ActiveView stale = working.view;
  stale.decoded.objects.erase(id(11));
  stale.parents.erase(id(11));
  auto failed = update_active_view(stale, graph, {id(12)}, {id(12)}, file_data_payloads(section.file_data));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (Error{0, "Page content is unavailable"}));
}

}  // namespace active_test
}  // namespace
}  // namespace onestore
