// Section services on section and table-of-contents files made by the test-side section builder and the
// store writer, read from temporary notebook folders.
#include "notebook/cache/section_services.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/local/notebook_storage.hpp"
#include "onestore/document/decode.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/build.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/section/section.hpp"
#include "onestore/write/create.hpp"

namespace notebook {
namespace {
namespace section_services_test {

using testing::Bytes;
using testing::TempFolder;
namespace ot = onestore::testing;

constexpr std::uint64_t kEditTime = 133500000000000000ull;  // 2024-01-16

// The bytes as the notebook interface gets them: written into a notebook folder, read through its storage.
Bytes through_notebook_folder(const Bytes& bytes, const char* name = "Section.one") {
  TempFolder notebook;
  testing::write_file(notebook.file(name), bytes);
  LocalFolder storage(notebook.path().string());
  auto read = storage.read(name);
  if (!read) {
    ADD_FAILURE() << "read " << name << ": " << read.error();
    return {};
  }
  return std::move(*read);
}

ot::SectionSpec three_pages() {
  ot::SectionSpec described;
  described.seed = 11;
  described.authors = {"Ann"};
  const std::vector<std::pair<const char*, std::uint32_t>> pages = {{"Agenda", 1}, {"Notes", 2}, {"Actions", 1}};
  for (const auto& [title, level] : pages) {
    ot::PageSpec page;
    page.title = title;
    page.level = level;
    ot::OutlineSpec outline;
    for (const char* which : {": first", ": second"}) {
      ot::ParagraphSpec paragraph;
      ot::TextRunSpec run;
      run.text = std::string(title) + which;
      paragraph.runs = {run};
      outline.paragraphs.push_back(paragraph);
    }
    page.outlines = {outline};
    described.pages.push_back(page);
  }
  return described;
}

std::vector<std::string> titles(const std::vector<PageSummary>& pages) {
  std::vector<std::string> out;
  for (const PageSummary& page : pages) out.push_back(page.page.title);
  return out;
}

// The texts of the page's outlines, in order.
std::vector<std::string> outline_texts(const onestore::Page& page) {
  std::vector<std::string> out;
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (!outline) continue;
    for (const onestore::PageParagraph& paragraph : outline->paragraphs) {
      if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) out.push_back(text->text.text);
    }
  }
  return out;
}

// The page's revision start node names it first, no dependency after it, then its role: role 1 (the
// default) becomes 2, so that the page's space keeps its revision but has no active one.
Bytes without_active_revision(Bytes image, const onestore::ExGuid& revision) {
  ot::ByteWriter pattern;
  pattern.ex_guid(revision).ex_guid(onestore::ExGuid{}).u32(1);
  std::vector<std::size_t> found;
  for (auto at = std::search(image.begin(), image.end(), pattern.data.begin(), pattern.data.end()); at != image.end();
       at = std::search(at + 1, image.end(), pattern.data.begin(), pattern.data.end())) {
    found.push_back(static_cast<std::size_t>(at - image.begin()));
  }
  if (found.size() != 1) {
    ADD_FAILURE() << "the revision start node was found " << found.size() << " times";
    return image;
  }
  image[found[0] + 40] = 2;
  return image;
}

NotebookErrorKind kind_of(const NotebookError& error) { return error.kind(); }

TEST(SectionSnapshot, ListsThePagesInPageListOrderAsTheirSpacesHoldThem) {
  const ot::SectionSpec described = three_pages();
  const ot::SectionStore section = ot::build_section(described);
  auto pages = open_section_snapshot(through_notebook_folder(section.image));
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(titles(*pages), (std::vector<std::string>{"Agenda", "Notes", "Actions"}));

  auto store = onestore::parse_store(section.image);
  ASSERT_TRUE(store);
  auto revisions = onestore::read_revisions(*store);
  ASSERT_TRUE(revisions);
  auto document = onestore::decode_document(*revisions);
  ASSERT_TRUE(document);
  for (std::size_t i = 0; i < pages->size(); ++i) {
    SCOPED_TRACE(described.pages[i].title);
    const PageSummary& page = (*pages)[i];
    EXPECT_EQ(page.space, section.pages[i].space);
    EXPECT_EQ(page.created, described.created + 60 * i);
    auto model = onestore::page_model_of_space(*document, page.space, &*revisions);
    ASSERT_TRUE(model) << model.error();
    EXPECT_EQ(page.page, *model);
    EXPECT_EQ(outline_texts(page.page),
              (std::vector<std::string>{described.pages[i].title + ": first", described.pages[i].title + ": second"}));
  }
}

// Decoding the whole document refuses such a file; the snapshot still lists the pages it can read.
TEST(SectionSnapshot, LeavesOutAPageWhoseSpaceHasNoActiveRevision) {
  const ot::SectionStore section = ot::build_section(three_pages());
  const Bytes image = without_active_revision(section.image, section.pages[1].revision);
  auto store = onestore::parse_store(image);
  ASSERT_TRUE(store) << store.error();
  auto revisions = onestore::read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();
  EXPECT_FALSE(onestore::decode_document(*revisions));
  auto pages = open_section_snapshot(through_notebook_folder(image));
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(titles(*pages), (std::vector<std::string>{"Agenda", "Actions"}));
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[1].space, section.pages[2].space);
}

