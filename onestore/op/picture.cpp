#include "onestore/op/picture.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

#include "onestore/op/apply_entries.hpp"
#include "onestore/op/payload.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"

namespace onestore {

namespace {

constexpr const char* kPictureFormat = "Choose a PNG, JPEG, GIF, BMP or TIFF picture";
constexpr const char* kPictureSize = "Picture size must be positive";

struct PictureFormat {
  std::string_view signature;
  std::string_view extension;
};

constexpr PictureFormat kPictureFormats[] = {
    {kPngSignature, ".png"},         {kJpegSignature, ".jpg"},          {kBmpSignature, ".bmp"},
    {kGifSignature, ".gif"},         {kTiffIntelSignature, ".tif"},     {kTiffMotorolaSignature, ".tif"},
};

// The extension the payload is stored with, or none for a payload this system does not store.
std::optional<std::string_view> picture_extension(const Image& image, ByteView bytes) {
  for (const PictureFormat& format : kPictureFormats) {
    if (file_begins_with(bytes, format.signature)) return format.extension;
  }
  if (file_begins_with(bytes, kXpsSignature) && image.printout && image.display) return ".xps";
  return std::nullopt;
}

std::uint32_t flag_id(std::uint32_t id, bool value) { return value ? (id | 0x80000000u) : (id & 0x7FFFFFFFu); }

bool finite_positive(float value) { return std::isfinite(value) && value > 0; }

// Appends kept properties copied as given: each identifier one of `allowed`, each once, and a fixed-size
// value exactly its width, so that the encoder is never handed a value it cannot lay out.
Result<void> append_kept(std::vector<PropertyUpdate>& values, std::span<const StoredProperty> kept,
                         std::span<const std::uint32_t> allowed, const char* refused) {
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const StoredProperty& property = kept[i];
    if (std::ranges::find(allowed, property.id) == allowed.end()) return fail(refused, 0);
    const std::size_t width = fixed_value_size(property_type(property.id));
    if (width != 0 && property.value.size() != width) return fail(refused, 0);
    const auto same = [&](const StoredProperty& other) { return other.id == property.id; };
    if (std::any_of(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i), same)) return fail(refused, 0);
    values.push_back({property.id, property.value});
  }
  return {};
}

}  // namespace

Result<LayoutProperties> picture_layout_properties(const Layout& old, const Layout& now) {
  LayoutProperties out;
  if (now.x != old.x || now.y != old.y) {
    if (!now.x || !now.y) return fail("A picture position needs both coordinates", 0);
    if (!std::isfinite(*now.x) || !std::isfinite(*now.y)) return fail("A picture position must be finite", 0);
    out.set.push_back({kLayoutXPid, half_inch_value(*now.x)});
    out.set.push_back({kLayoutYPid, half_inch_value(*now.y)});
  }
  if (now.max_width != old.max_width || now.max_height != old.max_height ||
      now.width_set_by_user != old.width_set_by_user) {
    if (now.max_width && now.max_height) {
      if (!finite_positive(*now.max_width) || !finite_positive(*now.max_height)) return fail(kPictureSize, 0);
      out.set.push_back({kMaxWidthPid, half_inch_value(*now.max_width)});
      out.set.push_back({kMaxHeightPid, half_inch_value(*now.max_height)});
      out.set.push_back({flag_id(kWidthSetByUserPid, now.width_set_by_user.value_or(false)), {}});
    } else if (!now.max_width && !now.max_height) {
      out.remove = {kMaxWidthPid, kMaxHeightPid, kWidthSetByUserPid};
    } else {
      return fail("A picture size needs both dimensions", 0);
    }
  }
  if (now.reserved_width != old.reserved_width) return fail("A picture has no reserved width", 0);
  return out;
}

Result<void> check_stored_picture_unchanged(const Image& before, const Image& after) {
  if (before.id != after.id || before.bytes != after.bytes || before.size != after.size ||
      before.background != after.background || before.link != after.link || before.text != after.text) {
    return fail("A stored picture keeps its payload, intrinsic size, background state, link and text", 0);
  }
  return {};
}

