#include "ui/text/fonts.hpp"

#include <fcntl.h>
#include <hb-ft.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_TRUETYPE_TABLES_H
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/text/shape.hpp"

namespace ui::text_detail {
namespace fonts_detail {

constexpr std::uint64_t kFileKeepPasses = 128;
constexpr int kBoldWeight = 600;
constexpr int kRegularWeight = 400;

// The families each script group asks for before the generic ones, best first.
std::span<const char* const> group_families(ScriptGroup group) {
  static constexpr const char* kArabic[] = {"Noto Sans Arabic", "Noto Naskh Arabic"};
  static constexpr const char* kHebrew[] = {"Noto Sans Hebrew"};
  static constexpr const char* kCjk[] = {"Noto Sans CJK SC", "Noto Sans CJK JP"};
  static constexpr const char* kEmoji[] = {"Noto Color Emoji"};
  switch (group) {
    case ScriptGroup::Default: return {};
    case ScriptGroup::Arabic: return kArabic;
    case ScriptGroup::Hebrew: return kHebrew;
    case ScriptGroup::Cjk: return kCjk;
    case ScriptGroup::Emoji: return kEmoji;
  }
  return {};
}

bool same_family(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Joiners, variation selectors and the like shape without a glyph of their own: a face need not map
// them to serve a cluster.
bool needs_glyph(char32_t c) {
  return !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
         u_charType(static_cast<UChar32>(c)) != U_CONTROL_CHAR;
}

// A system font file mapped rather than read: a fallback face for one script may be a 20 MB collection
// of which a page touches a few tables, and reading it whole held up the first frame.
std::optional<FontView> map_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  void* mapped = MAP_FAILED;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return std::nullopt;
  const auto size = static_cast<std::size_t>(info.st_size);
  std::shared_ptr<const void> owner(mapped, [size](const void* at) { ::munmap(const_cast<void*>(at), size); });
  return FontView::held(std::span(static_cast<const std::uint8_t*>(mapped), size), std::move(owner));
}

}  // namespace fonts_detail

Face::~Face() {
  if (hb != nullptr) hb_font_destroy(hb);
  if (ft != nullptr) FT_Done_Face(ft);
}

FontCollection::FontCollection() {
  if (FT_Init_FreeType(&library_) != 0) {
    std::fputs("FreeType starts whenever memory is left\n", stderr);
    std::abort();
  }
}

FontCollection::~FontCollection() {
  files_.clear();
  for (auto& [key, list] : lists_) {
    if (list.fonts != nullptr) FcFontSetDestroy(list.fonts);
  }
  lists_.clear();
  registered_faces_.clear();
  if (config_ != nullptr) FcConfigDestroy(config_);
  FT_Done_FreeType(library_);
}

std::unique_ptr<Face> FontCollection::open_face(std::shared_ptr<const FontData> data, int index) {
  auto face = std::make_unique<Face>();
  const auto bytes = data->bytes();
  if (FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face->ft) != 0) {
    face->ft = nullptr;
    return nullptr;
  }
  face->data = std::move(data);
  face->index = static_cast<std::uint32_t>(index);
  face->scalable = FT_IS_SCALABLE(face->ft);
  face->color = FT_HAS_COLOR(face->ft);
  if (face->scalable && face->ft->units_per_EM == 0) return nullptr;
  if (!face->scalable) {
    // Bitmap-only faces (colour emoji) have fixed strikes: select the first and scale its pixels.
    if (face->ft->num_fixed_sizes < 1 || FT_Select_Size(face->ft, 0) != 0) return nullptr;
    face->strike_ppem = static_cast<float>(face->ft->available_sizes[0].y_ppem) / 64.0f;
    if (!(face->strike_ppem > 0)) return nullptr;
  }
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
      os2 != nullptr && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) {
    face->weight = os2->usWeightClass;
  } else if ((face->ft->style_flags & FT_STYLE_FLAG_BOLD) != 0) {
    face->weight = 700;
  }
  face->italic = (face->ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // The HarfBuzz font takes a reference of its own to the FreeType face.
  face->hb = hb_ft_font_create_referenced(face->ft);
  // A face whose lines have no height (or a negative side) cannot serve a line: the next one does.
  const LineMetrics line = face_metrics(*face, 1.0f);
  if (!std::isfinite(line.ascent) || !std::isfinite(line.descent) || line.ascent < 0 || line.descent < 0 ||
      !(line.ascent + line.descent > 0)) {
    return nullptr;
  }
  return face;
}

std::expected<std::vector<std::unique_ptr<Face>>, FontError> FontCollection::open_faces(FontView bytes,
                                                                                        std::string_view family) {
  if (bytes.empty()) return std::unexpected(FontError{FontErrorKind::Empty, "The font data is empty"});
  auto data = std::make_shared<const FontData>(std::move(bytes), std::string(family));
  FT_Face probe = nullptr;
  const auto view = data->bytes();
  if (FT_New_Memory_Face(library_, view.data(), static_cast<FT_Long>(view.size()), -1, &probe) != 0) {
    return std::unexpected(FontError{FontErrorKind::Unreadable, "The font data holds no face that can be read"});
  }
  const FT_Long count = probe->num_faces;
  FT_Done_Face(probe);
  std::vector<std::unique_ptr<Face>> faces;
  for (FT_Long i = 0; i < count; ++i) {
    if (auto face = open_face(data, static_cast<int>(i))) faces.push_back(std::move(face));
  }
  if (faces.empty()) {
    return std::unexpected(FontError{FontErrorKind::Unreadable, "The font data holds no face that can be read"});
  }
  return faces;
}

