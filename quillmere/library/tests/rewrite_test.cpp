// A section file that another program rewrites while the window has the section open and edits queued:
// the folder watcher notices the new file, the section's queue is rebased onto it, and the file the
// section publishes holds the other program's change and every edit of ours. The other program is a
// child process that replaces the file by rename, as sync clients do; its new image is made with the
// store library from the file as it then stands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace {
namespace rewrite_test {

namespace fs = std::filesystem;
namespace lt = library_testing;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using lt::eventually;

constexpr const char* kSection = "New Section 1.one";
constexpr const char* kFirstPage = "First";
constexpr std::uint64_t kEditTime = 133'500'000'000'000'000ull;
// How long publishing may take at most; a passing run takes a second or two.
constexpr auto kPublishLimit = 20s;

Bytes read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- What a section file holds ---

// Every text of a page: its title's, then its outlines' in page order.
std::vector<std::string> page_texts(const onestore::Page& page) {
  std::vector<std::string> texts;
  auto outline_texts = [&](const onestore::Outline& outline) {
    for (const onestore::PageParagraph& paragraph : outline.paragraphs)
      if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) texts.push_back(text->text.text);
  };
  for (const onestore::PageObject& object : page.objects)
    if (const auto* title = std::get_if<onestore::Title>(&object)) std::ranges::for_each(title->outlines, outline_texts);
  for (const onestore::PageObject& object : page.objects)
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) outline_texts(*outline);
  return texts;
}

struct FilePage {
  std::string title;
  std::vector<std::string> texts;
  friend bool operator==(const FilePage&, const FilePage&) = default;
};
void PrintTo(const FilePage& page, std::ostream* out) {
  *out << '{' << page.title << ':';
  for (const std::string& text : page.texts) *out << " \"" << text << '"';
  *out << '}';
}

struct FileContent {
  std::vector<FilePage> pages;
  // For each page that has conflict pages: its title and the conflict pages.
  std::vector<std::pair<std::string, std::vector<FilePage>>> conflicts;
};

std::optional<onestore::OpenSection> open_image(Bytes image) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(image));
  if (!section) return std::nullopt;
  return std::move(*section);
}

// The pages of a section file read through the store library; none when it does not read (a torn read
// of a file being replaced reads again on the next poll).
std::optional<FileContent> file_content(const fs::path& file) {
  auto section = open_image(read_file(file));
  if (!section) return std::nullopt;
  auto listed = onestore::list_pages(*section);
  auto conflicts = onestore::list_pages_with_metadata(*section);
  if (!listed || !conflicts) return std::nullopt;
  FileContent content;
  for (const onestore::PageListEntry& entry : *listed) {
    auto page = onestore::open_page_model(*section, entry.page);
    if (!page) return std::nullopt;
    content.pages.push_back(FilePage{entry.title, page_texts(*page)});
  }
  for (const onestore::PageConflicts& page : *conflicts) {
    const auto entry = std::ranges::find(*listed, page.page, &onestore::PageListEntry::page);
    std::vector<FilePage> copies;
    for (const onestore::ConflictPage& conflict : page.conflicts) {
      auto copy = onestore::open_page_model(*section, conflict.space);
      if (!copy) return std::nullopt;
      copies.push_back(FilePage{conflict.title, page_texts(*copy)});
    }
    content.conflicts.emplace_back(entry == listed->end() ? std::string() : entry->title, std::move(copies));
  }
  return content;
}

// --- Edits, ours and the other program's ---

std::optional<onestore::ExGuid> page_titled(const notebook::Section& section, const std::string& title) {
  auto pages = notebook::list_section_pages(section);
  if (!pages) return std::nullopt;
  const auto found = std::ranges::find(*pages, title, &onestore::PageListEntry::title);
  if (found == pages->end()) return std::nullopt;
  return found->page;
}

onestore::ExGuid fresh_id() {
  auto id = onestore::new_ex_guid();
  EXPECT_TRUE(id.has_value());
  return id ? *id : onestore::ExGuid{};
}

// A new outline on `page` holding one paragraph of `text`.
onestore::Op outline_op(const onestore::ExGuid& page, const std::string& text, float y) {
  onestore::PageParagraph paragraph;
  paragraph.id = fresh_id();
  paragraph.level = 1;
  paragraph.content = onestore::TextObject{fresh_id(), std::nullopt,
                                           onestore::Paragraph{text, {onestore::Span{text.size(), {}}}}, {}};
  onestore::Outline outline;
  outline.id = fresh_id();
  outline.layout.x = 36;
  outline.layout.y = y;
  outline.paragraphs.push_back(std::move(paragraph));
  return onestore::op::Page{page, onestore::page_op::Add{std::move(outline), std::nullopt}};
}

