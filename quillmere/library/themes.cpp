#include "quillmere/library/themes.hpp"

#include <cstdio>
#include <utility>

#include "quillmere/library/opening.hpp"

namespace quillmere {

std::shared_ptr<const notebook::ThemeSet> notebook_themes(const Library& library,
                                                          std::chrono::steady_clock::time_point now) {
  auto cache = library.themes_cache->lock();  // a poisoned cache is used as it is
  if (*cache && now - (*cache)->read < kThemesCacheLife) return (*cache)->themes;
  notebook::ThemeSet themes;
  auto read = with_library_notebook(library, [](notebook::Notebook& opened) {
    return notebook::read_themes(*opened.storage);
  });
  if (read && *read) {
    themes = std::move(**read);
  } else if (read) {
    std::fprintf(stderr, "%s: reading its themes failed: %s\n", library.path.c_str(),
                 notebook::to_string(read->error()).c_str());
  }
  auto shared = std::make_shared<const notebook::ThemeSet>(std::move(themes));
  *cache = ThemesRead{now, shared};
  return shared;
}

void keep_themes(const Library& library, notebook::ThemeSet themes) {
  bool kept = false;
  keep_in_notebook(library, "keeping its themes", [&](notebook::Notebook& opened) {
    auto saved = notebook::save_themes(*opened.storage, std::move(themes));
    kept = saved.has_value();
    return saved;
  });
  if (!kept) return;
  auto cache = library.themes_cache->lock();  // a poisoned cache is emptied all the same
  cache->reset();
}

}  // namespace quillmere
