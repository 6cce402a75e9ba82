// Attached files on a writer-made page: the stored properties of the file node in order, its file and
// preview containers, the parent it joins, every refusal (file names that are no plain name among them)
// with the page left as it was; renames, source paths and icon sizes of a stored file; and a recording
// inserted through an edit, committed and read back as a page model.
#include "onestore/op/attachment.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "onestore/op/tests/content_fixture.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace attachment_test {

using testing::kEditFiletime;
using testing::kEditTime32;
using testing::Bytes;

const ExGuid kFile{testing::fixture_guid(1), 170};
const Bytes kPdf{0x25, 0x50, 0x44, 0x46, 0x2D, 0x31};
const Bytes kIcon{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A};

Guid recording_guid() {
  Guid g;
  g.bytes[0] = 0xCA;
  g.bytes[15] = 0xFE;
  return g;
}

Attachment file(std::string name = "report.pdf") {
  Attachment a;
  a.id = kFile;
  a.filename = std::move(name);
  a.bytes = SharedBytes(kPdf);
  a.layout.x = 36;
  a.layout.y = 72;
  return a;
}

using testing::message_of;

Bytes f32(float points) { return testing::half_inches(points); }

struct Page : testing::ContentPage {
  const kind::Attachment& stored_file() { return *kind_of<kind::Attachment>(object(kFile)); }
};