// The whole title of `page`, as `model` holds it, replaced by `title`.
std::optional<onestore::Op> title_op(const onestore::ExGuid& page, const onestore::Page& model, const std::string& title) {
  for (const onestore::PageObject& object : model.objects) {
    const auto* held = std::get_if<onestore::Title>(&object);
    if (!held) continue;
    for (const onestore::Outline& outline : held->outlines)
      for (const onestore::PageParagraph& paragraph : outline.paragraphs)
        if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) {
          const auto length = static_cast<std::uint32_t>(onestore::utf16_length(text->text.text));
          return onestore::op::Page{page, onestore::page_op::Text{text->id, {0, length}, title}};
        }
  }
  return std::nullopt;
}

// Queues one edit of `ops` on the section, stamped `serial` after the tests' base time.
void queue(const notebook::Section& section, std::vector<onestore::Op> ops, std::uint64_t serial) {
  auto queued = notebook::submit_edit(section, "Ann", onestore::Edit{kEditTime + serial, std::move(ops)});
  ASSERT_TRUE(queued.has_value()) << notebook::to_string(queued.error());
}

// The other program: reads the section file as it stands, changes it with the store library under its
// own author, and has a child process put the new image in place of the file by writing it under
// another name in the same folder and renaming it over the file.
using Change = std::function<std::vector<onestore::Op>(onestore::OpenSection&)>;
// The same from a copy of the file the other program read earlier.
void rewrite_from_copy(const fs::path& file, Bytes copy, const Change& change) {
  auto section = open_image(std::move(copy));
  ASSERT_TRUE(section.has_value());
  const std::vector<onestore::Op> ops = change(*section);
  ASSERT_FALSE(ops.empty());
  auto applied = onestore::apply_ops(*section, "Bob", onestore::Edit{kEditTime + 1000, ops});
  ASSERT_TRUE(applied.has_value()) << onestore::to_string(applied.error());
  ASSERT_TRUE(onestore::commit_section(*section).has_value());
  const Bytes image = onestore::current_image(*section);
  const std::string staging = (file.parent_path() / ("." + file.filename().string() + ".sync")).string();
  const std::string target = file.string();

  // The child only makes system calls: the parent has threads, and nothing else is safe after fork.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ::_exit(2);
    for (std::size_t done = 0; done < image.size();) {
      const ssize_t wrote = ::write(fd, image.data() + done, image.size() - done);
      if (wrote <= 0) ::_exit(3);
      done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) ::_exit(4);
    ::_exit(::rename(staging.c_str(), target.c_str()) == 0 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program's write failed: " << status;
}
void rewrite_elsewhere(const fs::path& file, const Change& change) { rewrite_from_copy(file, read_file(file), change); }

// A new page of `title` from the other program.
Change adds_page(std::string title, std::uint8_t serial) {
  return [title = std::move(title), serial](onestore::OpenSection&) {
    onestore::PageCreation made = lt::page_titled(title, serial);
    made.author = "Bob";
    return std::vector<onestore::Op>{onestore::op::Section{onestore::section_op::Create{std::move(made)}}};
  };
}

// The page of the other program's copy now titled `title`; none (and a failure) when it has none.
std::optional<onestore::ExGuid> copy_page_titled(onestore::OpenSection& section, const std::string& title) {
  auto pages = onestore::list_pages(section);
  EXPECT_TRUE(pages.has_value());
  if (!pages) return std::nullopt;
  const auto found = std::ranges::find(*pages, title, &onestore::PageListEntry::title);
  EXPECT_NE(found, pages->end());
  if (found == pages->end()) return std::nullopt;
  return found->page;
}

// The page now titled `title` deleted, in the other program's copy.
Change deletes_page(std::string title) {
  return [title = std::move(title)](onestore::OpenSection& section) {
    const auto page = copy_page_titled(section, title);
    if (!page) return std::vector<onestore::Op>{};
    return std::vector<onestore::Op>{onestore::op::Section{onestore::section_op::Delete{{*page}}}};
  };
}

// The title of the page now titled `from` replaced by `to`, in the other program's copy.
Change retitles(std::string from, std::string to) {
  return [from = std::move(from), to = std::move(to)](onestore::OpenSection& section) {
    const auto page = copy_page_titled(section, from);
    if (!page) return std::vector<onestore::Op>{};
    auto model = onestore::open_page_model(section, *page);
    EXPECT_TRUE(model.has_value());
    if (!model) return std::vector<onestore::Op>{};
    auto op = title_op(*page, *model, to);
    EXPECT_TRUE(op.has_value());
    return op ? std::vector<onestore::Op>{std::move(*op)} : std::vector<onestore::Op>{};
  };
}

// --- The fixture: a notebook opened as the window opens it, its one section open ---

class Rewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_path_ = lt::write_notebook(folder_, "Work", {});
    library_ = std::make_shared<Library>(build_mounted_share_library(
        folder_path_, (folder_ / "app-cache").string(),
        OpeningWorld{.mount_table = [] { return std::string(); }, .keyring = nullptr}));
    ASSERT_EQ(unavailable_text(*library_), nullptr) << *unavailable_text(*library_);
    ASSERT_TRUE(library_->background);
    ASSERT_NE(library_->watcher, nullptr);
    auto opened = open_library_section(*library_, kSection, [this] { ++events_; });
    ASSERT_TRUE(opened.has_value()) << opened.error().text;
    section_.emplace(std::move(*opened));
    // Settled: the worker made its first pass and, the folder being watched, waits for wake-ups alone.
    ASSERT_TRUE(eventually(
        [&] {
          auto seen = notebook::sync_observation(*section_);
          return seen && seen->has_value() && section_->worker->shared().slow_poll.load();
        },
        kPublishLimit));
    first_page_ = page_titled(*section_, kFirstPage);
    ASSERT_TRUE(first_page_.has_value());
  }
  void TearDown() override {
    section_.reset();
    library_.reset();
  }

  fs::path file() const { return fs::path(folder_path_) / kSection; }

  bool queue_empty() const {
    auto edits = notebook::queued_edits(*section_);
    return edits && edits->empty();
  }
  // Waits until every queued edit is published and the file holds `want`.
  bool published(const std::function<bool(const FileContent&)>& want) const {
    return eventually(
        [&] {
          if (!queue_empty()) return false;
          const auto content = file_content(file());
          return content && want(*content);
        },
        kPublishLimit);
  }

  // For a failed wait: the file's pages, and what the section said it set aside instead of publishing.
  std::string what_happened() {
    const auto content = file_content(file());
    std::string said = ::testing::PrintToString(content ? content->pages : std::vector<FilePage>{});
    if (content)
      for (const auto& [title, copies] : content->conflicts) said += ", conflict copies of " + title + ": " + ::testing::PrintToString(copies);
    said += queue_empty() ? ", nothing queued" : ", edits still queued";
    while (auto event = section_->events_rx.try_receive())
      if (const auto* aside = std::get_if<notebook::section_event::ChangesSetAside>(&*event))
        for (const notebook::SetAsidePage& page : aside->set_aside.pages) said += ", set aside: " + page.reason;
    return said;
  }

  lt::TempFolder folder_;
  std::string folder_path_;
  std::shared_ptr<Library> library_;
  std::optional<notebook::Section> section_;
  std::optional<onestore::ExGuid> first_page_;
  std::atomic<int> events_{0};
};