std::expected<std::size_t, FontError> FontCollection::add_last_resort(FontView bytes) {
  auto faces = open_faces(std::move(bytes), "last resort");
  if (!faces) return std::unexpected(faces.error());
  const std::size_t added = faces->size();
  for (auto& face : *faces) {
    last_resort_.push_back(face.get());
    registered_faces_.push_back(std::move(face));
  }
  forget_lists();
  return added;
}

std::expected<std::size_t, FontError> FontCollection::add(FontView bytes, std::string_view family) {
  auto opened = open_faces(std::move(bytes), family);
  if (!opened) return std::unexpected(opened.error());
  std::vector<std::unique_ptr<Face>>& faces = *opened;
  auto named = std::find_if(registered_.begin(), registered_.end(),
                            [&](const RegisteredFamily& f) { return fonts_detail::same_family(f.name, family); });
  if (named == registered_.end()) named = registered_.insert(registered_.end(), RegisteredFamily{std::string(family), {}});
  const std::size_t added = faces.size();
  for (auto& face : faces) {
    named->faces.push_back(face.get());
    registered_faces_.push_back(std::move(face));
  }
  // Lists made before may now lack the new faces.
  forget_lists();
  return added;
}

std::size_t FontCollection::remove(std::span<const std::uint8_t> bytes) {
  // The last resort stays: the same bytes may serve a family too, and only that family goes.
  const auto from_bytes = [&](const Face* face) {
    return face->data->bytes().data() == bytes.data() &&
           std::find(last_resort_.begin(), last_resort_.end(), face) == last_resort_.end();
  };
  for (RegisteredFamily& named : registered_) std::erase_if(named.faces, from_bytes);
  std::erase_if(registered_, [](const RegisteredFamily& named) { return named.faces.empty(); });
  // Lists hold the faces by address: they go before the faces do.
  forget_lists();
  return std::erase_if(registered_faces_, [&](const std::unique_ptr<Face>& face) { return from_bytes(face.get()); });
}

void FontCollection::forget_lists() {
  for (auto& [key, list] : lists_) {
    if (list.fonts != nullptr) FcFontSetDestroy(list.fonts);
  }
  lists_.clear();
  memo_.reset();
}

bool config_has_family(FcConfig* config, std::string_view family) {
  if (config == nullptr) return false;
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  const bool found = set != nullptr && set->nfont > 0;
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

void FontCollection::begin_pass() {
  ++pass_;
  const std::size_t erased = std::erase_if(
      files_, [this](const auto& entry) { return entry.second.last_pass + fonts_detail::kFileKeepPasses < pass_; });
  if (erased == 0) return;
  for (auto& [key, list] : lists_) {
    for (Candidate& candidate : list.candidates) {
      candidate.face = nullptr;
      candidate.file = nullptr;
    }
  }
}

FcConfig* FontCollection::config() {
  if (!config_tried_) {
    config_tried_ = true;
    // A configuration of our own reads FONTCONFIG_FILE when set, so tests can pin the fonts they see.
    config_ = FcInitLoadConfigAndFonts();
  }
  return config_;
}

Face* FontCollection::best_of(std::span<Face* const> faces, bool bold, bool italic) {
  const int wanted = bold ? fonts_detail::kBoldWeight : fonts_detail::kRegularWeight;
  Face* best = nullptr;
  int best_score = 0;
  for (Face* face : faces) {
    const int score = std::abs(face->weight - wanted) + (face->italic != italic ? 10000 : 0);
    if (best == nullptr || score < best_score) {
      best = face;
      best_score = score;
    }
  }
  return best;
}

Face* FontCollection::best_registered(std::string_view family, bool bold, bool italic) {
  for (const auto& named : registered_) {
    if (fonts_detail::same_family(named.name, family)) return best_of(named.faces, bold, italic);
  }
  return nullptr;
}

FontCollection::CandidateList& FontCollection::list(const FaceRequest& request, ScriptGroup group) {
  const auto index = static_cast<std::size_t>(group);
  if (!memo_ || !std::equal(memo_->families.begin(), memo_->families.end(), request.families.begin(),
                             request.families.end()) ||
      memo_->bold != request.bold || memo_->italic != request.italic) {
    memo_ = ListMemo{std::vector<std::string>(request.families.begin(), request.families.end()), request.bold,
                     request.italic, {}};
  }
  if (memo_->lists[index] == nullptr) memo_->lists[index] = &made_list(request, group);
  return *memo_->lists[index];
}

FontCollection::CandidateList& FontCollection::made_list(const FaceRequest& request, ScriptGroup group) {
  // Family names hold no NUL, so the names joined by one tell lists apart.
  std::string names;
  for (const std::string& family : request.families) {
    names += family;
    names += '\0';
  }
  const ListKey key{std::move(names), request.bold, request.italic, static_cast<std::uint8_t>(group)};
  if (auto found = lists_.find(key); found != lists_.end()) return found->second;
  CandidateList& made = lists_[key];
  add_system_candidates(made, request, group);
  // After every face the request and the system offer, the last resort: a list never ends without one.
  if (Face* face = best_of(last_resort_, request.bold, request.italic)) {
    made.candidates.push_back(Candidate{.registered = face});
  }
  return made;
}

void FontCollection::add_system_candidates(CandidateList& made, const FaceRequest& request, ScriptGroup group) {

  std::vector<std::string_view> families(request.families.begin(), request.families.end());
  families.push_back("system-ui");
  families.push_back("sans-serif");
  for (std::string_view family : families) {
    if (Face* face = best_registered(family, request.bold, request.italic)) {
      made.candidates.push_back(Candidate{.registered = face});
    }
  }

  FcConfig* fc = config();
  if (fc == nullptr) return;
  FcPattern* pattern = FcPatternCreate();
  for (const std::string& family : request.families) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  }
  for (const char* family : fonts_detail::group_families(group)) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("system-ui"));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      FcWeightFromOpenType(request.bold ? fonts_detail::kBoldWeight : fonts_detail::kRegularWeight));
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(fc, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  made.fonts = FcFontSort(fc, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (made.fonts == nullptr) return;
  for (int i = 0; i < made.fonts->nfont; ++i) {
    FcPattern* font = made.fonts->fonts[i];
    Candidate candidate{.pattern = font};
    FcPatternGetCharSet(font, FC_CHARSET, 0, &candidate.charset);
    FcBool color = FcFalse;
    if (FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch) candidate.color = color == FcTrue;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || candidate.charset == nullptr) continue;
    made.candidates.push_back(candidate);
  }
}