TEST(SectionSnapshot, AnEmptySectionHasNoPages) {
  auto image = onestore::create_section_image("Empty.one", std::nullopt);
  ASSERT_TRUE(image) << image.error();
  auto pages = open_section_snapshot(through_notebook_folder(*image));
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_TRUE(pages->empty());
}

TEST(SectionSnapshot, SummariesOutliveTheBytes) {
  auto bytes = std::make_unique<Bytes>(ot::build_section(three_pages()).image);
  auto pages = open_section_snapshot(*bytes);
  ASSERT_TRUE(pages) << pages.error();
  const auto kept = *pages;
  std::fill(bytes->begin(), bytes->end(), 0xEE);
  bytes.reset();
  EXPECT_EQ(*pages, kept);
  EXPECT_EQ(outline_texts(kept[0].page)[0], "Agenda: first");
}

TEST(SectionSnapshot, RefusesWhatIsNoReadableSection) {
  const Bytes section = ot::build_section(three_pages()).image;
  auto toc = onestore::create_toc_image("Open Notebook.onetoc2", {});
  ASSERT_TRUE(toc) << toc.error();
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"no bytes", {}},
      {"a header of zeros", Bytes(1024, 0)},
      {"half a section", Bytes(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(section.size() / 2))},
      {"a table of contents", *toc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pages = open_section_snapshot(c.bytes);
    ASSERT_FALSE(pages);
    EXPECT_EQ(kind_of(pages.error()), NotebookErrorKind::Document) << pages.error();
  }
}

TEST(ProtectedSnapshot, ListsWhatTheSectionShowsInTheClear) {
  const ot::ProtectedSectionFixture& fixture = ot::protected_section_fixture();
  ASSERT_FALSE(fixture.image.empty());
  auto clear = open_section_snapshot(fixture.section.image);
  ASSERT_TRUE(clear) << clear.error();
  ASSERT_EQ(clear->size(), 3u);
  auto pages = open_protected_snapshot(through_notebook_folder(fixture.image), fixture.protection);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(*pages, *clear);

  // Without its key nothing of a protected section can be shown.
  auto locked = open_section_snapshot(fixture.image);
  ASSERT_TRUE(locked) << locked.error();
  EXPECT_TRUE(locked->empty());
}

TEST(ProtectedSnapshot, RefusesAnotherKeyAClearFileAndBrokenBytes) {
  const ot::ProtectedSectionFixture& fixture = ot::protected_section_fixture();
  ot::DescriptorParts other;
  other.password = "another";
  other.key = ot::counting_block(0x70);
  struct Case {
    const char* name;
    Bytes bytes;
    onestore::SectionProtection protection;
    NotebookError expected;
  };
  const std::vector<Case> cases = {
      {"another protection", fixture.image, ot::cheap_protection(other),
       NotebookError(onestore::ProtectionError::wrong_password())},
      {"a clear section", fixture.section.image, fixture.protection,
       NotebookError(onestore::ProtectionError::unsupported_format())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pages = open_protected_snapshot(c.bytes, c.protection);
    ASSERT_FALSE(pages);
    EXPECT_EQ(pages.error(), c.expected) << pages.error();
  }
  auto broken = open_protected_snapshot(Bytes(1024, 0), fixture.protection);
  ASSERT_FALSE(broken);
  EXPECT_EQ(kind_of(broken.error()), NotebookErrorKind::Document) << broken.error();
}

TEST(TocListsGuid, FindsAnEntryByItsIdentity) {
  const onestore::Guid work = ot::seeded_guid(1), plans = ot::seeded_guid(2), elsewhere = ot::seeded_guid(3);
  const std::vector<onestore::NewTocEntry> entries = {{"Work.one", work}, {"Plans.one", plans}};
  auto listing = onestore::create_toc_image("Open Notebook.onetoc2", entries);
  ASSERT_TRUE(listing) << listing.error();
  auto empty = onestore::create_toc_image("Open Notebook.onetoc2", {});
  ASSERT_TRUE(empty) << empty.error();
  const Bytes toc = through_notebook_folder(*listing, "Open Notebook.onetoc2");

  struct Case {
    const char* name;
    Bytes bytes;
    onestore::Guid identity;
    bool listed;
  };
  const std::vector<Case> cases = {
      {"the first entry", toc, work, true},
      {"the last entry", toc, plans, true},
      {"an identity it does not list", toc, elsewhere, false},
      {"the zero identity", toc, onestore::Guid{}, false},
      {"a table of contents without entries", *empty, work, false},
      {"a section file", ot::build_section(three_pages()).image, work, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto listed = toc_lists_guid(c.bytes, c.identity);
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(*listed, c.listed);
  }

  auto broken = toc_lists_guid(Bytes(toc.begin(), toc.begin() + static_cast<std::ptrdiff_t>(toc.size() / 2)), work);
  ASSERT_FALSE(broken);
  EXPECT_EQ(kind_of(broken.error()), NotebookErrorKind::Document) << broken.error();
}

// A section with the builder's three pages and a dated page the writer added.
Bytes section_with_dated_page() {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), ot::build_section(three_pages()).image);
  if (!section) {
    ADD_FAILURE() << section.error();
    return {};
  }
  auto made = onestore::new_page_creation(std::nullopt, "Minutes", "Ann");
  if (made) made = onestore::set_page_date(std::move(*made), "Tuesday, 16 January 2024", "09:30");
  if (!made) {
    ADD_FAILURE() << made.error();
    return {};
  }
  const onestore::Edit edit{kEditTime, {onestore::op::Section{onestore::section_op::Create{*made}}}};
  if (auto applied = onestore::apply_ops(*section, "Ann", edit); !applied) ADD_FAILURE() << to_string(applied.error());
  if (auto committed = onestore::commit_section(*section); !committed) ADD_FAILURE() << committed.error();
  return onestore::current_image(*section);
}

