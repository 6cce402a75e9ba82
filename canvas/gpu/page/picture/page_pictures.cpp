// Opening a page for the view and keeping its picture set: each picture is measured from its header
// only (its stored bytes, else its display bytes), background pictures that carry template art are kept
// as art instead, and a picture the set cannot hold is shown as an "Image unavailable" placeholder. A
// refresh keeps the record of every picture whose bytes did not change, decoded images included, and
// the art entries whose text and size did not change.
#include "canvas/gpu/page/picture/page_pictures.hpp"

#include <set>
#include <utility>

#include "canvas/editor/open.hpp"
#include "canvas/editor/page_objects.hpp"
#include "draw/picture/decoder.hpp"

namespace canvas {
namespace page_pictures_detail {

void gather_sources(const CanvasObject& object, const PageEditor* editor, std::map<ExGuid, TemplateArtEntry>& art,
                    std::vector<PictureSource>& sources) {
  std::visit(onestore::overloaded{
                 [&](const canvas_object::Picture& picture) {
                   const onestore::Image& image = picture.image;
                   if (image.background) {
                     if (std::optional<TemplateArtEntry> entry = recognise_template_art(image)) {
                       art.insert_or_assign(image.id, std::move(*entry));
                       return;
                     }
                   }
                   sources.push_back(PictureSource{image.id, image.bytes, image.display});
                 },
                 [&](const canvas_object::File& file) {
                   sources.push_back(PictureSource{file.attachment.id, file.attachment.preview, std::nullopt});
                 },
                 [&](const canvas_object::OutlineRef& ref) {
                   if (!editor) return;
                   for (const EditableOutline& outline : editor->outlines) {
                     if (outline.identity != ref.outline) continue;
                     element_picture_sources(outline.document.paragraphs, sources);
                     return;
                   }
                 },
                 [&](const canvas_object::ReadOnlyOutline& outline) {
                   element_picture_sources(outline.content.paragraphs, sources);
                 },
                 [](const auto&) {},
             },
             object);
}

// The bytes whose header gives a size, and that size; none when neither buffer does.
std::optional<std::pair<onestore::SharedBytes, draw::PictureSize>> readable(const PictureSource& source) {
  for (const std::optional<onestore::SharedBytes>* bytes : {&source.bytes, &source.display}) {
    if (!*bytes) continue;
    if (auto size = draw::image_dimensions((*bytes)->view())) return std::pair{**bytes, *size};
  }
  return std::nullopt;
}

bool same_art(const TemplateArtEntry& a, const TemplateArtEntry& b) {
  return a.art == b.art && a.width == b.width && a.height == b.height;
}

}  // namespace page_pictures_detail

PageError page_error_from(const EditorError& error) {
  if (std::holds_alternative<editor_error::InvalidGeometry>(error)) return page_error::InvalidGeometry{};
  return page_error::Editor{error};
}

std::expected<OpenedPage, PageError> open_page_view(onestore::Page page, const LayoutContext& context) {
  auto editor = open_page(std::move(page), context);
  if (!editor) return std::unexpected(page_error_from(editor.error()));
  auto pictures = load_page_pictures(editor->objects, &*editor);
  if (!pictures) return std::unexpected(pictures.error());
  if (auto prepared = prepare_page_objects(*pictures, editor->objects, context); !prepared) {
    return std::unexpected(page_error_from(prepared.error()));
  }
  return OpenedPage{std::move(*pictures), std::move(*editor)};
}

std::expected<PagePictures, PageError> load_page_pictures(std::span<const CanvasObject> objects,
                                                          const PageEditor* editor) {
  PagePictures set;
  std::vector<PictureSource> sources;
  for (const CanvasObject& object : objects) page_pictures_detail::gather_sources(object, editor, set.template_art, sources);
  // Outlines begun since the page was opened have no entry in the object list.
  if (editor) {
    std::set<ExGuid> listed;
    for (const CanvasObject& object : objects) {
      if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) listed.insert(ref->outline);
    }
    for (const EditableOutline& outline : editor->outlines) {
      if (!listed.contains(outline.identity)) element_picture_sources(outline.document.paragraphs, sources);
    }
  }
  const auto now = std::chrono::steady_clock::now();
  for (const PictureSource& source : sources) {
    auto chosen = page_pictures_detail::readable(source);
    if (!chosen) continue;  // left out: the object shows what it shows without a picture
    PagePicture record;
    record.loaded_at = now;
    record.bytes = std::move(chosen->first);
    record.width = chosen->second.width;
    record.height = chosen->second.height;
    if (!set.pictures.emplace(source.id, std::move(record)).second) {
      return std::unexpected(page_error::InvalidGeometry{});
    }
  }
  return set;
}

std::expected<void, PageError> refresh_page_pictures(PagePictures& pictures, PageEditor& editor,
                                                     const LayoutContext& context) {
  auto fresh = load_page_pictures(editor.objects, &editor);
  if (!fresh) return std::unexpected(fresh.error());
  for (auto& [id, record] : fresh->pictures) {
    auto old = pictures.pictures.extract(id);
    // Equal bytes (shared, or the same length and contents) keep the old record and its decoding.
    if (old && old.mapped().bytes == record.bytes) record = std::move(old.mapped());
  }
  for (auto& [id, entry] : fresh->template_art) {
    auto old = pictures.template_art.extract(id);
    if (old && page_pictures_detail::same_art(old.mapped(), entry)) {
      entry = std::move(old.mapped());
    } else {
      entry.changed = true;
    }
  }
  if (auto prepared = prepare_page_objects(*fresh, editor.objects, context); !prepared) {
    return std::unexpected(page_error_from(prepared.error()));
  }
  pictures = std::move(*fresh);
  return {};
}

std::expected<void, EditorError> prepare_page_objects(const PagePictures& pictures, std::vector<CanvasObject>& objects,
                                                      const LayoutContext& context) {
  for (CanvasObject& object : objects) {
    const auto* picture = std::get_if<canvas_object::Picture>(&object);
    if (!picture) continue;
    const ExGuid& id = picture->image.id;
    // A picture whose decoding failed is shown as one the set cannot hold: a grey box alone says nothing.
    if (const auto held = pictures.pictures.find(id); held != pictures.pictures.end() && !held->second.failed) continue;
    if (pictures.template_art.contains(id)) continue;
    auto placeholder = make_placeholder(picture->image, kImageUnavailableCaption, std::nullopt, context);
    if (!placeholder) {
      objects.clear();
      return std::unexpected(placeholder.error());
    }
    object = std::move(*placeholder);
  }
  return {};
}

}  // namespace canvas
