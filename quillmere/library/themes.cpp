#include "quillmere/library/themes.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/opening.hpp"

namespace quillmere {

namespace {

notebook::ThemeSet unsaved_copy(const Library& library) {
  if (!library.unsaved_themes) return {};
  return *library.unsaved_themes->lock();  // a poisoned set is used as it is
}

// Takes out of `held` the records `stored` holds unchanged: a record changed again since is kept.
template <class Record>
void drop_stored(std::vector<Record>& held, const std::vector<Record>& stored) {
  std::erase_if(held, [&](const Record& r) { return std::ranges::find(stored, r) != stored.end(); });
}

// A change the file can never hold (a built-in id, a number that is not finite): kept unsaved, it would
// make every later save fail too.
bool never_storable(const notebook::NotebookError& error) {
  const auto* io = std::get_if<notebook::notebook_error::Io>(&error.value);
  return io && io->error.kind == notebook::IoErrorKind::InvalidInput;
}

}  // namespace

std::shared_ptr<const notebook::ThemeSet> notebook_themes(const Library& library,
                                                          std::chrono::steady_clock::time_point now) {
  const notebook::ThemeSet unsaved = unsaved_copy(library);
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
  notebook::merge_themes(themes, unsaved);
  auto shared = std::make_shared<const notebook::ThemeSet>(std::move(themes));
  *cache = ThemesRead{now, shared};
  return shared;
}

void show_themes_failure(const std::string& reason) {
  show_message_detached(MessageKind::Warning, std::string(kThemesNotSaved), reason);
}

void keep_themes(const Library& library, notebook::ThemeSet themes, const ThemesFailureNotice& tell) {
  std::optional<std::string> failure;
  bool storable = true;
  const auto report = [&](const notebook::NotebookError& error) {
    report_keeping_failure(library, "keeping its themes", error);
    failure = notebook::to_string(error);
    storable = !never_storable(error);
  };
  auto opened = open_notebook_session(library);
  if (!opened) {
    report(opened.error());
  } else if (auto saved = notebook::save_themes(*opened->storage, themes); !saved) {
    report(saved.error());
  }
  if (failure && tell) tell(*failure);
  if (failure && storable) return;
  if (library.unsaved_themes) {
    auto unsaved = library.unsaved_themes->lock();  // a poisoned set is cleaned all the same
    drop_stored(unsaved->themes, themes.themes);
    drop_stored(unsaved->assignments, themes.assignments);
  }
  if (failure) return;
  auto cache = library.themes_cache->lock();  // a poisoned cache is emptied all the same
  cache->reset();
}

void save_notebook_themes(std::shared_ptr<const Library> library, notebook::ThemeSet changes,
                          ThemesFailureNotice tell, std::chrono::steady_clock::time_point now) {
  if (!library || !std::holds_alternative<library_content::Notebook>(library->content)) return;
  notebook::ThemeSet pending;
  if (library->unsaved_themes) {
    auto unsaved = library->unsaved_themes->lock();
    notebook::merge_themes(*unsaved, changes);
    pending = *unsaved;
  } else {
    pending = changes;
  }
  {
    const std::shared_ptr<const notebook::ThemeSet> shown = notebook_themes(*library, now);
    notebook::ThemeSet merged = *shown;
    notebook::merge_themes(merged, changes);
    auto cache = library->themes_cache->lock();
    *cache = ThemesRead{now, std::make_shared<const notebook::ThemeSet>(std::move(merged))};
  }
  spawn_detached([library = std::move(library), pending = std::move(pending), tell = std::move(tell)]() mutable {
    keep_themes(*library, std::move(pending), tell);
  });
}

}  // namespace quillmere