// Time32 of a FILETIME of whole seconds.
std::uint32_t time32_of(std::uint64_t filetime) {
  return static_cast<std::uint32_t>(filetime / 10'000'000 - 11'644'473'600ull - 315'532'800ull);
}

TEST(SectionSnapshot, APagesChangeTimeIsTheLatestItsObjectsStore) {
  const Bytes image = section_with_dated_page();
  auto before = open_section_snapshot(image);
  ASSERT_TRUE(before) << before.error();
  const PageSummary minutes = before->back();
  ASSERT_TRUE(minutes.modified.has_value()) << "the writer stamps what it writes";
  EXPECT_GE(*minutes.modified, time32_of(kEditTime));

  // A day after everything the page holds was written, another writer changes it.
  const std::uint64_t kLater =
      (std::uint64_t{*minutes.modified} + 315'532'800ull + 11'644'473'600ull + 86'400ull) * 10'000'000;
  const onestore::Title* title = nullptr;
  for (const onestore::PageObject& object : minutes.page.objects)
    if (const auto* found = std::get_if<onestore::Title>(&object)) title = found;
  ASSERT_TRUE(title != nullptr && !title->outlines.empty() && !title->outlines.front().paragraphs.empty());
  const auto* text = std::get_if<onestore::TextObject>(&title->outlines.front().paragraphs.front().content);
  ASSERT_NE(text, nullptr);
  struct Case {
    const char* name;
    onestore::PageOp change;
  };
  const Case cases[] = {
      {"its title", onestore::page_op::Text{text->id, {0, 0}, "Weekly "}},
      {"its colour", onestore::page_op::Color{0xE5F0EC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), image);
    ASSERT_TRUE(section) << section.error();
    const onestore::Edit edit{kLater, {onestore::op::Page{minutes.space, c.change}}};
    ASSERT_TRUE(onestore::apply_ops(*section, "Bob", edit));
    ASSERT_TRUE(onestore::commit_section(*section));
    auto after = open_section_snapshot(onestore::current_image(*section));
    ASSERT_TRUE(after) << after.error();
    ASSERT_EQ(after->size(), before->size());
    EXPECT_EQ(after->back().modified, time32_of(kLater));
    for (std::size_t i = 0; i + 1 < after->size(); ++i)
      EXPECT_EQ((*after)[i].modified, (*before)[i].modified) << "the other pages are as they were";
  }
}

TEST(ImportPageOp, RecreatesEachPageInAnotherSection) {
  auto source = open_section_snapshot(section_with_dated_page());
  ASSERT_TRUE(source) << source.error();
  ASSERT_EQ(titles(*source), (std::vector<std::string>{"Agenda", "Notes", "Actions", "Minutes"}));
  ASSERT_TRUE(onestore::page_date_texts(source->back().page));

  auto target_image = onestore::create_section_image("Imported.one", std::nullopt);
  ASSERT_TRUE(target_image) << target_image.error();
  auto target = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), *target_image);
  ASSERT_TRUE(target) << target.error();
  onestore::Edit edit{kEditTime, {}};
  for (const PageSummary& summary : *source) {
    SCOPED_TRACE(summary.page.title);
    const onestore::Page& page = summary.page;
    auto op = import_page_op(page, "Ben");
    ASSERT_TRUE(op) << op.error();
    const auto* import = std::get_if<onestore::section_op::Import>(&*op);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->creation.title, page.title);
    EXPECT_EQ(import->creation.author, "Ben");
    EXPECT_FALSE(import->creation.before);
    ASSERT_TRUE(page.identity && page.created);
    EXPECT_EQ(import->creation.kept, std::pair(*page.identity, *page.created));
    EXPECT_EQ(import->creation.date, onestore::page_date_texts(page));
    // The copy shows the same under fresh identities.
    EXPECT_EQ(import->page.title, page.title);
    EXPECT_EQ(outline_texts(import->page), outline_texts(page));
    EXPECT_NE(import->page.identity, page.identity);
    ASSERT_FALSE(import->page.objects.empty());
    EXPECT_NE(onestore::page_object_id(import->page.objects.front()), onestore::page_object_id(page.objects.front()));
    edit.ops.push_back(onestore::op::Section{std::move(*op)});
  }
  auto applied = onestore::apply_ops(*target, "Ben", edit);
  ASSERT_TRUE(applied) << to_string(applied.error());
  auto committed = onestore::commit_section(*target);
  ASSERT_TRUE(committed) << committed.error();

  auto imported = open_section_snapshot(onestore::current_image(*target));
  ASSERT_TRUE(imported) << imported.error();
  ASSERT_EQ(titles(*imported), titles(*source));
  for (std::size_t i = 0; i < imported->size(); ++i) {
    const onestore::Page& page = (*imported)[i].page;
    const onestore::Page& from = (*source)[i].page;
    SCOPED_TRACE(from.title);
    EXPECT_EQ(outline_texts(page), outline_texts(from));
    EXPECT_EQ(page.identity, from.identity);
    EXPECT_EQ(page.created, from.created);
    EXPECT_EQ(onestore::page_date_texts(page), onestore::page_date_texts(from));
  }
}

