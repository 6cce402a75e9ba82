#include "onestore/op/attachment.hpp"

#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "onestore/op/apply_entries.hpp"
#include "onestore/op/payload.hpp"
#include "onestore/op/picture.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/build.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"

namespace onestore {

namespace {

constexpr const char* kNoExtension = "File-data references and extensions are nonempty and contain no NUL";
constexpr const char* kRecordingKind = "Audio and video files are recordings, and only they are";

// One plain file name: "." and ".." name folders, and a separator or NUL would make the name a path.
Result<void> check_filename(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return fail(kAttachmentFilename, 0);
  }
  return {};
}

// A name that names a recording needs one, and only such a name may have one.
Result<void> check_recording_name(std::string_view name, const std::optional<Recording>& recording) {
  if (recording_kind(name).has_value() != recording.has_value()) return fail(kRecordingKind, 0);
  return {};
}

// From the last "." on; empty for a name without one or whose only dot leads it.
std::string_view filename_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot);
}

std::vector<std::uint8_t> attachment_record() {
  std::vector<std::uint8_t> out;
  for (const std::uint32_t v : {16u, 1u, 0u, 0u, 0u}) append_u32(out, v);
  return out;
}

}  // namespace

Result<void> icon_size_properties(std::vector<PropertyUpdate>& values, const std::optional<Point>& size) {
  if (!size) return {};
  const auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  if (!positive(size->first) || !positive(size->second)) return fail("Attachment icon size must be positive", 0);
  values.push_back({kPictureWidthPid, half_inch_value(size->first)});
  values.push_back({kPictureHeightPid, half_inch_value(size->second)});
  return {};
}

OpResult add_attachment(const PageOpContext& context, const Attachment& attachment,
                        const std::optional<ExGuid>& container) {
  if (!attachment.bytes) return refuse("A new attachment needs its payload");
  if (!attachment.tags.empty()) return refuse("Set a file's tags with their own op");
  auto file = new_file(*attachment.bytes);
  if (!file) return bare(file.error());
  std::optional<NewFile> preview;
  if (attachment.preview) {
    auto drawn = new_file(*attachment.preview);
    if (!drawn) return bare(drawn.error());
    preview = *drawn;
  }
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());

  const std::string_view name = attachment.filename;
  if (auto checked = check_filename(name); !checked) return bare(checked.error());
  if (auto checked = check_recording_name(name, attachment.recording); !checked) return bare(checked.error());
  if (preview && !file_begins_with(preview->payload.bytes, kPngSignature)) {
    return bare(Error{0, "An attachment preview is a PNG icon"});
  }
  const std::string_view extension = filename_extension(name);

  auto now = edit_stamp();
  if (!now) return bare(now.error());
  std::vector<PropertyUpdate> values{{kModifiedPid, le_value(*now, 4)}};
  if (auto sized = icon_size_properties(values, attachment.size); !sized) return bare(sized.error());
  values.push_back({kLanguagePid, le_value(kNewContentLanguage, 4)});
  values.push_back({kTextLanguagePid, le_value(kNewContentLanguage, 2)});
  values.push_back({kAttachmentBlankPid, std::vector<std::uint8_t>(32, 0)});
  values.push_back({kAttachmentRecordPid, attachment_record()});

  const bool positioned = attachment.layout.x || attachment.layout.y;
  if (positioned == container.has_value()) {
    return bare(Error{0, "A file on the page has a position and a paragraph's file has none"});
  }
  if (container) {
    values.push_back({kAlignmentInParentPid, le_value(kParagraphFileAlignment, 4)});
    values.push_back({kAlignmentSelfPid, le_value(kParagraphFileAlignment, 4)});
  } else {
    values.push_back({kAlignmentSelfPid, le_value(kPageFileAlignment, 4)});
  }
  values.push_back({kTextUnicodePid, utf16le_value(name)});
  values.push_back({kAttachmentFilenamePid, utf16le_value(name)});
  if (attachment.source_path) values.push_back({kAttachmentSourcePathPid, utf16le_value(*attachment.source_path)});
  if (const auto& recording = attachment.recording) {
    if (recording->id.is_zero() || (recording->kind != 1 && recording->kind != 2)) {
      return bare(Error{0, "A recording needs an identity and is audio or video"});
    }
    values.push_back({kRecordingIdPid, guid_value(recording->id)});
    values.push_back({kRecordingTypePid, le_value(recording->kind, 4)});
    if (recording->duration_ms) values.push_back({kRecordingDurationPid, le_value(*recording->duration_ms, 4)});
  }
  auto layout = picture_layout_properties(Layout{}, attachment.layout);
  if (!layout) return bare(layout.error());
  std::ranges::move(layout->set, std::back_inserter(values));

  // The container declares the file with its extension, so a name without one cannot be stored.
  if (extension.empty()) return bare(Error{0, kNoExtension});
  ObjectChanges changes;
  if (auto added = add_new_object(attachment.id, kAttachmentJcid, values, changes); !added) return bare(added.error());
  EditableObject& node = changes.at(attachment.id);
  if (auto added = add_file_container(*file, extension, kAttachedFileJcid, node, kAttachmentContainerPid, changes);
      !added) {
    return bare(added.error());
  }
  std::vector<FilePayload> files{file->payload};
  if (preview) {
    if (auto added = add_file_container(*preview, ".png", kPictureFileJcid, node, kPictureContainerPid, changes);
        !added) {
      return bare(added.error());
    }
    files.push_back(preview->payload);
  }
  if (auto attached = attach_new_object(**working, changes, attachment.id, container, *now); !attached) {
    return bare(attached.error());
  }
  return apply_changes_with_files(context, files, std::move(changes));
}

