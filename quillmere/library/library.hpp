// The open notebook as the application holds it: where the user opened it, the name it is shown under,
// what was read of it (one section file, a notebook with its tree of groups and sections, or only why it
// could not be reached), and the state the window, the worker jobs and the prefetch thread share while it
// is open.
//
// What stays true:
// - A library never changes its path, name, content, server, background engine or watcher. Reading the
//   tree again builds a new library (`rebuild_library`) that shares the old one's long-lived handles:
//   the unlocked sections, the server sign-in, the engine, the tag pictures and the unsaved themes.
// - Each mutable part (`unlocked`, `tag_art`, `kept`, `themes_cache`, `unsaved_themes`) has its own mutex,
//   and nothing here holds two of them at once.
// - A poisoned `unlocked` answers "not found" and stores nothing; a poisoned `kept` is neither searched
//   nor filled; `tag_art`, `themes_cache` and `unsaved_themes` are used as they are.
// - A password written in a server location never reaches `path`: the openers strip it, and nothing here
//   builds a path from a sign-in.
// - Tree walks go breadth first from the root: every group's child groups are appended to the work list
//   in order, and each group of the list is then searched, its sections in order. The first match wins.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

class Watcher;

// A section's or a group's 16 bytes inside a library: a section's identity, a group's table of contents.
using LibraryKey = std::array<std::uint8_t, 16>;

// How a section of the tree can be shown.
namespace section_state {
struct Listed {
  std::optional<std::string> name;
  std::optional<std::uint32_t> color;  // 0xRRGGBB
  friend bool operator==(const Listed&, const Listed&) = default;
};
// Protected by a password: no name or colour can be read without it.
struct Locked {
  friend bool operator==(const Locked&, const Locked&) = default;
};
// Not shown in listings (another file of the same identity is the one the user opens).
struct Unresolved {
  friend bool operator==(const Unresolved&, const Unresolved&) = default;
};
}  // namespace section_state
using SectionState = std::variant<section_state::Listed, section_state::Locked, section_state::Unresolved>;

struct LibrarySection {
  std::string path;  // relative to the notebook: group path, "/", file name
  SectionState state;
  LibraryKey key{};
  std::uint8_t package_mark = 0;  // 1: left out of packages
  friend bool operator==(const LibrarySection&, const LibrarySection&) = default;
};

// An entry of a group that discovery could not use, as it reported it.
struct GroupEntry {
  std::string path;
  std::string message;
  bool not_downloaded = false;  // listed, but not on this device yet
  bool unreadable = false;      // this user may not read it
  bool group = false;           // a section group's folder, not a section file
  friend bool operator==(const GroupEntry&, const GroupEntry&) = default;
};

struct LibraryGroup {
  std::string path;  // relative to the notebook; empty for the root
  std::vector<LibrarySection> sections;  // in the notebook's order
  std::vector<LibraryGroup> groups;      // in the notebook's order
  std::vector<GroupEntry> entries;
  std::optional<std::string> toc_name;  // the file name of its table of contents
  LibraryKey key{};
  // The paths of its sections and groups together, in table-of-contents order; a path may name nothing.
  std::vector<std::string> order;
  friend bool operator==(const LibraryGroup&, const LibraryGroup&) = default;
};

// One row of a listing.
struct SectionListing {
  std::string path;
  std::string name;
  std::optional<std::uint32_t> color;  // 0xRRGGBB
  friend bool operator==(const SectionListing&, const SectionListing&) = default;
};

namespace library_content {
// The library is one section file: `path` itself.
struct SingleSection {};
// Opening failed; nothing of the library can be opened, and every open fails with this text.
struct Unavailable {
  std::string text;
};
struct Notebook {
  notebook::Notebook notebook;
  LibraryGroup root;  // read from the notebook's tree when the library is built
  // Held while a shared library's notebook storage is read: several threads use one library, and the
  // storage (a share's connection above all) serves one request at a time. Taken last, held briefly.
  std::unique_ptr<std::mutex> storage = std::make_unique<std::mutex>();
};
}  // namespace library_content
using LibraryContent =
    std::variant<library_content::SingleSection, library_content::Unavailable, library_content::Notebook>;

// What opening a protected section with its password gave: opens it again in this run without asking.
using UnlockedSection = notebook::SectionKey;
struct UnlockedEntry {
  UnlockedSection section;
  std::chrono::steady_clock::time_point used;
};
using UnlockedMap = notebook::Poisonable<std::map<LibraryKey, UnlockedEntry>>;