TEST(ImportPageOp, PassesOnTheRefusalsOfTheCreationAndTheCopy) {
  onestore::Page unsupported;
  unsupported.objects = {onestore::Unsupported{ot::test_ex_guid(9), 0x00060099, {}}};
  onestore::Page ancient;
  ancient.identity = ot::seeded_guid(5);
  ancient.created = 1;  // a FILETIME of 1601, before what a page can keep
  struct Case {
    const char* name;
    onestore::Page page;
    std::string author;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"content outside the page model", unsupported, "Ben", "Content outside the page model cannot be copied"},
      {"a creation time out of range", ancient, "Ben", "The kept creation time is outside the format's range"},
      {"an author with NUL", onestore::Page{}, std::string("B\0n", 3), onestore::kInvalidPageCreation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto op = import_page_op(c.page, c.author);
    ASSERT_FALSE(op);
    EXPECT_EQ(op.error(), (onestore::Error{0, c.expected}));
  }
}

TEST(NotebookErrorToIo, KeepsTheCarriedKindAndShowsTheWholeFailure) {
  struct Case {
    const char* name;
    NotebookError error;
    IoErrorKind kind;
  };
  DatabaseError database;
  database.code = 5;
  database.message = "database is locked";
  const std::vector<Case> cases = {
      {"Io", NotebookError(IoError(IoErrorKind::WouldBlock, "Section is busy")), IoErrorKind::WouldBlock},
      {"RemoteIo", NotebookError(notebook_error::RemoteIo{IoError(IoErrorKind::NotFound, "gone")}), IoErrorKind::NotFound},
      {"Remote", NotebookError(notebook_error::Remote{CommitState::Unknown, IoError(IoErrorKind::TimedOut, "late")}),
       IoErrorKind::TimedOut},
      {"Database", NotebookError(database), IoErrorKind::Other},
      {"Document", NotebookError(onestore::Error{96, "Truncated structure"}), IoErrorKind::Other},
      {"AssetChanged", NotebookError(notebook_error::AssetChanged{}), IoErrorKind::Other},
      {"Protected", NotebookError(onestore::ProtectionError::wrong_password()), IoErrorKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IoError io = notebook_error_to_io(c.error);
    EXPECT_EQ(io.kind, c.kind);
    ASSERT_NE(io.message(), nullptr);
    EXPECT_EQ(*io.message(), to_string(c.error));
  }
  EXPECT_EQ(*notebook_error_to_io(NotebookError(notebook_error::Remote{CommitState::Unknown, IoError(IoErrorKind::TimedOut, "late")}))
                 .message(),
            "Unknown: late");
}

}  // namespace section_services_test
}  // namespace
}  // namespace notebook