OpResult add_picture(const PageOpContext& context, const Image& image, const std::optional<ExGuid>& container) {
  if (!image.bytes) return refuse("A new picture needs its payload");
  if (!image.tags.empty()) return refuse("Set a picture's tags with their own op");
  const ByteView bytes = image.bytes->view();
  auto payload = new_file(*image.bytes);
  if (!payload) return bare(payload.error());
  std::optional<NewFile> display;
  if (image.display) {
    auto drawn = new_file(*image.display);
    if (!drawn) return bare(drawn.error());
    display = *drawn;
  }
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());

  const auto extension = picture_extension(image, bytes);
  if (!extension) return bare(Error{0, kPictureFormat});
  if (display && !file_begins_with(display->payload.bytes, kPngSignature)) {
    return bare(Error{0, "A picture's shown raster is a PNG stored beside it"});
  }
  auto now = edit_stamp();
  if (!now) return bare(now.error());
  std::vector<PropertyUpdate> values{{kModifiedPid, le_value(*now, 4)}};
  if (image.size) {
    if (!finite_positive(image.size->first) || !finite_positive(image.size->second)) return bare(Error{0, kPictureSize});
    values.push_back({kPictureWidthPid, half_inch_value(image.size->first)});
    values.push_back({kPictureHeightPid, half_inch_value(image.size->second)});
  }
  auto layout = picture_layout_properties(Layout{}, image.layout);
  if (!layout) return bare(layout.error());
  std::ranges::move(layout->set, std::back_inserter(values));
  if (image.alt) values.push_back({kImageAltPid, utf16le_value(*image.alt)});
  if (image.link) values.push_back({kImageLinkPid, utf16le_value(*image.link)});
  if (image.text) {
    values.push_back({kTextUnicodePid, utf16le_value(image.text->text)});
    if (auto kept = append_kept(values, image.text->stored, kRecognizedStoredPids,
                                "A picture's text stores only its known properties");
        !kept) {
      return bare(kept.error());
    }
  }
  if (image.background) values.push_back({flag_id(kImageBackgroundPid, true), {}});
  values.push_back({kLanguagePid, le_value(kNewContentLanguage, 4)});
  values.push_back({flag_id(kImagePrintoutPid, image.printout.has_value()), {}});
  if (image.printout) {
    values.push_back({kPrintoutPagePid, le_value(image.printout->page, 4)});
    if (auto kept = append_kept(values, image.printout->stored, kPrintoutStoredPids,
                                "A printout page stores only its known properties");
        !kept) {
      return bare(kept.error());
    }
  }

  ObjectChanges changes;
  if (auto added = add_new_object(image.id, kImageJcid, values, changes); !added) return bare(added.error());
  EditableObject& node = changes.at(image.id);
  const std::uint32_t jcid = *extension == ".xps" ? kPrintoutFileJcid : kPictureFileJcid;
  if (auto added = add_file_container(*payload, *extension, jcid, node, kPictureContainerPid, changes); !added) {
    return bare(added.error());
  }
  std::vector<FilePayload> files{payload->payload};
  if (display) {
    if (auto added = add_file_container(*display, ".png", kPictureFileJcid, node, kPictureDisplayPid, changes); !added) {
      return bare(added.error());
    }
    files.push_back(display->payload);
  }
  if (auto attached = attach_new_object(**working, changes, image.id, container, *now); !attached) {
    return bare(attached.error());
  }
  return apply_changes_with_files(context, files, std::move(changes));
}

OpResult apply_picture_op(const PageOpContext& context, const ExGuid& picture, const Layout& layout,
                          const Layout& current_layout, const std::optional<std::string>& alt,
                          const std::optional<std::string>& current_alt) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  auto now = edit_stamp();
  if (!now) return bare(now.error());
  std::vector<PropertyUpdate> values{{kModifiedPid, le_value(*now, 4)}};
  auto changed = picture_layout_properties(current_layout, layout);
  if (!changed) return bare(changed.error());
  std::ranges::move(changed->set, std::back_inserter(values));
  std::vector<std::uint32_t> removed = std::move(changed->remove);
  if (alt && alt != current_alt) {
    values.push_back({kImageAltPid, utf16le_value(*alt)});
  } else if (!alt && current_alt) {
    removed.push_back(kImageAltPid);
  }
  auto updated = updated_object(**working, picture, removed, values);
  if (!updated) return bare(updated.error());
  ObjectChanges changes;
  changes.emplace(picture, std::move(*updated));
  return apply_changes(context, std::move(changes));
}

OpResult apply_picture(const PageOpContext& context, const page_op::Picture& op) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  // The dispatcher has checked that the picture is on the page. Only its layout and text are read, so
  // its payload is not fetched (a page-model Image would copy it).
  const DocumentObject& object = (*working)->view.decoded.objects.at(op.picture);
  const auto* stored = kind_of<kind::Image>(object);
  if (!stored) return refuse("Select a picture");
  return apply_picture_op(context, op.picture, op.layout, object.layout, op.alt, stored->alt);
}

}  // namespace onestore
