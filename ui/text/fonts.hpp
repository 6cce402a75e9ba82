// The font collection of a text context: faces registered from memory under family names, the
// system's fonts found through fontconfig, and the choice of a face for each grapheme cluster.
//
// A request (families, bold, italic) and a script group give a candidate list: the registered faces of
// each family asked for ("system-ui" and "sans-serif" may be registered too), then fontconfig's sort of
// the system fonts for the family asked for, the script group's own families and the two generic
// families, and last the faces of the last resort. A face FreeType opens serves whatever its format
// (TrueType, CFF, Type 1, bitmap strikes, variable faces, faces of collections), unless its lines would
// have no height: then the next candidate does. The list is made once and kept; a system face is loaded (its file read and opened by
// FreeType) when it is first chosen, and its file is let go again when no shaping has chosen it for
// 128 shaping passes. A registered face stays loaded while the collection lives.
//
// Only the layer's own sources include this header.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ui/text/font_data.hpp"

namespace ui::text_detail {

// Scripts whose fallback names families of its own, so that the same fonts serve them on every machine
// that has those families.
enum class ScriptGroup : std::uint8_t { Default, Arabic, Hebrew, Cjk, Emoji };
inline constexpr std::size_t kScriptGroups = 5;

// A loaded face, ready to shape with. Not copyable: FreeType and HarfBuzz objects are owned.
struct Face {
  std::shared_ptr<const FontData> data;
  std::uint32_t index = 0;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  int weight = 400;  // OpenType weight class
  bool italic = false;
  bool scalable = true;
  bool color = false;  // colour glyphs (emoji)
  float strike_ppem = 0;        // the selected bitmap strike of a face that does not scale
  std::int32_t shaped_size = 0;  // the 26.6 size FreeType is set to now; 0 none yet
  std::vector<std::int16_t> coordinates;  // normalized variation coordinates of the instance asked for
  int instance_weight = 0;                // the weight the coordinates were set for

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face();

  bool covers(char32_t c) const { return FT_Get_Char_Index(ft, c) != 0; }
};

struct FaceRequest {
  std::span<const std::string> families;  // asked in order before the default ones
  bool bold = false;
  bool italic = false;
};

class FontCollection {
 public:
  FontCollection();
  ~FontCollection();
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;

  [[nodiscard]] std::expected<std::size_t, FontError> add(FontView bytes, std::string_view family);
  // Faces that end every candidate list, after the system's fonts, so that a cluster always has a face
  // (its missing-glyph box when nothing covers it) even where no system font opens. They stay while the
  // collection lives.
  [[nodiscard]] std::expected<std::size_t, FontError> add_last_resort(FontView bytes);
  // Removes every face registered from these bytes (compared by address), the last resort's excepted;
  // the number removed.
  std::size_t remove(std::span<const std::uint8_t> bytes);

  // System font files read and open now.
  std::size_t loaded_files() const { return files_.size(); }

  // Called before each shaping: counts the pass and lets go of files unused for 128 passes.
  void begin_pass();

  // The face for a grapheme cluster of the given code points: the previous cluster's face when the
  // cluster holds only characters common to every script, that face covers them and it is a colour face
  // exactly when the cluster is an emoji; for emoji the
  // first colour face that covers them; else the first candidate that covers them; else the previous
  // face or the first candidate that loads. Null only when no face loads at all.
  Face* pick(const FaceRequest& request, ScriptGroup group, std::span<const char32_t> code_points, bool common,
             Face* previous);
  // The first face of the request's default list: the metrics of empty lines.
  Face* primary(const FaceRequest& request);

 private:
  struct LoadedFile;
  struct Candidate {
    Face* registered = nullptr;      // a registered face
    FcPattern* pattern = nullptr;    // else a system font, owned by the list's font set
    FcCharSet* charset = nullptr;
    bool color = false;
    bool failed = false;  // its file does not open
    // The system face once loaded, and its file; cleared whenever files are let go.
    Face* face = nullptr;
    LoadedFile* file = nullptr;
  };
  struct CandidateList {
    FcFontSet* fonts = nullptr;
    std::vector<Candidate> candidates;
  };
  struct LoadedFile {
    std::shared_ptr<const FontData> data;
    std::map<int, std::unique_ptr<Face>> faces;
    std::uint64_t last_pass = 0;
  };
  struct RegisteredFamily {
    std::string name;
    std::vector<Face*> faces;
  };
  using ListKey = std::tuple<std::string, bool, bool, std::uint8_t>;
  // The lists of the request asked for last, by script group: one shaping asks with one request.
  struct ListMemo {
    std::vector<std::string> families;
    bool bold = false;
    bool italic = false;
    std::array<CandidateList*, kScriptGroups> lists{};
  };

  CandidateList& list(const FaceRequest& request, ScriptGroup group);
  CandidateList& made_list(const FaceRequest& request, ScriptGroup group);
  void add_system_candidates(CandidateList& made, const FaceRequest& request, ScriptGroup group);
  [[nodiscard]] std::expected<std::vector<std::unique_ptr<Face>>, FontError> open_faces(FontView bytes,
                                                                                      std::string_view family);
  static Face* best_of(std::span<Face* const> faces, bool bold, bool italic);
  Face* load(Candidate& candidate);
  bool covers(const Candidate& candidate, std::span<const char32_t> code_points);
  std::unique_ptr<Face> open_face(std::shared_ptr<const FontData> data, int index);
  Face* best_registered(std::string_view family, bool bold, bool italic);
  FcConfig* config();
  void forget_lists();

  FT_Library library_ = nullptr;
  std::vector<std::unique_ptr<Face>> registered_faces_;
  std::vector<RegisteredFamily> registered_;
  std::vector<Face*> last_resort_;
  FcConfig* config_ = nullptr;
  bool config_tried_ = false;
  std::map<ListKey, CandidateList> lists_;
  std::optional<ListMemo> memo_;
  std::map<std::string, LoadedFile> files_;
  std::uint64_t pass_ = 0;
};

// Whether fontconfig's configuration (FONTCONFIG_FILE included) lists a family of this name.
bool config_has_family(FcConfig* config, std::string_view family);

}  // namespace ui::text_detail