bool FontCollection::covers(const Candidate& candidate, std::span<const char32_t> code_points) {
  for (char32_t c : code_points) {
    if (!fonts_detail::needs_glyph(c)) continue;
    const bool has = candidate.registered != nullptr ? candidate.registered->covers(c)
                                                     : FcCharSetHasChar(candidate.charset, c) == FcTrue;
    if (!has) return false;
  }
  return true;
}

Face* FontCollection::load(Candidate& candidate) {
  if (candidate.registered != nullptr) return candidate.registered;
  if (candidate.failed) return nullptr;
  if (candidate.face != nullptr) {
    candidate.file->last_pass = pass_;
    return candidate.face;
  }
  FcChar8* file = nullptr;
  int index = 0;
  FcPatternGetString(candidate.pattern, FC_FILE, 0, &file);
  FcPatternGetInteger(candidate.pattern, FC_INDEX, 0, &index);
  const std::string path(reinterpret_cast<const char*>(file));
  auto& loaded = files_[path];
  loaded.last_pass = pass_;
  if (!loaded.data) {
    auto bytes = fonts_detail::map_file(path);
    if (!bytes) {
      files_.erase(path);
      candidate.failed = true;
      return nullptr;
    }
    FcChar8* family = nullptr;
    FcPatternGetString(candidate.pattern, FC_FAMILY, 0, &family);
    loaded.data = std::make_shared<const FontData>(std::move(*bytes),
                                                   family != nullptr ? reinterpret_cast<const char*>(family) : "", path);
  }
  auto& face = loaded.faces[index];
  if (!face) face = open_face(loaded.data, index);
  if (!face) {
    loaded.faces.erase(index);
    candidate.failed = true;
    return nullptr;
  }
  candidate.face = face.get();
  candidate.file = &loaded;
  return face.get();
}

Face* FontCollection::pick(const FaceRequest& request, ScriptGroup group, std::span<const char32_t> code_points,
                           bool common, Face* previous) {
  // A colour face's spaces and punctuation are wide: only emoji keep to it.
  if (common && previous != nullptr && previous->color == (group == ScriptGroup::Emoji)) {
    bool all = true;
    for (char32_t c : code_points) all = all && (!fonts_detail::needs_glyph(c) || previous->covers(c));
    if (all) return previous;
  }
  CandidateList& candidates = list(request, group);
  if (group == ScriptGroup::Emoji) {
    for (Candidate& candidate : candidates.candidates) {
      if (candidate.color && covers(candidate, code_points)) {
        if (Face* face = load(candidate)) return face;
      }
    }
  }
  for (Candidate& candidate : candidates.candidates) {
    if (covers(candidate, code_points)) {
      if (Face* face = load(candidate)) return face;
    }
  }
  if (previous != nullptr) return previous;
  return primary(request);
}

Face* FontCollection::primary(const FaceRequest& request) {
  for (Candidate& candidate : list(request, ScriptGroup::Default).candidates) {
    if (Face* face = load(candidate)) return face;
  }
  return nullptr;
}

}  // namespace ui::text_detail