struct KeptSection {
  std::string path;
  notebook::Section section;
};
inline constexpr std::size_t kKeptSectionLimit = 3;
// A list: sections move in and out without being assigned.
using KeptQueue = notebook::Poisonable<std::list<KeptSection>>;  // newest first

// A custom tag's picture: the tag's name and number, the picture file in the notebook, and the picture
// ready for drawing as the layers of the tag's icon (whole SVG documents).
struct TagPicture {
  std::string name;
  std::uint16_t number = 0;
  std::string path;
  std::vector<std::string> layers;
  friend bool operator==(const TagPicture&, const TagPicture&) = default;
};
using TagArtList = std::vector<TagPicture>;
using TagArt = notebook::Poisonable<std::shared_ptr<const TagArtList>>;

struct ThemesRead {
  std::chrono::steady_clock::time_point read;
  std::shared_ptr<const notebook::ThemeSet> themes;
};
using ThemesCache = notebook::Poisonable<std::optional<ThemesRead>>;
// Theme changes the notebook's file does not hold yet: saves under way and saves that failed. Every read
// of the file is shown with them laid over it, so a change the file refused stays on screen.
using UnsavedThemes = notebook::Poisonable<notebook::ThemeSet>;

struct Library {
  std::string path;
  std::string name;
  std::string cache_dir;
  std::optional<std::string> share_problem;
  // Set for a notebook on a server that could not be reached, or was not signed in to, when it was
  // opened: the content is what this computer kept of it, and the text says why (for the user).
  std::optional<std::string> offline;
  LibraryContent content;
  std::shared_ptr<UnlockedMap> unlocked;
  std::shared_ptr<const ServerLogin> server;
  std::optional<notebook::Background> background;
  std::shared_ptr<Watcher> watcher;
  std::unique_ptr<TagArt> tag_art;
  std::unique_ptr<KeptQueue> kept;
  std::unique_ptr<ThemesCache> themes_cache;
  std::shared_ptr<UnsavedThemes> unsaved_themes;
};

// --- Building ---

// A single-section library with empty reuse stores and caches, no sign-in, engine or watcher. The path
// is kept as given: the openers have already taken any password out of a server location.
[[nodiscard]] Library new_library(std::string path, std::string name, std::string cache_dir);
// A section file on its own, named after its folder.
[[nodiscard]] Library library_for_path(std::string_view path, std::string cache_dir);
// The last component of the folder's canonical path (of the path as given when it cannot be made
// canonical); empty when there is none. Bytes that are not UTF-8 become U+FFFD.
[[nodiscard]] std::string folder_display_name(std::string_view folder);
// The tree the listings read, from the notebook's discovered folders.
[[nodiscard]] LibraryGroup library_tree(const notebook::DiscoveredFolder& root);
// A group's key: its table of contents' identity; for a group without one, the first 16 bytes of the
// SHA-256 of its path.
[[nodiscard]] LibraryKey group_key(const notebook::DiscoveredFolder& group);

// How `rebuild_library` starts the watcher of a local notebook folder: the new watcher linked to the
// engine, or none when it cannot be started (the old one then stays).
using WatcherStart =
    std::function<std::shared_ptr<Watcher>(const std::string& folder, const notebook::Background& background)>;
// Whether a folder lies on a local file system.
using LocalFilesystemTest = std::function<bool(const std::string& folder)>;
// The text with each maximal ill-formed UTF-8 subpart replaced by one U+FFFD.
[[nodiscard]] std::string valid_utf8(std::string_view text);

// Starts `body` on a detached thread the notebook library counts (`notebook::wait_for_spawned_threads`).
// A thread that cannot be started ends the program: the caller has no way on without it.
void spawn_detached(std::move_only_function<void()> body);

// A new library over freshly read content, sharing the old one's unlocked map, sign-in, engine,
// share problem, tag pictures and unsaved themes; its kept sections and themes start empty. The name is the stored one
// for the path, else the old one.
[[nodiscard]] std::shared_ptr<Library> rebuild_library(const Library& old, LibraryContent content,
                                                       const LocalFilesystemTest& is_local,
                                                       const WatcherStart& start_watcher);

// --- Queries ---