bool holds(const FileContent& content, const FilePage& page) {
  return std::ranges::find(content.pages, page) != content.pages.end();
}

TEST_F(Rewrite, AnotherProgramsRewriteIsTakenUpThroughTheWatcherAndEveryEditOfOursReachesTheFile) {
  queue(*section_, {outline_op(*first_page_, "ours 1", 72)}, 1);
  ASSERT_TRUE(published([](const FileContent& c) { return holds(c, {kFirstPage, {kFirstPage, "ours 1"}}); }))
      << what_happened();

  // Nothing of ours is queued, and in a watched folder the worker waits for wake-ups alone (unwatched it
  // looks every 2 s) while the engine wakes it on its slow cadence, an hour (unwatched, 15 s). Only the
  // watcher's notice brings the other program's page in sooner, however loaded the machine (12 runs of
  // this test on 2 cores take it up within 7 s).
  ASSERT_TRUE(section_->worker->shared().slow_poll.load());
  const auto rewritten = std::chrono::steady_clock::now();
  rewrite_elsewhere(file(), adds_page("Written elsewhere", 9));
  ASSERT_TRUE(eventually([&] { return page_titled(*section_, "Written elsewhere").has_value(); }, kPublishLimit));
  EXPECT_LT(std::chrono::steady_clock::now() - rewritten, notebook::kFastCadence * 2 / 3);

  // Edits queued on both sides of a second rewrite, while the section works offline so that none is
  // published before the file changes: the queue must be rebased onto the other program's file.
  notebook::set_section_flag(*section_, true);
  // A pass already asked for still runs offline (one that met the first rewrite backs off and keeps its
  // request). Had it published "ours 2" between the other program's reading and its rename, the rename
  // would drop it from the page and it would come back as the page's conflict copy: so the worker first
  // rests with no pass asked for.
  ASSERT_TRUE(eventually(
      [&] {
        const notebook::WorkerShared& worker = section_->worker->shared();
        return worker.resting() && !worker.wake_requested.load();
      },
      kPublishLimit));
  queue(*section_, {outline_op(*first_page_, "ours 2", 144)}, 2);
  rewrite_elsewhere(file(), adds_page("Also elsewhere", 10));
  queue(*section_, {outline_op(*first_page_, "ours 3", 216), outline_op(*first_page_, "ours 4", 288)}, 3);
  notebook::set_section_flag(*section_, false);

  const std::vector<FilePage> expected{
      {kFirstPage, {kFirstPage, "ours 1", "ours 2", "ours 3", "ours 4"}},
      {"Written elsewhere", {"Written elsewhere"}},
      {"Also elsewhere", {"Also elsewhere"}},
  };
  ASSERT_TRUE(published([&](const FileContent& c) { return c.pages == expected; })) << what_happened();
  const auto content = file_content(file());
  ASSERT_TRUE(content.has_value());
  EXPECT_TRUE(content->conflicts.empty());
  // The section shows what the file holds.
  auto pages = notebook::list_section_pages(*section_);
  ASSERT_TRUE(pages.has_value());
  std::vector<std::string> titles;
  for (const auto& entry : *pages) titles.push_back(entry.title);
  EXPECT_EQ(titles, (std::vector<std::string>{kFirstPage, "Written elsewhere", "Also elsewhere"}));
  EXPECT_GT(events_.load(), 0);
}

