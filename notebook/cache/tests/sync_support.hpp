// What the publication tests share: a writer-made section of two pages, the edits they queue (a new
// paragraph of a given text, a picture put on a page, a change of the page list alone), the transaction and
// revision map that publishing such edits writes, what a section image shows of them, and a section
// storage of the tests' own over a real one (a local file unless another is given) whose file layer
// records every write and synchronization and can fail any of them (or end the process there).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notebook/cache/queue.hpp"
#include "notebook/cache/tests/queue_support.hpp"
#include "notebook/local/storage.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/placement.hpp"

namespace notebook::testing {

inline const std::vector<std::uint8_t> kPicturePng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 7, 7, 7, 7};

// Two pages, "One" and "Two", each with one outline of one paragraph.
inline const onestore::testing::SectionStore& two_pages() {
  static const onestore::testing::SectionStore store = [] {
    onestore::testing::SectionSpec spec;
    spec.seed = 23;
    for (const char* title : {"One", "Two"}) {
      onestore::testing::PageSpec& page = spec.pages.emplace_back();
      page.title = title;
      onestore::testing::ParagraphSpec paragraph;
      paragraph.runs.push_back({std::string(title) + " body", {}, std::nullopt});
      page.outlines.emplace_back().paragraphs.push_back(paragraph);
    }
    return onestore::testing::build_section(spec);
  }();
  return store;
}

// A new paragraph of `text` at the end of the first outline of page `page` (its identities n and n + 1
// of the series).
inline onestore::Op paragraph_op(std::size_t page, std::uint32_t n, const std::string& text, std::uint32_t series = 0) {
  const auto& ids = two_pages().pages.at(page);
  onestore::PageParagraph paragraph;
  paragraph.id = queue_identity(n, series);
  paragraph.level = 1;
  paragraph.content = onestore::TextObject{queue_identity(n + 1, series), std::nullopt,
                                           onestore::Paragraph{text, {onestore::Span{text.size(), {}}}}, {}};
  return onestore::op::Page{ids.space, onestore::page_op::Insert{ids.outlines.at(0), std::nullopt, {paragraph}}};
}

// A picture of kPicturePng put on page `page`.
inline onestore::Op picture_op(std::size_t page, std::uint32_t n) {
  onestore::Image image = picture(n, kPicturePng);
  image.layout.x = 72;
  image.layout.y = 288;
  return added(two_pages().pages.at(page).space, image);
}

// A section operation alone: the second page becomes a subpage of the first.
inline onestore::Op subpage_op() {
  auto placed = onestore::page_placement_in_space(two_pages().pages.at(1).space, 2);
  EXPECT_TRUE(placed);
  return onestore::op::Section{onestore::section_op::Pages{{placed ? *placed : onestore::PageEdit{}}}};
}

// What committing edits onto an image writes: the transaction and, for every space it gave a new
// revision, that revision.
struct Prepared {
  onestore::Transaction transaction;
  RevisionMap revisions;
  std::vector<std::uint8_t> after;  // the image with the transaction applied
};
inline Prepared prepared(const std::vector<std::uint8_t>& image, const std::vector<onestore::Edit>& edits) {
  Prepared out;
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), image);
  if (!section) {
    ADD_FAILURE() << "open_section_image: " << onestore::to_string(section.error());
    return out;
  }
  for (const onestore::Edit& edit : edits) {
    auto applied = onestore::apply_ops(*section, "Ann", edit);
    if (!applied) ADD_FAILURE() << "apply_ops: " << onestore::to_string(applied.error());
  }
  auto committed = onestore::commit_section_recorded(*section);
  if (!committed || !committed->transaction) {
    ADD_FAILURE() << "commit_section_recorded gave no transaction";
    return out;
  }
  out.transaction = std::move(*committed->transaction);
  for (const onestore::SpaceCommit& space : committed->spaces) {
    if (space.revision) out.revisions.emplace(space.space, *space.revision);
  }
  auto after = onestore::image_after(image, &out.transaction);
  if (!after) ADD_FAILURE() << "image_after: " << onestore::to_string(after.error());
  if (after) out.after = std::move(*after);
  return out;
}

// The page models of the two-page section's pages `pages` in the image, from one opening of it; a
// failure fails the test.
inline std::optional<std::vector<onestore::Page>> pages_in(const std::vector<std::uint8_t>& image,
                                                           std::initializer_list<std::size_t> pages) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), image);
  if (!section) {
    ADD_FAILURE() << "open_section_image: " << onestore::to_string(section.error());
    return std::nullopt;
  }
  std::vector<onestore::Page> models;
  for (const std::size_t page : pages) {
    auto model = onestore::open_page_model(*section, two_pages().pages.at(page).space);
    if (!model) {
      ADD_FAILURE() << "open_page_model: " << onestore::to_string(model.error());
      return std::nullopt;
    }
    models.push_back(std::move(*model));
  }
  return models;
}

// The page model of page `page` in the image; a failure fails the test.
inline std::optional<onestore::Page> page_in(const std::vector<std::uint8_t>& image, std::size_t page) {
  auto models = pages_in(image, {page});
  if (!models) return std::nullopt;
  return std::move(models->front());
}

// The texts of the page's paragraphs, in page order.
inline std::vector<std::string> paragraph_texts(const onestore::Page& page) {
  std::vector<std::string> texts;
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (!outline) continue;
    for (const onestore::PageParagraph& paragraph : outline->paragraphs) {
      if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) texts.push_back(text->text.text);
    }
  }
  return texts;
}

