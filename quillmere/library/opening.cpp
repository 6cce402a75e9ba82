#include "quillmere/library/opening.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "quillmere/desktop/file_systems.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/library/tag_art.hpp"
#include "quillmere/watch/watcher.hpp"

namespace quillmere {

namespace {

// The largest section file an engine on a share reads.
constexpr std::uint64_t kShareSectionLimit = 268435456;
// 1980-01-01 00:00:00 UTC in seconds since 1970.
constexpr std::int64_t kTime32Epoch = 315532800;


// The engine a watcher wakes: empty until the engine exists.
using EngineCell = notebook::Poisonable<std::weak_ptr<notebook::BackgroundShared>>;

std::string canonical_or_given(const std::string& folder) {
  std::error_code failed;
  const std::filesystem::path canonical = std::filesystem::canonical(folder, failed);
  return failed ? folder : canonical.string();
}

// The watcher's paths as the engine names sections: relative to the root, "/"-separated, the root
// itself as "". Paths outside the root name nothing of the notebook.
std::vector<std::string> relative_to(const std::string& root, const std::vector<std::string>& paths) {
  std::vector<std::string> relative;
  for (const std::string& path : paths) {
    if (path == root) {
      relative.emplace_back();
    } else if (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/') {
      relative.push_back(path.substr(root.size() + 1));
    }
  }
  return relative;
}

// The watcher of a local notebook folder, or none (a network folder, one that does not resolve, a watcher
// that cannot start). Changes reach the engine while it lives; once it has stopped they go nowhere.
std::shared_ptr<Watcher> start_cell_watcher(const std::string& folder, std::shared_ptr<EngineCell> cell) {
  const std::string root = canonical_or_given(folder);
  auto started = watch_local_folder(root, [root, cell = std::move(cell)](std::vector<std::string> paths) {
    const std::vector<std::string> changed = relative_to(root, paths);
    if (changed.empty()) return;
    std::weak_ptr<notebook::BackgroundShared> engine;
    {
      auto linked = cell->lock();  // a poisoned cell holds a weak reference all the same
      engine = *linked;
    }
    notebook::notify_changed_paths(engine, changed);
  });
  return std::shared_ptr<Watcher>(std::move(started));
}

// The engine's thread keeps its own strong handle, so dropping every copy of a plain handle would leave
// it running for a notebook nobody has open. The handles given out here share one owner instead, which
// stops the engine when the last of them goes; weak handles taken from them expire then too.
struct EngineOwner {
  notebook::Background engine;
  explicit EngineOwner(notebook::Background started) : engine(std::move(started)) {}
  EngineOwner(const EngineOwner&) = delete;
  EngineOwner& operator=(const EngineOwner&) = delete;
  ~EngineOwner() { notebook::stop_background(engine); }
};

notebook::Background owned_engine(notebook::Background engine) {
  auto owner = std::make_shared<EngineOwner>(std::move(engine));
  notebook::BackgroundShared* shared = owner->engine.shared.get();
  return notebook::Background{std::shared_ptr<notebook::BackgroundShared>(std::move(owner), shared)};
}

// Hands the engine the process's offline switch and the notebook's sections to watch.
void prime_engine(const notebook::Background& engine, notebook::Notebook& notebook) {
  notebook::set_background_flag(engine, work_offline());
  notebook::replace_watched_sections(engine, notebook::take_watch_list(notebook));
}

void put_tag_art(Library& library, notebook::Notebook& notebook) {
  *library.tag_art->lock() = std::make_shared<const TagArtList>(load_tag_art(notebook));
}

std::expected<ServerCredentials, std::string> credentials_for(const SmbLocation& location, const OpeningWorld& world) {
  if (!location.user) return ServerCredentials{"", "", location.domain};
  if (!world.keyring) return std::unexpected(std::string(kSignInCanceled));
  return world.keyring(location);
}

}  // namespace

library_content::Notebook notebook_content(notebook::Notebook notebook) {
  LibraryGroup root = library_tree(notebook.tree);
  return library_content::Notebook{std::move(notebook), std::move(root)};
}

OpeningWorld desktop_opening_world(PasswordPrompt prompt) {
  return OpeningWorld{
      .mount_table = [] { return read_mount_table(); },
      .keyring =
          [prompt](const SmbLocation& location) -> std::expected<ServerCredentials, std::string> {
            if (prompt == PasswordPrompt::Allowed) return keyring_lookup(keyring_server(location));
            const KeyringAccess quiet{.secret_tool = std::nullopt, .prompt = false};
            auto found = keyring_lookup(keyring_server(location), quiet);
            if (!found) return std::unexpected(std::string(kNotSignedIn));
            return found;
          },
  };
}


std::uint32_t time32_at(std::chrono::system_clock::time_point at) {
  // Whole seconds rounded down, so a moment just before 1980 is not taken for 1980 itself.
  const auto since_1970 = std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
  const std::int64_t since_1980 = static_cast<std::int64_t>(since_1970) - kTime32Epoch;
  if (since_1980 < 0) return 0;
  if (since_1980 > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(since_1980);
}

std::uint32_t time32_now() { return time32_at(std::chrono::system_clock::now()); }

std::shared_ptr<Watcher> start_linked_watcher(const std::string& folder, const notebook::Background& background) {
  auto cell = std::make_shared<EngineCell>(std::weak_ptr<notebook::BackgroundShared>(background.shared));
  return start_cell_watcher(folder, std::move(cell));
}

NotebookBackground start_notebook_background(notebook::Notebook& notebook, const std::string& folder) {
  auto cell = std::make_shared<EngineCell>();
  const std::string root = notebook.local_folder.value_or(canonical_or_given(folder));
  // inotify sees only this machine's own changes: a network folder gets no watcher, and its engine
  // looks on the faster cadence instead.
  const bool local = is_local_filesystem(root);
  std::shared_ptr<Watcher> watcher = start_cell_watcher(root, cell);
  auto engine = notebook::start_local_background(notebook, watcher != nullptr, !local);
  if (!engine) {
    std::fprintf(stderr, "Background sync did not start: %s\n", notebook::to_string(engine.error()).c_str());
    return {};
  }
  prime_engine(*engine, notebook);
  notebook::Background owned = owned_engine(std::move(*engine));
  *cell->lock() = owned.shared;
  return NotebookBackground{std::move(owned), std::move(watcher)};
}

namespace {

std::string server_library_name(const std::string& kept, const ServerLogin& login, const std::string& cache_dir) {
  if (auto stored = stored_display_name(cache_dir, kept)) return std::move(*stored);
  if (is_server_location(kept)) return share_library_name(login.location);
  return folder_display_name(kept);
}

// Failures that mean the server is not there now, rather than that it refused what was asked.
bool server_away(const notebook::IoError& error) {
  const notebook::SmbFailure kind = notebook::smb_error_kind(error);
  return kind == notebook::SmbFailure::Unreachable || kind == notebook::SmbFailure::ConnectionLost;
}

}  // namespace

std::optional<Library> offline_server_library(std::string_view location, std::shared_ptr<const ServerLogin> login,
                                              const std::string& cache_dir, std::string why) {
  const std::string kept = location_without_password(location);
  auto notebook = notebook::open_offline_share_notebook(smb_service_address(login->location), login->location.share,
                                                        login->location.path, cache_dir);
  if (!notebook) return std::nullopt;
  Library library = new_library(kept, server_library_name(kept, *login, cache_dir), cache_dir);
  library.content = notebook_content(std::move(*notebook));
  library.server = std::move(login);
  library.offline = std::move(why);
  return library;
}

std::expected<Library, std::string> build_server_library(std::string_view location, const SmbLocation& parsed,
                                                         const ServerCredentials& credentials,
                                                         const std::string& cache_dir) {
  const std::string kept = location_without_password(location);
  auto login = std::make_shared<const ServerLogin>(
      ServerLogin{parsed, credentials.user, credentials.password, credentials.domain});
  auto connection = connect_server_share(*login);
  if (!connection) {
    std::string failure = smb_error_text(connection.error(), parsed, login->user.empty());
    // A server that is away leaves the notebook as this computer kept it, until it answers again.
    if (server_away(connection.error()))
      if (auto offline = offline_server_library(location, login, cache_dir, failure)) return std::move(*offline);
    return std::unexpected(std::move(failure));
  }
  auto notebook = notebook::open_share_notebook(std::move(*connection), parsed.path, cache_dir);
  if (!notebook) return std::unexpected(notebook::to_string(notebook.error()));
  // The connection above succeeded with this login, so its record is sound.
  auto share = server_share_of(*login);
  if (!share) return std::unexpected(notebook::to_string(share.error()));
  auto engine = notebook::start_share_background(parsed.path, kShareSectionLimit,
                                                 std::make_shared<const notebook::ServerShare>(std::move(*share)));
  if (!engine) return std::unexpected(notebook::to_string(engine.error()));
  prime_engine(*engine, *notebook);

  Library library = new_library(kept, server_library_name(kept, *login, cache_dir), cache_dir);
  put_tag_art(library, *notebook);
  library.content = notebook_content(std::move(*notebook));
  library.server = std::move(login);
  library.background = owned_engine(std::move(*engine));
  return library;
}

std::expected<Library, std::string> reconnect_server_library(const Library& offline) {
  if (!offline.server) return std::unexpected(offline.offline.value_or(std::string()));
  const ServerLogin& login = *offline.server;
  auto connection = connect_server_share(login);
  if (!connection) return std::unexpected(smb_error_text(connection.error(), login.location, login.user.empty()));
  connection->reset();
  auto built = build_server_library(offline.path, login.location,
                                    ServerCredentials{login.user, login.password, login.domain}, offline.cache_dir);
  if (built && built->offline) return std::unexpected(*built->offline);
  return built;
}

Library build_mounted_share_library(std::string_view location, const std::string& cache_dir,
                                    const OpeningWorld& world) {
  // Exactly "smb://": a text in other letters is a local path, as the window shows it.
  if (location.starts_with("smb://")) {
    if (const auto parsed = parse_smb_location(location)) {
      std::string failure;
      if (auto credentials = credentials_for(*parsed, world)) {
        auto library = build_server_library(location, *parsed, *credentials, cache_dir);
        if (library) return std::move(*library);
        failure = std::move(library.error());
      } else {
        failure = std::move(credentials.error());
        // Not signed in: what this computer kept is shown until the user signs in from the window.
        auto login = std::make_shared<const ServerLogin>(ServerLogin{*parsed, parsed->user.value_or(""), "", parsed->domain});
        if (auto offline = offline_server_library(location, std::move(login), cache_dir, failure))
          return std::move(*offline);
      }
      const std::string kept = location_without_password(location);
      std::string name = stored_display_name(cache_dir, kept).value_or(share_library_name(*parsed));
      Library library = new_library(kept, std::move(name), cache_dir);
      library.content = library_content::Unavailable{std::move(failure)};
      return library;
    }
  }

  const std::string path(location);
  std::optional<std::string> share_problem;
  const std::string table = world.mount_table ? world.mount_table() : std::string();
  const auto mount = smb_mount_in_table(table, canonical_or_given(path));
  if (const auto share = mount ? mounted_share_location(mount->source, mount->below, mount->options) : std::nullopt) {
    std::string failure;
    if (auto credentials = credentials_for(*share, world)) {
      auto library = build_server_library(path, *share, *credentials, cache_dir);
      if (library) return std::move(*library);
      failure = std::move(library.error());
    } else {
      failure = std::move(credentials.error());
    }
    std::fprintf(stderr, "%s: opening through the mounted share: %s\n", path.c_str(), failure.c_str());
    share_problem = std::move(failure);
  }

  auto notebook = notebook::list_notebook_folder(path, cache_dir);
  Library library =
      new_library(path, stored_display_name(cache_dir, path).value_or(folder_display_name(path)), cache_dir);
  library.share_problem = std::move(share_problem);
  if (!notebook) {
    library.content = library_content::Unavailable{notebook::to_string(notebook.error())};
    return library;
  }
  NotebookBackground started = start_notebook_background(*notebook, path);
  library.background = std::move(started.background);
  library.watcher = std::move(started.watcher);
  put_tag_art(library, *notebook);
  library.content = notebook_content(std::move(*notebook));
  return library;
}

Library library_from_notebook(std::string_view folder, notebook::Notebook created, const std::string& cache_dir) {
  const std::string path(folder);
  NotebookBackground started = start_notebook_background(created, path);
  Library library = new_library(path, folder_display_name(path), cache_dir);
  library.background = std::move(started.background);
  library.watcher = std::move(started.watcher);
  library.content = notebook_content(std::move(created));
  return library;
}

notebook::NotebookResult<notebook::Notebook> open_notebook_session(const Library& library) {
  if (library.server) {
    auto connection = connect_server_share(*library.server);
    if (!connection) return notebook::notebook_fail(connection.error());
    return notebook::open_share_notebook(std::move(*connection), library.server->location.path, library.cache_dir);
  }
  return notebook::list_notebook_folder(library.path, library.cache_dir);
}

std::expected<std::shared_ptr<Library>, std::string> reread_library(const Library& old) {
  auto notebook = open_notebook_session(old);
  if (!notebook) return std::unexpected(notebook::to_string(notebook.error()));
  return rebuild_library(old, notebook_content(std::move(*notebook)), &is_local_filesystem, &start_linked_watcher);
}

void start_library(std::shared_ptr<const Library> library) {
  // A notebook shown offline has no files to purge until its server is back.
  if (!std::holds_alternative<library_content::Notebook>(library->content) || library->offline) return;
  spawn_detached([library = std::move(library)] { empty_recycle_bin(*library); });
}

void report_keeping_failure(const Library& library, std::string_view doing, const notebook::NotebookError& error) {
  const std::string line = library.path + ": " + std::string(doing) + " failed: " + notebook::to_string(error) + "\n";
  std::fputs(line.c_str(), stderr);
}

void empty_recycle_bin(const Library& library, std::chrono::system_clock::time_point now) {
  keep_in_notebook(library, "emptying the recycle bin",
                   [now](notebook::Notebook& opened) { return notebook::purge_recycle_bin(opened, time32_at(now)); });
}

}  // namespace quillmere