// The rows of the group at `group`, unresolved sections left out; one row for a single section whatever
// the group, none for an unavailable library or a group that is not there.
[[nodiscard]] std::vector<SectionListing> library_sections(const Library& library, std::string_view group);
// Every section outside the recycle bin, in the order of the groups walked breadth first.
[[nodiscard]] std::vector<std::string> sections_outside_recycle_bin(const Library& library);
// Outside the recycle bin: the first section of the groups walked breadth first.
[[nodiscard]] std::optional<std::string> first_listed_section(const Library& library);
// The first listed row of the first of these groups that lists one (unresolved sections are not listed).
[[nodiscard]] std::optional<SectionListing> first_group_section(std::span<const LibraryGroup* const> groups);
// An entry of a group's own table of contents: a section, or a child group.
struct GroupEntryKey {
  LibraryKey key{};
  std::string path;
  friend bool operator==(const GroupEntryKey&, const GroupEntryKey&) = default;
};
// The group's sections in order, then its child groups in order, leaving out a child without a table of
// contents and the recycle bin. Nothing deeper down.
[[nodiscard]] std::vector<GroupEntryKey> group_entry_keys(const LibraryGroup& group);
[[nodiscard]] std::optional<LibraryKey> find_library_section(const Library& library, std::string_view path);
[[nodiscard]] bool library_has_section(const Library& library, std::string_view path);
[[nodiscard]] bool section_is_protected(const Library& library, std::string_view path);
// Whether some entry is not on this device yet: the notebook is still arriving.
[[nodiscard]] bool library_lists_unopened_entries(const Library& library);
// The sections a whole notebook prints, in its tables of contents' order: each group's sections and
// child groups as its table lists them (a child group's sections in its place), then those its table
// does not list, sections before groups; the recycle bin and unresolved sections left out. A single
// section's library prints its file; an unavailable one nothing.
[[nodiscard]] std::vector<std::string> notebook_print_sections(const Library& library);
// The group and every group below it, breadth first, recycle-bin groups left out.
[[nodiscard]] std::vector<const LibraryGroup*> library_groups(const LibraryGroup& group);
// The same with the recycle-bin groups.
[[nodiscard]] std::vector<const LibraryGroup*> all_library_groups(const LibraryGroup& group);
// The library path, a line feed, the section path.
[[nodiscard]] std::string compose_key(const Library& library, std::string_view section);
// The root group of a notebook library; none for the others.
[[nodiscard]] const LibraryGroup* library_root(const Library& library);
[[nodiscard]] const notebook::Notebook* library_notebook(const Library& library);
// `use` run on the notebook under its storage lock; none for a library without a notebook.
template <class Use>
auto with_library_notebook(const Library& library, Use&& use)
    -> std::optional<std::invoke_result_t<Use, notebook::Notebook&>> {
  const auto* read = std::get_if<library_content::Notebook>(&library.content);
  if (!read) return std::nullopt;
  std::lock_guard lock(*read->storage);
  // The notebook's tree and handle stay as they are; only its storage is driven through it.
  return use(const_cast<notebook::Notebook&>(read->notebook));
}
// The section file at `path` as the notebook's storage holds it now (a share's connection for a notebook
// on a server); none for a library without a notebook.
[[nodiscard]] std::optional<notebook::NotebookResult<std::vector<std::uint8_t>>> stored_section_file(
    const Library& library, std::string_view path);
// The failure text of an unavailable library.
[[nodiscard]] const std::string* unavailable_text(const Library& library);

// A row of the sync status list: a watched section and its problem, if any.
struct SyncStatusRow {
  std::string path;
  std::optional<std::string> problem;
  friend bool operator==(const SyncStatusRow&, const SyncStatusRow&) = default;
};
// The rows without the problem-free ones of sections in the recycle bin.
[[nodiscard]] std::vector<SyncStatusRow> hide_recycle_bin_status(std::vector<SyncStatusRow> rows);
// Whether the event handler exports the library's queued edits for recovery: never from there.
[[nodiscard]] bool wants_recovery_export(const Library& library);

// The display name of a section path: the listed name when there is one; "Deleted Pages" for the
// recycle bin's deleted-pages section; else the file name without its extension.
[[nodiscard]] std::string section_display_name(std::string_view path,
                                               const std::optional<std::string>& name = std::nullopt);

// Whether the section at `path` (relative to its notebook, or a full path) lies in a notebook's recycle
// bin: its own folder, and only that one, is named "OneNote_RecycleBin" (letter case counts). A group
// deleted into the bin keeps its sections out of this rule; the bin holds the group, not them.
[[nodiscard]] bool is_recycle_bin_path(std::string_view path);

}  // namespace quillmere