// The bytes of every picture put directly on the page.
inline std::vector<std::vector<std::uint8_t>> picture_bytes(const onestore::Page& page) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const onestore::PageObject& object : page.objects) {
    const auto* image = std::get_if<onestore::Image>(&object);
    if (image && image->bytes) {
      const auto view = image->bytes->view();
      out.emplace_back(view.begin(), view.end());
    }
  }
  return out;
}

// The paragraph texts of a section image with how often each stands there: on the listed pages, and
// apart on their conflict pages (which hold a whole local version of a page, so texts seen elsewhere
// too). A failure fails the test.
struct SectionTexts {
  std::map<std::string, int> pages;
  std::map<std::string, int> conflicts;

  // Once on the listed pages, or else kept on a conflict page.
  bool kept_once(const std::string& text) const {
    const auto found = pages.find(text);
    if (found != pages.end()) return found->second == 1;
    return conflicts.contains(text);
  }
};
inline SectionTexts section_texts(const std::vector<std::uint8_t>& image) {
  SectionTexts texts;
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), image);
  if (!section) {
    ADD_FAILURE() << "open_section_image: " << onestore::to_string(section.error());
    return texts;
  }
  const auto count = [&](const onestore::ExGuid& space, std::map<std::string, int>& into) {
    auto model = onestore::open_page_model(*section, space);
    if (!model) {
      ADD_FAILURE() << "open_page_model: " << onestore::to_string(model.error());
      return;
    }
    for (const std::string& text : paragraph_texts(*model)) ++into[text];
  };
  auto pages = onestore::list_pages(*section);
  auto conflicts = onestore::list_pages_with_metadata(*section);
  if (!pages || !conflicts) {
    ADD_FAILURE() << "the section's pages could not be listed";
    return texts;
  }
  for (const onestore::PageListEntry& page : *pages) count(page.page, texts.pages);
  for (const onestore::PageConflicts& page : *conflicts) {
    for (const onestore::ConflictPage& conflict : page.conflicts) count(conflict.space, texts.conflicts);
  }
  return texts;
}

// Passes every call to the open section file; each write or synchronization is first offered to `step`
// as "w<offset>+<length>" or "s" (it may fail the call with an error, or end the process), then
// recorded.
class StepFile final : public SectionFileIo {
 public:
  using Step = std::function<std::optional<IoError>(const std::string& call)>;
  StepFile(SectionFileIo& file, const Step& step, std::vector<std::string>& log) : file_(file), step_(step), log_(log) {}

  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    return file_.read_at(offset, buffer);
  }
  IoResult<std::size_t> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (auto failure = offer("w" + std::to_string(offset) + "+" + std::to_string(bytes.size()))) {
      return std::unexpected(*failure);
    }
    return file_.write_at(offset, bytes);
  }
  IoResult<void> sync() override {
    if (auto failure = offer("s")) return std::unexpected(*failure);
    return file_.sync();
  }

 private:
  std::optional<IoError> offer(std::string call) {
    if (step_) {
      if (auto failure = step_(call)) return failure;
    }
    log_.push_back(std::move(call));
    return std::nullopt;
  }
  SectionFileIo& file_;
  const Step& step_;
  std::vector<std::string>& log_;
};

// A section file as the synchronization pass sees it: a real storage (a local file by default, or any
// other, such as a file on a share), whose renewals and commits run the storage's own sequences on
// its own open file, seen through a StepFile.
class StepStorage final : public SectionStorage {
 public:
  explicit StepStorage(std::string path) : inner_(std::make_unique<LocalSectionStorage>(std::move(path))) {}
  explicit StepStorage(std::unique_ptr<SectionStorage> inner) : inner_(std::move(inner)) {}

  StepFile::Step on_file_step;          // before every write and synchronization
  std::function<void()> after_write;    // when a commit or renewal has returned
  std::optional<IoError> unlock_failure;  // a write that succeeded then reports Committed with this
  std::vector<std::string> log;         // the writes and synchronizations made, in order
  int commits = 0;
  int renewals = 0;

  IoResult<std::vector<std::uint8_t>> read_whole_file() override { return inner_->read_whole_file(); }
  IoResult<EditSnapshot> take_snapshot() override { return inner_->take_snapshot(); }
  IoResult<std::shared_ptr<void>> wait_turn() override { return inner_->wait_turn(); }
  WriteResult write_file(std::uint64_t length, const FileStep& step) override {
    WriteResult result = inner_->write_file(length, [&](SectionFileIo& opened) {
      StepFile file(opened, on_file_step, log);
      return step(file);
    });
    if (result && unlock_failure) result = write_fail(*unlock_failure, CommitState::Committed);
    if (after_write) after_write();
    return result;
  }
  WriteResult renew_version(const EditSnapshot& snapshot) override {
    ++renewals;
    return SectionStorage::renew_version(snapshot);
  }
  WriteResult commit(const onestore::Transaction& transaction) override {
    ++commits;
    return SectionStorage::commit(transaction);
  }
  std::string log_text() const {
    std::string out;
    for (const auto& entry : log) out += (out.empty() ? "" : " ") + entry;
    return out;
  }

 private:
  std::unique_ptr<SectionStorage> inner_;
};

}  // namespace notebook::testing