// Both sides retitle the same page: the file keeps the other program's title on the page, and ours
// stands on the page's conflict copy, which holds the page as we had it; our edits that met no conflict
// (a new outline on that page, one on another page) merge into the file as well.
TEST_F(Rewrite, BothRetitlingOnePageKeepsOursAsItsConflictCopy) {
  queue(*section_, {outline_op(*first_page_, "body", 72)}, 1);
  ASSERT_TRUE(published([](const FileContent& c) { return holds(c, {kFirstPage, {kFirstPage, "body"}}); }))
      << what_happened();
  rewrite_elsewhere(file(), adds_page("Second", 9));
  std::optional<onestore::ExGuid> second;
  ASSERT_TRUE(eventually([&] { return (second = page_titled(*section_, "Second")).has_value(); }, kPublishLimit));
  auto model = notebook::load_page(*section_, *first_page_);
  ASSERT_TRUE(model.has_value()) << notebook::to_string(model.error());

  notebook::set_section_flag(*section_, true);
  auto ours = title_op(*first_page_, *model, "Ours");
  ASSERT_TRUE(ours.has_value());
  queue(*section_, {std::move(*ours)}, 2);
  queue(*section_, {outline_op(*first_page_, "after the title", 144)}, 3);
  queue(*section_, {outline_op(*second, "on the second page", 72)}, 4);
  rewrite_elsewhere(file(), retitles(kFirstPage, "Theirs"));
  notebook::set_section_flag(*section_, false);

  ASSERT_TRUE(published([](const FileContent& c) { return !c.conflicts.empty(); })) << what_happened();
  const auto content = file_content(file());
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->pages, (std::vector<FilePage>{{"Theirs", {"Theirs", "body", "after the title"}},
                                                   {"Second", {"Second", "on the second page"}}}));
  ASSERT_EQ(content->conflicts.size(), 1u);
  EXPECT_EQ(content->conflicts[0].first, "Theirs");
  EXPECT_EQ(content->conflicts[0].second, (std::vector<FilePage>{{"Ours", {"Ours", "body", "after the title"}}}));
}