OpResult apply_attachment_op(const PageOpContext& context, const Attachment& old, const Attachment& now) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  auto stamp = edit_stamp();
  if (!stamp) return bare(stamp.error());
  if (old.recording != now.recording) return bare(Error{0, "A file keeps its recording"});
  if (auto checked = check_filename(now.filename); !checked) return bare(checked.error());

  std::vector<PropertyUpdate> values{{kModifiedPid, le_value(*stamp, 4)}};
  std::vector<std::uint32_t> removed;
  if (now.filename != old.filename) {
    if (auto checked = check_recording_name(now.filename, now.recording); !checked) return bare(checked.error());
    values.push_back({kTextUnicodePid, utf16le_value(now.filename)});
    values.push_back({kAttachmentFilenamePid, utf16le_value(now.filename)});
  }
  if (!now.source_path && old.source_path) {
    removed.push_back(kAttachmentSourcePathPid);
  } else if (now.source_path && now.source_path != old.source_path) {
    values.push_back({kAttachmentSourcePathPid, utf16le_value(*now.source_path)});
  }
  if (!now.size && old.size) {
    removed.insert(removed.end(), {kPictureWidthPid, kPictureHeightPid});
  } else if (now.size && now.size != old.size) {
    if (auto sized = icon_size_properties(values, now.size); !sized) return bare(sized.error());
  }
  auto updated = updated_object(**working, old.id, removed, values);
  if (!updated) return bare(updated.error());
  ObjectChanges changes;
  changes.emplace(old.id, std::move(*updated));
  return apply_changes(context, std::move(changes));
}

OpResult apply_attachment(const PageOpContext& context, const page_op::Attachment& op) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  // The dispatcher has checked that the file is on the page. The model is built without the file's
  // bytes and preview, which a rename never reads (the page model would copy them).
  DocumentObject object = (*working)->view.decoded.objects.at(op.attachment);
  auto* stored = std::get_if<kind::Attachment>(&object.kind);
  if (!stored) return refuse("Select an attachment");
  stored->container.reset();
  stored->preview.reset();
  auto old = build_attachment((*working)->view.decoded, op.attachment, object);
  if (!old) return bare(old.error());
  Attachment now = *old;
  now.filename = op.filename;
  now.source_path = op.source_path;
  now.size = op.size;
  return apply_attachment_op(context, *old, now);
}

}  // namespace onestore
