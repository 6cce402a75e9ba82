#include "quillmere/app/services/jobs/font_families.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

std::vector<std::string> font_list_names(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& name) { return name.empty() || name.front() == '.'; });
  // A family fontconfig lists twice is shown once; names equal but for case keep their order.
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::ranges::stable_sort(names, notebook::compare_names_lowercase);
  return names;
}

std::vector<std::string> installed_font_families() {
  std::vector<std::string> names;
  // A configuration of its own, read as fontconfig reads it for every program.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet* set = FcFontList(config, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
        names.emplace_back(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return names;
}

void spawn_font_families_job(EventProxy proxy, const canvas::CanvasFonts& fonts) {
  std::vector<std::string> registered;
  for (const canvas::CanvasFonts::Registration& registration : fonts.registrations)
    registered.push_back(registration.family);
  spawn_detached([proxy = std::move(proxy), registered = std::move(registered)]() mutable {
    std::vector<std::string> names = installed_font_families();
    names.insert(names.end(), registered.begin(), registered.end());
    auto families = std::make_shared<std::vector<std::string>>(font_list_names(std::move(names)));
    // A window that has closed takes nothing.
    (void)proxy.post(user_event::JobDone{[families](AppState& state) -> std::expected<void, std::string> {
      state.font_families = std::move(*families);
      return {};
    }});
  });
}

}  // namespace quillmere