TEST(AddAttachment, WritesTheNodeItsContainersAndItsPayloads) {
  Page p;
  Attachment a = file("talk.MP3");
  a.source_path = "/home/ann/talk.MP3";
  a.size = Point{36, 18};
  a.preview = SharedBytes(kIcon);
  a.recording = Recording{recording_guid(), 1, 61000};
  a.layout.max_width = 72;
  a.layout.max_height = 36;
  auto added = add_attachment(p.context(), a, std::nullopt);
  ASSERT_TRUE(added) << message_of(added.error());

  EXPECT_EQ(p.ids(kFile), (std::vector<std::uint32_t>{
                              kModifiedPid, kPictureWidthPid, kPictureHeightPid, kLanguagePid, kTextLanguagePid,
                              kAttachmentBlankPid, kAttachmentRecordPid, kAlignmentSelfPid, kTextUnicodePid,
                              kAttachmentFilenamePid, kAttachmentSourcePathPid, kRecordingIdPid, kRecordingTypePid,
                              kRecordingDurationPid, kLayoutXPid, kLayoutYPid, kMaxWidthPid, kMaxHeightPid,
                              kWidthSetByUserPid, kAttachmentContainerPid, kPictureContainerPid}));
  EXPECT_EQ(p.object(kFile).jcid, kAttachmentJcid);
  EXPECT_EQ(p.value(kFile, kModifiedPid), testing::le32(kEditTime32));
  EXPECT_EQ(p.value(kFile, kPictureWidthPid), f32(36));
  EXPECT_EQ(p.value(kFile, kLanguagePid), testing::le32(1033));
  EXPECT_EQ(p.value(kFile, kTextLanguagePid), (Bytes{0x09, 0x04}));
  EXPECT_EQ(p.value(kFile, kAttachmentBlankPid), Bytes(32, 0));
  EXPECT_EQ(p.value(kFile, kAttachmentRecordPid),
            (Bytes{16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(p.value(kFile, kAlignmentSelfPid), testing::le32(9));
  EXPECT_EQ(p.value(kFile, kTextUnicodePid), utf16le_value("talk.MP3"));
  EXPECT_EQ(p.value(kFile, kAttachmentFilenamePid), utf16le_value("talk.MP3"));
  EXPECT_EQ(p.value(kFile, kAttachmentSourcePathPid), utf16le_value("/home/ann/talk.MP3"));
  EXPECT_EQ(p.value(kFile, kRecordingIdPid), guid_value(recording_guid()));
  EXPECT_EQ(p.value(kFile, kRecordingTypePid), testing::le32(1));
  EXPECT_EQ(p.value(kFile, kRecordingDurationPid), testing::le32(61000));
  EXPECT_EQ(p.value(kFile, kLayoutXPid), f32(36));

  const auto stored = p.file(p.stored_file().container);
  EXPECT_EQ(stored.extension, ".MP3");
  EXPECT_EQ(stored.jcid, kAttachedFileJcid);
  EXPECT_EQ(stored.bytes, kPdf);
  const auto preview = p.file(p.stored_file().preview);
  EXPECT_EQ(preview.extension, ".png");
  EXPECT_EQ(preview.jcid, kPictureFileJcid);
  EXPECT_EQ(preview.bytes, kIcon);
  EXPECT_EQ(p.stored_file().container->n, 1u);
  EXPECT_EQ(p.working().new_file_data.size(), 2u);
  EXPECT_EQ(p.object(p.page.page).children, (std::vector<ExGuid>{p.page.outline, kFile}));
  EXPECT_EQ(p.object(p.page.page).modified, kEditTime32);
}

TEST(AddAttachment, AParagraphsFileIsAlignedInItsParagraph) {
  Page p;
  Attachment a = file("archive.tar.gz");
  a.layout = {};
  auto added = add_attachment(p.context(), a, p.page.paragraph);
  ASSERT_TRUE(added) << message_of(added.error());
  EXPECT_EQ(p.value(kFile, kAlignmentInParentPid), testing::le32(1));
  EXPECT_EQ(p.value(kFile, kAlignmentSelfPid), testing::le32(1));
  EXPECT_FALSE(p.value(kFile, kLayoutXPid));
  EXPECT_FALSE(p.value(kFile, kPictureWidthPid));
  EXPECT_EQ(p.file(p.stored_file().container).extension, ".gz");
  EXPECT_FALSE(p.stored_file().preview);
  EXPECT_EQ(p.object(p.page.paragraph).contents, std::vector<ExGuid>{kFile});
  EXPECT_EQ(p.object(p.page.paragraph).modified, kEditTime32);
}

TEST(AddAttachment, AcceptsRecordingsByTheirNames) {
  struct Case {
    const char* name;
    std::string filename;
    std::optional<Recording> recording;
  };
  const std::vector<Case> cases = {
      {"audio in upper case", "talk.MP3", Recording{recording_guid(), 1, std::nullopt}},
      {"video named as audio", "talk.wav", Recording{recording_guid(), 2, std::nullopt}},
      {"an ordinary file", "notes.txt", std::nullopt},
      {"a name of three dots", "...", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    Attachment a = file(c.filename);
    a.recording = c.recording;
    auto added = add_attachment(p.context(), a, std::nullopt);
    ASSERT_TRUE(added) << message_of(added.error());
    EXPECT_EQ(p.stored_file().filename, c.filename);
  }
}

TEST(AddAttachment, RefusalsLeaveThePageAsItWas) {
  struct Case {
    const char* name;
    std::function<void(Attachment&)> change;
    const char* message;
    bool in_paragraph = false;
  };
  const char* kName = "An attachment needs a file name without path separators";
  const char* kRecording = "Audio and video files are recordings, and only they are";
  const char* kPlacement = "A file on the page has a position and a paragraph's file has none";
  const char* kIdentity = "A recording needs an identity and is audio or video";
  const char* kExtension = "File-data references and extensions are nonempty and contain no NUL";
  const std::vector<Case> cases = {
      {"no payload", [](Attachment& a) { a.bytes.reset(); }, "A new attachment needs its payload"},
      {"tags", [](Attachment& a) { a.tags.emplace_back(); }, "Set a file's tags with their own op"},
      {"an empty name", [](Attachment& a) { a.filename = ""; }, kName},
      {"a slash", [](Attachment& a) { a.filename = "a/b.txt"; }, kName},
      {"a backslash", [](Attachment& a) { a.filename = "a\\b.txt"; }, kName},
      {"a NUL", [](Attachment& a) { a.filename = std::string("a\0b.txt", 7); }, kName},
      {"the folder itself", [](Attachment& a) { a.filename = "."; }, kName},
      {"the folder above", [](Attachment& a) { a.filename = ".."; }, kName},
      {"audio without a recording", [](Attachment& a) { a.filename = "talk.mp3"; }, kRecording},
      {"a recording of a text", [](Attachment& a) { a.filename = "notes.txt"; a.recording = Recording{recording_guid(), 1, {}}; },
       kRecording},
      {"a preview that is no PNG", [](Attachment& a) { a.preview = SharedBytes(Bytes{0xFF, 0xD8, 0xFF, 0xE0}); },
       "An attachment preview is a PNG icon"},
      {"a preview cut short", [](Attachment& a) { a.preview = SharedBytes(Bytes{0x89, 0x50, 0x4E}); },
       "An attachment preview is a PNG icon"},
      {"an icon without height", [](Attachment& a) { a.size = Point{32, 0}; }, "Attachment icon size must be positive"},
      {"a page file without a position", [](Attachment& a) { a.layout = {}; }, kPlacement},
      {"a page file with x alone", [](Attachment& a) { a.layout.y.reset(); }, "A picture position needs both coordinates"},
      {"a paragraph file with a position", [](Attachment&) {}, kPlacement, true},
      {"a recording without identity", [](Attachment& a) { a.filename = "a.wav"; a.recording = Recording{Guid{}, 1, {}}; },
       kIdentity},
      {"a recording of kind 0", [](Attachment& a) { a.filename = "a.wav"; a.recording = Recording{recording_guid(), 0, {}}; },
       kIdentity},
      {"a recording of kind 3", [](Attachment& a) { a.filename = "a.avi"; a.recording = Recording{recording_guid(), 3, {}}; },
       kIdentity},
      {"a name without extension", [](Attachment& a) { a.filename = "README"; }, kExtension},
      {"a name whose only dot leads", [](Attachment& a) { a.filename = ".profile"; }, kExtension},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    const auto before = p.s->stored_bytes();
    Attachment a = file();
    c.change(a);
    auto added = add_attachment(p.context(), a, c.in_paragraph ? std::optional(p.page.paragraph) : std::nullopt);
    ASSERT_FALSE(added);
    EXPECT_EQ(message_of(added.error()), c.message);
    EXPECT_EQ(p.s->stored_bytes(), before);
    EXPECT_TRUE(p.working().new_file_data.empty());
    EXPECT_FALSE(p.s->section.failed);
  }
}

TEST(ApplyAttachment, ChangesTheNameSourcePathAndIconSize) {
  struct Case {
    const char* name;
    page_op::Attachment op;  // its attachment is set below
    std::vector<std::uint32_t> ids;  // the properties afterwards
    std::string filename;
  };
  // The stored file: report.pdf from /tmp/report.pdf, an icon of 36 by 36 points.
  const std::vector<std::uint32_t> stored{
      kModifiedPid, kPictureWidthPid, kPictureHeightPid, kLanguagePid, kTextLanguagePid, kAttachmentBlankPid,
      kAttachmentRecordPid, kAlignmentSelfPid, kTextUnicodePid, kAttachmentFilenamePid, kAttachmentSourcePathPid,
      kLayoutXPid, kLayoutYPid, kAttachmentContainerPid};
  std::vector<std::uint32_t> unsourced = stored;
  std::erase(unsourced, kAttachmentSourcePathPid);
  std::vector<std::uint32_t> unsized = stored;
  std::erase(unsized, kPictureWidthPid);
  std::erase(unsized, kPictureHeightPid);
  const std::vector<Case> cases = {
      {"a rename", {{}, "summary.pdf", "/tmp/report.pdf", Point{36, 36}}, stored, "summary.pdf"},
      {"a new icon size", {{}, "report.pdf", "/tmp/report.pdf", Point{72, 72}}, stored, "report.pdf"},
      {"the source path removed", {{}, "report.pdf", std::nullopt, Point{36, 36}}, unsourced, "report.pdf"},
      {"the icon size removed", {{}, "report.pdf", "/tmp/report.pdf", std::nullopt}, unsized, "report.pdf"},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    Attachment a = file();
    a.source_path = "/tmp/report.pdf";
    a.size = Point{36, 36};
    {
      ScopedEditTimeOverride earlier(kEditFiletime - 600'000'000ull);
      ASSERT_TRUE(add_attachment(p.context(), a, std::nullopt));
    }
    const Bytes filename = *p.value(kFile, kAttachmentFilenamePid);
    const Bytes width = *p.value(kFile, kPictureWidthPid);
    c.op.attachment = kFile;
    auto applied = apply_page_op(p.context(), c.op);
    ASSERT_TRUE(applied) << message_of(applied.error());
    EXPECT_EQ(p.ids(kFile), c.ids);
    EXPECT_EQ(p.value(kFile, kModifiedPid), testing::le32(kEditTime32));
    EXPECT_EQ(p.stored_file().filename, c.filename);
    EXPECT_EQ(p.value(kFile, kTextUnicodePid), utf16le_value(c.filename));
    if (c.filename == a.filename) {
      EXPECT_EQ(p.value(kFile, kAttachmentFilenamePid), filename);
    }
    if (c.op.size == a.size) {
      EXPECT_EQ(p.value(kFile, kPictureWidthPid), width);
    } else if (c.op.size) {
      EXPECT_EQ(p.value(kFile, kPictureWidthPid), f32(c.op.size->first));
    }
    EXPECT_EQ(p.stored_file().source_path, c.op.source_path);
    // The stored extension stays, and the page keeps the time the file was added at.
    EXPECT_EQ(kind_of<kind::File>(p.object(*p.stored_file().container))->extension, ".pdf");
    EXPECT_EQ(p.object(p.page.page).modified, kEditTime32 - 60);
  }
}

TEST(ApplyAttachment, RefusalsLeaveTheFileAsItWas) {
  struct Case {
    const char* name;
    std::string filename;
    std::optional<Point> size;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a recording renamed to a text", "song.txt", std::nullopt,
       "Audio and video files are recordings, and only they are"},
      {"a rename into the folder above", "..", std::nullopt, "An attachment needs a file name without path separators"},
      {"a rename into a path", "../song.mp3", std::nullopt, "An attachment needs a file name without path separators"},
      {"an icon of no width", "song.mp3", Point{0, 10}, "Attachment icon size must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    Attachment a = file("song.mp3");
    a.recording = Recording{recording_guid(), 1, std::nullopt};
    ASSERT_TRUE(add_attachment(p.context(), a, std::nullopt));
    const Bytes before = p.stored(kFile);
    auto refused = apply_page_op(p.context(), page_op::Attachment{kFile, c.filename, std::nullopt, c.size});
    ASSERT_FALSE(refused);
    EXPECT_EQ(message_of(refused.error()), c.message);
    EXPECT_EQ(p.stored(kFile), before);
  }
  Page p;
  auto refused = apply_page_op(p.context(), page_op::Attachment{p.page.paragraph, "a.txt", std::nullopt, std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(message_of(refused.error()), "Select an attachment");
}

TEST(AddAttachment, ARecordingInsertedCommittedAndReopened) {
  Page p;
  Attachment a = file("talk.wma");
  a.layout = {};
  a.size = Point{36, 18};
  a.source_path = "C:\\talk.wma";
  a.preview = SharedBytes(kIcon);
  a.recording = Recording{recording_guid(), 1, 1500};
  PageParagraph paragraph;
  paragraph.id = ExGuid{testing::fixture_guid(1), 171};
  paragraph.level = 1;
  paragraph.content = a;
  const Edit edit{kEditFiletime, {op::Page{testing::PageLayout::space(),
                                           page_op::Insert{p.page.outline, std::nullopt, {paragraph}}}}};
  auto applied = apply_ops(p.s->section, "Ann", edit);
  ASSERT_TRUE(applied) << to_string(applied.error());
  auto committed = commit_section(p.s->section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  auto reopened = open_section_image(std::make_shared<ClearArena>(), current_image(p.s->section));
  ASSERT_TRUE(reopened) << to_string(reopened.error());
  auto model = open_page_model(*reopened, testing::PageLayout::space());
  ASSERT_TRUE(model) << to_string(model.error());
  const auto* outline = std::get_if<Outline>(&model->objects.front());
  ASSERT_TRUE(outline);
  ASSERT_EQ(outline->paragraphs.size(), 2u);
  const auto* read = std::get_if<Attachment>(&outline->paragraphs.back().content);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, a);
  // The page lists the recording its new file holds.
  auto working = working_revision(*reopened, testing::PageLayout::space());
  ASSERT_TRUE(working);
  auto recordings = own_property_bytes((*working)->objects.revision.objects.at(p.page.page), kRecordingsPid);
  ASSERT_TRUE(recordings && *recordings);
  EXPECT_EQ(Bytes((*recordings)->begin(), (*recordings)->end()), guid_value(recording_guid()));
}

}  // namespace attachment_test
}  // namespace
}  // namespace onestore