// The other program read the file before our edit reached it and writes its copy back with a page of
// its own: the file no longer holds our published edit, and nothing of ours is queued to bring it back.
// The page as we had it must come back as its conflict copy, beside the other program's page; a page we
// made since its copy must come back whole; a page it deletes from the file as it stands stays deleted.
TEST_F(Rewrite, ARewriteFromACopyOlderThanOurPublishedEditsBringsBackWhatItLost) {
  const Bytes stale = read_file(file());
  queue(*section_, {outline_op(*first_page_, "ours 1", 72)}, 1);
  ASSERT_TRUE(published([](const FileContent& c) { return holds(c, {kFirstPage, {kFirstPage, "ours 1"}}); }))
      << what_happened();
  rewrite_from_copy(file(), stale, adds_page("Written elsewhere", 9));

  ASSERT_TRUE(published([](const FileContent& c) { return !c.conflicts.empty(); })) << what_happened();
  const auto content = file_content(file());
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->pages,
            (std::vector<FilePage>{{kFirstPage, {kFirstPage}}, {"Written elsewhere", {"Written elsewhere"}}}));
  ASSERT_EQ(content->conflicts.size(), 1u);
  EXPECT_EQ(content->conflicts[0].first, kFirstPage);
  EXPECT_EQ(content->conflicts[0].second, (std::vector<FilePage>{{kFirstPage, {kFirstPage, "ours 1"}}}));

  // A page of ours made since the copy was read is one the other program never saw: it comes back.
  const Bytes before_ours = read_file(file());
  onestore::PageCreation made = lt::page_titled("Ours", 11);
  queue(*section_, {onestore::op::Section{onestore::section_op::Create{std::move(made)}}}, 2);
  ASSERT_TRUE(published([](const FileContent& c) { return holds(c, {"Ours", {"Ours"}}); })) << what_happened();
  rewrite_from_copy(file(), before_ours, adds_page("Also elsewhere", 10));
  ASSERT_TRUE(published([](const FileContent& c) { return holds(c, {"Also elsewhere", {"Also elsewhere"}}); }))
      << what_happened();
  EXPECT_TRUE(published([](const FileContent& c) { return holds(c, {"Ours", {"Ours"}}); })) << what_happened();

  // Deleted by the other program from the file as it now stands, the page stays deleted.
  // (Brought back, it would stay in the section's page list throughout.)
  rewrite_elsewhere(file(), deletes_page("Ours"));
  ASSERT_TRUE(eventually([&] { return !page_titled(*section_, "Ours").has_value(); }, kPublishLimit));
  EXPECT_TRUE(published([](const FileContent& c) {
    return std::ranges::find(c.pages, std::string("Ours"), &FilePage::title) == c.pages.end();
  })) << what_happened();
}

// --- A notebook opened as the window opens it, a section other than the first opened at once ---

std::vector<std::string> titles_of(const notebook::Section& section) {
  std::vector<std::string> titles;
  if (auto pages = notebook::list_section_pages(section))
    for (const onestore::PageListEntry& entry : *pages) titles.push_back(entry.title);
  return titles;
}

// The window opens a section while the engine makes its first visits; another program's rewrite of that
// section's file must reach the open section through the watcher, well before the engine's own visit
// (15 s unwatched, an hour watched), and the section must name the changed page to its holder.
TEST(RewriteOfAnOpenSection, ReachesTheSectionWithinSecondsOfTheWrite) {
  lt::TempFolder folder;
  const std::string path = lt::write_notebook(folder, "Household", {"Recipes"});
  auto library = std::make_shared<const Library>(build_mounted_share_library(
      path, (folder / "app-cache").string(), OpeningWorld{.mount_table = [] { return std::string(); }, .keyring = nullptr}));
  ASSERT_EQ(unavailable_text(*library), nullptr) << *unavailable_text(*library);
  ASSERT_NE(library->watcher, nullptr);
  start_library(library);
  std::atomic<int> told{0};
  auto opened = open_library_section(*library, "Recipes.one", [&] { ++told; });
  ASSERT_TRUE(opened.has_value()) << opened.error().text;
  ASSERT_TRUE(eventually([&] {
    auto seen = notebook::sync_observation(*opened);
    return seen && seen->has_value();
  }, kPublishLimit));
  const std::optional<onestore::ExGuid> page = page_titled(*opened, "Recipes");
  ASSERT_TRUE(page.has_value());
  while (opened->events_rx.try_receive()) continue;
  told = 0;

  rewrite_elsewhere(fs::path(path) / "Recipes.one", retitles("Recipes", "Barley bread"));
  bool named = false;
  EXPECT_TRUE(eventually(
      [&] {
        while (auto event = opened->events_rx.try_receive())
          if (const auto* changed = std::get_if<notebook::section_event::ChangedPages>(&*event))
            named = named || std::ranges::find(changed->pages, *page) != changed->pages.end();
        return named && told.load() > 0;
      },
      5s));
  EXPECT_EQ(titles_of(*opened), std::vector<std::string>{"Barley bread"});
}

}  // namespace rewrite_test
}  // namespace
}  // namespace quillmere
