// Index: the budget of one pass; the template-art step; placements and requests; the request pass.
//
// A pass, in order: refresh every template-art entry; place the page's pictures (free pictures, file
// icons, the picture and file boxes of outlines); take in the results that came back; ask for the
// pictures that touch the request area (the view grown by half its size each way) at the scale level's
// pixel size, the visible ones always (shrunk together past the budget), the others while the budget
// lasts; send a job for every wanted size not decoded or in flight, cancel the jobs no longer wanted;
// and evict decoded images past the budget, unwanted ones first, each group least recently wanted first.
#include "canvas/gpu/page/picture/picture_jobs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/document/queries.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/gpu/page/picture/picture_readiness.hpp"

namespace canvas {
namespace picture_jobs_detail {

std::uint32_t scaled_side(std::uint32_t side, double factor) {
  const auto truncated = static_cast<std::uint32_t>(static_cast<double>(side) * factor);
  return truncated == 0 ? 1 : truncated;
}

// ceil(value) as an unsigned side: negative and NaN give 0, past the range the largest side.
std::uint32_t ceil_side(double value) {
  const double up = std::ceil(value);
  if (!(up > 0)) return 0;
  if (up >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(up);
}

std::uint32_t rounded_side(double value) {
  const double r = std::round(value);  // half away from zero
  if (!(r >= 1)) return 1;
  return r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                              : static_cast<std::uint32_t>(r);
}

void send(const PicturePass& pass, PictureJob job) {
  (pass.thread ? *pass.thread : page_pictures_thread()).send(std::move(job));
}

struct PicturePlacement {
  ExGuid id;
  PageArea rect;
};

bool touches(const PageArea& a, const PageArea& b) { return a.x0 <= b.x1 && a.x1 >= b.x0 && a.y0 <= b.y1 && a.y1 >= b.y0; }

void place_boxes(const OutlineLayout& layout, float x, float y, std::vector<PicturePlacement>& out) {
  for (const ObjectLayout& object : layout.objects) {
    if (!std::holds_alternative<object_kind::Image>(object.kind) &&
        !std::holds_alternative<object_kind::Attachment>(object.kind)) {
      continue;
    }
    out.push_back({object.id, {x + object.box.left, y + object.box.top, x + object.box.right, y + object.box.bottom}});
  }
}

const EditableOutline* outline_of(const PageEditor& editor, const ExGuid& id) {
  for (const EditableOutline* outline : editor_outlines(editor)) {
    if (outline->identity == id) return outline;
  }
  return nullptr;
}

std::vector<PicturePlacement> placements(std::span<const CanvasObject> objects, const PageEditor* editor) {
  std::vector<PicturePlacement> out;
  for (const CanvasObject& object : objects) {
    std::visit(onestore::overloaded{
                   [&](const canvas_object::Picture& picture) {
                     const std::optional<PageRect> r = free_object_bounds(object);
                     if (r) out.push_back({picture.image.id, {r->x0, r->y0, r->x1, r->y1}});
                   },
                   [&](const canvas_object::File& file) {
                     const float x = file.attachment.layout.x.value_or(0.0f);
                     const float y = file.attachment.layout.y.value_or(0.0f);
                     const Box& icon = file.drawable.icon;
                     out.push_back({file.attachment.id, {x + icon.left, y + icon.top, x + icon.right, y + icon.bottom}});
                   },
                   [&](const canvas_object::ReadOnlyOutline& shown) {
                     float y = shown.y.value_or(0.0f);
                     if (shown.anchor) {
                       const EditableOutline* anchor = editor ? outline_of(*editor, *shown.anchor) : nullptr;
                       if (!anchor) return;
                       y += static_cast<float>(outline_bounds(*anchor).y1);
                     }
                     place_boxes(shown.layout, shown.x.value_or(0.0f), y, out);
                   },
                   [&](const canvas_object::OutlineRef& ref) {
                     const EditableOutline* outline = editor ? outline_of(*editor, ref.outline) : nullptr;
                     if (outline) place_boxes(outline->layout, outline->x.value_or(0.0f), outline->y.value_or(0.0f), out);
                   },
                   [](const auto&) {},
               },
               object);
  }
  return out;
}

std::vector<PictureRequest> picture_requests(const std::vector<PicturePlacement>& placed, const PagePictures& set,
                                             const PageArea& visible, const PageArea& area, float level) {
  std::vector<PictureRequest> out;
  for (const PicturePlacement& p : placed) {
    const auto found = set.pictures.find(p.id);
    if (found == set.pictures.end() || found->second.failed || !touches(p.rect, area)) continue;
    const PagePicture& picture = found->second;
    const auto size =
        wanted_pixel_size(p.rect.x1 - p.rect.x0, p.rect.y1 - p.rect.y0, level, picture.width, picture.height);
    if (!size) continue;
    out.push_back({size->width, size->height, p.id, touches(p.rect, visible)});
  }
  return out;
}

// Takes in a finished decode; a result without an image marks the picture failed for good.
void drain(PagePicture& picture) {
  if (!picture.pending) return;
  std::optional<DecodedPicture> value;
  {
    const std::lock_guard lock(picture.pending->cell->mutex);
    value = std::move(picture.pending->cell->value);
  }
  if (!value) return;
  picture.failed = !value->image;
  picture.decoded.reset();
  if (value->image) picture.decoded = PagePicture::Decoded{std::move(*value->image), value->width, value->height};
  picture.pending.reset();
}

std::uint64_t pack(std::uint32_t width, std::uint32_t height) { return std::uint64_t{width} << 32 | height; }

void evict(PagePictures& set, const std::map<ExGuid, PictureRequest>& wanted) {
  std::uint64_t total = picture_set_bytes(set);
  if (total <= kPictureBatchBytes) return;
  std::map<ExGuid, std::uint64_t> wanted_sizes;
  for (const auto& [id, request] : wanted) wanted_sizes.emplace(id, pack(request.width, request.height));
  auto candidates = pictures_needing_work(set.pictures, wanted_sizes, [](const PagePicture& p) -> std::optional<std::uint64_t> {
    if (!p.decoded) return std::nullopt;
    return pack(p.decoded->width, p.decoded->height);
  });
  std::ranges::stable_sort(candidates, [&](const auto& a, const auto& b) {
    const bool a_wanted = wanted.contains(a.first), b_wanted = wanted.contains(b.first);
    if (a_wanted != b_wanted) return !a_wanted;
    return a.second->loaded_at < b.second->loaded_at;
  });
  for (const auto& [id, picture] : candidates) {
    if (total <= kPictureBatchBytes) break;
    PagePicture& held = set.pictures.at(id);
    total -= picture_bytes(held.decoded->width, held.decoded->height);
    held.decoded.reset();
  }
}

bool dark_theme(draw::LinearRgba background, draw::LinearRgba text) {
  return draw::linear_srgb_to_oklab(background.r, background.g, background.b).l <
         draw::linear_srgb_to_oklab(text.r, text.g, text.b).l;
}

bool same_colour(const draw::LinearRgba& a, const draw::LinearRgba& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A slot's part was made for this level and theme; a dark one also for this background.
bool matches(float level, ArtVariant::Kind variant, const draw::LinearRgba& background, float want_level,
             ArtVariant::Kind want, const draw::LinearRgba& want_background) {
  if (variant == ArtVariant::Kind::None || level != want_level || variant != want) return false;
  return want == ArtVariant::Kind::Light || same_colour(background, want_background);
}

}  // namespace picture_jobs_detail

// --- The budget of one pass ---

PictureBudget picture_budget(std::span<const PictureRequest> requests) {
  std::uint64_t visible = 0;
  for (const PictureRequest& request : requests) {
    if (request.visible) visible = saturating_bytes_sum(visible, picture_bytes(request.width, request.height));
  }
  const double factor = visible == 0 ? std::numeric_limits<double>::infinity()
                                     : std::sqrt(static_cast<double>(kPictureBatchBytes) / static_cast<double>(visible));
  return PictureBudget{factor, visible > kPictureBatchBytes ? 0 : kPictureBatchBytes - visible};
}

void fit_picture_requests(std::vector<PictureRequest>& requests, double factor, std::uint64_t& budget) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    PictureRequest request = requests[i];
    if (request.visible) {
      if (factor < 1.0) {
        request.width = picture_jobs_detail::scaled_side(request.width, factor);
        request.height = picture_jobs_detail::scaled_side(request.height, factor);
      }
    } else {
      const std::uint64_t cost = picture_bytes(request.width, request.height);
      if (cost > budget) continue;
      budget -= cost;
    }
    requests[kept++] = request;
  }
  requests.resize(kept);
}

float scale_level(float zoom) {
  const double z = std::max(static_cast<double>(zoom), 0.25);
  return static_cast<float>(std::exp2(std::ceil(2 * std::log2(z)) / 2));
}

std::optional<draw::PictureSize> wanted_pixel_size(float width, float height, float level, std::uint32_t own_width,
                                                   std::uint32_t own_height) {
  if (own_width == 0 || own_height == 0) return std::nullopt;
  const auto side = [&](float points, std::uint32_t own) {
    const std::uint32_t wanted = picture_jobs_detail::ceil_side(static_cast<double>(points) * level);
    return wanted == 0 ? 1 : std::min(wanted, own);
  };
  return draw::PictureSize{side(width, own_width), side(height, own_height)};
}

// --- The template-art step ---

ResultCellRef<draw::RgbaImage> submit_art_job(PictureTime start, const WakeHandle& wake, std::string_view art,
                                              std::uint32_t width, std::uint32_t height, const ArtVariant& variant,
                                              const PicturePass& pass) {
  auto cell = std::make_shared<ResultCell<draw::RgbaImage>>();
  picture_jobs_detail::send(pass, ArtJob{art, width, height, variant, start, cell, wake.clone()});
  return cell;
}

bool refresh_template_art(TemplateArtEntry& entry, draw::LinearRgba background, draw::LinearRgba text,
                          const WakeHandle& wake, float zoom, const PicturePass& pass) {
  using namespace picture_jobs_detail;
  const bool dark = dark_theme(background, text);
  const ArtVariant::Kind kind = dark ? ArtVariant::Kind::Dark : ArtVariant::Kind::Light;
  const ArtVariant variant{kind, background, text};
  ArtSlot& slot = dark ? entry.dark : entry.light;
  const double w = std::max(entry.width, 1.0f), h = std::max(entry.height, 1.0f);
  const float level = clamped_art_level(entry.width, entry.height, scale_level(zoom));
  const auto pending_matches = [&] {
    return slot.pending && matches(slot.pending->level, slot.pending->variant, slot.pending->background, level, kind,
                                   background);
  };
  if (slot.pending) {
    std::optional<draw::RgbaImage> value;
    {
      const std::lock_guard lock(slot.pending->cell->mutex);
      value = std::move(slot.pending->cell->value);
    }
    if (value) {
      if (pending_matches() || !slot.ready) {
        slot.ready = ArtSlot::Ready{std::move(*value), slot.pending->level, slot.pending->variant,
                                    slot.pending->background};
      }
      slot.pending.reset();
    }
  }
  if (!slot.ready && std::exchange(entry.changed, false)) {
    // A first render now, at most a megapixel, so that the page never shows an empty background.
    const float now_level = static_cast<float>(std::min(static_cast<double>(level), std::sqrt(1'048'576.0 / (w * h))));
    slot.ready = ArtSlot::Ready{render_template_art(entry.art, variant, rounded_side(w * now_level),
                                                    rounded_side(h * now_level)),
                                now_level, kind, background};
  }
  if (slot.ready && matches(slot.ready->level, slot.ready->variant, slot.ready->background, level, kind, background)) {
    return true;
  }
  if (!pending_matches()) {
    const PictureTime start = pass.now() + (slot.ready ? kRedrawDelay : std::chrono::milliseconds{0});
    auto cell = submit_art_job(start, wake, entry.art, art_pixels(entry.width, level), art_pixels(entry.height, level), variant, pass);
    slot.pending = ArtSlot::Pending{std::move(cell), level, kind, background};
  }
  return false;
}

// --- The request pass ---

bool picture_jobs(PagePictures& pictures, const PageEditor* editor, PageArea visible, draw::LinearRgba background,
                  draw::LinearRgba text, const WakeHandle& wake, float zoom) {
  return picture_jobs(pictures, editor, visible, background, text, wake, zoom, PicturePass{});
}

bool picture_jobs(PagePictures& pictures, const PageEditor* editor, PageArea visible, draw::LinearRgba background,
                  draw::LinearRgba text, const WakeHandle& wake, float zoom, const PicturePass& pass) {
  using namespace picture_jobs_detail;
  bool art_ready = true;
  for (auto& [id, entry] : pictures.template_art) {
    art_ready = refresh_template_art(entry, background, text, wake, zoom, pass) && art_ready;
  }

  std::span<const CanvasObject> objects;
  if (pictures.objects) {
    objects = *pictures.objects;
  } else if (editor) {
    objects = editor->objects;
  }
  const std::vector<PicturePlacement> placed = placements(objects, editor);

  const PictureTime now = pass.now();
  for (auto& [id, picture] : pictures.pictures) drain(picture);

  const float level = scale_level(zoom);
  const float half_w = (visible.x1 - visible.x0) / 2, half_h = (visible.y1 - visible.y0) / 2;
  const PageArea area{visible.x0 - half_w, visible.y0 - half_h, visible.x1 + half_w, visible.y1 + half_h};
  std::vector<PictureRequest> requests = picture_requests(placed, pictures, visible, area, level);
  PictureBudget budget = picture_budget(requests);
  fit_picture_requests(requests, budget.factor, budget.bytes);
  std::map<ExGuid, PictureRequest> wanted;
  for (const PictureRequest& request : requests) wanted.insert_or_assign(request.picture, request);

  bool pictures_ready = true;
  for (auto& [id, picture] : pictures.pictures) {
    const auto want = wanted.find(id);
    if (want == wanted.end()) {
      picture.pending.reset();  // its job finds the cell gone
      continue;
    }
    const PictureRequest& request = want->second;
    picture.loaded_at = now;
    const bool ready =
        picture.decoded && picture.decoded->width == request.width && picture.decoded->height == request.height;
    const bool waiting =
        picture.pending && picture.pending->width == request.width && picture.pending->height == request.height;
    if (!ready && !waiting) {
      auto cell = std::make_shared<ResultCell<DecodedPicture>>();
      const PictureTime start = now + (picture.decoded ? kRedrawDelay : std::chrono::milliseconds{0});
      send(pass, DecodeJob{wake.clone(), picture.bytes, request.width, request.height, cell, start});
      picture.pending = PagePicture::Pending{std::move(cell), request.width, request.height};
    }
    pictures_ready = pictures_ready && (ready || !request.visible);
  }

  evict(pictures, wanted);
  return art_ready && pictures_ready;
}

}  // namespace canvas
