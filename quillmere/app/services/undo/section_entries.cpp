// A notebook's own changes in the undo history; see the header.
#include "quillmere/app/services/undo/section_entries.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

#include "quillmere/app/services/library/path_texts.hpp"
#include "quillmere/app/services/sync/sync_notifier.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"
#include "quillmere/library/open_section.hpp"

namespace quillmere {

namespace section_entries_detail {

// The last '/'-separated component, without a final ".one".
std::string section_name(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.ends_with(".one")) name.remove_suffix(4);
  return std::string(name);
}

std::string file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const LibraryGroup* group_by(const LibraryGroup& root, auto matches) {
  for (const LibraryGroup* group : all_library_groups(root))
    if (matches(*group)) return group;
  return nullptr;
}

// The keys of the entries a reorder of the group can name: a plain folder or the recycle bin in it has
// no place in its table of contents, and naming one would make the whole reorder fail.
std::vector<LibraryKey> group_order(const LibraryGroup& group) {
  std::vector<LibraryKey> order;
  for (const GroupEntryKey& entry : group_entry_keys(group)) order.push_back(entry.key);
  return order;
}

// The order's keys as the paths of the target group's entries, `moved` standing at `moved_to`.
std::vector<std::string> order_paths(const LibraryGroup& root, const std::vector<LibraryKey>& order,
                                     const std::optional<LibraryKey>& moved, const std::string& moved_to) {
  std::vector<std::string> paths;
  for (const LibraryKey& key : order) {
    if (moved && key == *moved) {
      paths.push_back(moved_to);
    } else if (auto found = find_section_by_key(root, key)) {
      paths.push_back(found->section->path);
    } else if (const LibraryGroup* group = group_by(root, [&](const LibraryGroup& g) { return g.key == key; })) {
      paths.push_back(group->path);
    }
  }
  return paths;
}

std::string joined_path(std::string_view group, std::string_view name) {
  return group.empty() ? std::string(name) : std::string(group) + "/" + std::string(name);
}

bool already_exists(const notebook::NotebookError& error) {
  const notebook::IoError* io = error.io();
  return io != nullptr && io->kind == notebook::IoErrorKind::AlreadyExists;
}

// Names made for new entries are counted among those taken when a file of the free name turns out to
// be there (one discovery did not list): the next free one is tried then, this many times at most.
constexpr int kNameTries = 100;

// `create` under the given name, else under the first name free beside `taken` (free_entry_name); the
// path of what was made. The made name joins `taken`, for a second new entry of the same request.
notebook::NotebookResult<std::string> create_free(
    std::string_view given, std::string_view base, bool numbered, std::vector<std::string>& taken,
    const std::function<notebook::NotebookResult<std::string>(const std::string&)>& create) {
  if (!given.empty()) return create(std::string(given));
  for (int tries = 1;; ++tries) {
    std::string name = free_entry_name(taken, base, numbered);
    auto made = create(name);
    taken.push_back(std::move(name));
    if (made || !already_exists(made.error()) || tries == kNameTries) return made;
  }
}

// The names directly inside the group at `path`; none when the tree lists no such group, whose making
// then fails on the missing folder.
std::vector<std::string> names_in_group(const LibraryGroup* root, std::string_view path) {
  if (root == nullptr) return {};
  const LibraryGroup* group = group_by(*root, [&](const LibraryGroup& g) { return g.path == path; });
  return group == nullptr ? std::vector<std::string>{} : sibling_names(*group);
}

}  // namespace section_entries_detail

using namespace section_entries_detail;

std::optional<LibraryKey> section_key_by_path(const LibraryGroup& root, std::string_view path) {
  for (const LibraryGroup* group : all_library_groups(root))
    for (const LibrarySection& section : group->sections)
      if (section.path == path) return section.key;
  return std::nullopt;
}

std::optional<FoundSection> find_section_by_key(const LibraryGroup& root, const LibraryKey& key) {
  for (const LibraryGroup* group : all_library_groups(root))
    for (const LibrarySection& section : group->sections)
      if (section.key == key) return FoundSection{&section, group};
  return std::nullopt;
}

std::optional<history_entry::Structural> notebook_history_entry(const Library& library, const SectionFileStep& step) {
  const LibraryGroup* root = library_root(library);
  if (root == nullptr) return std::nullopt;
  const auto entry = [&](UndoOp op) { return history_entry::Structural{library.path, std::move(op), std::nullopt}; };
  if (const auto* rename = std::get_if<section_file_step::Rename>(&step)) {
    const std::optional<LibraryKey> key = section_key_by_path(*root, rename->path);
    if (!key) return std::nullopt;
    return entry(undo_op::SectionEntry{rename->name, section_name(rename->path), *key});
  }
  // A move and a deletion into the bin are undone alike: the section goes back into its group.
  const auto* move = std::get_if<section_file_step::Move>(&step);
  const auto* deleted = std::get_if<section_file_step::Delete>(&step);
  if (move != nullptr || deleted != nullptr) {
    const std::optional<LibraryKey> key = section_key_by_path(*root, move ? move->path : deleted->path);
    if (!key) return std::nullopt;
    const FoundSection found = *find_section_by_key(*root, *key);
    return entry(undo_op::GroupEntry{key, found.group->key, group_order(*found.group)});
  }
  // A new section is recorded once it exists (new_section_history_entry); a new group not at all.
  if (std::holds_alternative<section_file_step::NewSection>(step) ||
      std::holds_alternative<section_file_step::NewGroup>(step) ||
      std::holds_alternative<section_file_step::EmptyRecycleBin>(step) ||
      std::holds_alternative<section_file_step::Colour>(step))
    return std::nullopt;
  const auto& reorder = std::get<section_file_step::Reorder>(step);
  const LibraryGroup* group = group_by(*root, [&](const LibraryGroup& g) { return g.path == reorder.group; });
  if (group == nullptr) return std::nullopt;
  return entry(undo_op::GroupEntry{std::nullopt, group->key, group_order(*group)});
}

std::optional<history_entry::Structural> new_section_history_entry(const Library& after, std::string_view path) {
  const LibraryGroup* root = library_root(after);
  if (root == nullptr) return std::nullopt;
  const std::optional<LibraryKey> key = section_key_by_path(*root, path);
  const LibraryGroup* bin = group_by(*root, [](const LibraryGroup& g) { return g.path == notebook::kRecycleBinFolder; });
  if (!key || bin == nullptr) return std::nullopt;
  return history_entry::Structural{after.path, undo_op::GroupEntry{key, bin->key, group_order(*bin)}, std::nullopt};
}

std::optional<std::pair<SectionFileRequest, UndoOp>> notebook_undo_step(const Library& library, const UndoOp& op) {
  const LibraryGroup* root = library_root(library);
  if (root == nullptr) return std::nullopt;
  if (const auto* renamed = std::get_if<undo_op::SectionEntry>(&op)) {
    const std::optional<FoundSection> found = find_section_by_key(*root, renamed->section);
    if (!found || section_name(found->section->path) != renamed->title) return std::nullopt;
    return std::pair{SectionFileRequest{section_file_step::Rename{found->section->path, renamed->previous}},
                     UndoOp(undo_op::SectionEntry{renamed->previous, renamed->title, renamed->section})};
  }
  const auto* regrouped = std::get_if<undo_op::GroupEntry>(&op);
  if (regrouped == nullptr) return std::nullopt;
  const LibraryGroup* target =
      regrouped->group ? group_by(*root, [&](const LibraryGroup& g) { return g.key == *regrouped->group; }) : root;
  if (target == nullptr) return std::nullopt;
  SectionFileRequest request;
  const LibraryGroup* holder = target;
  std::string moved_to;
  if (regrouped->section) {
    const std::optional<FoundSection> found = find_section_by_key(*root, *regrouped->section);
    if (!found) return std::nullopt;
    holder = found->group;
    moved_to = found->section->path;
    if (holder->path != target->path) {
      moved_to = target->path.empty() ? file_name(found->section->path)
                                      : target->path + "/" + file_name(found->section->path);
      request.emplace_back(section_file_step::Move{found->section->path, target->path});
    }
  }
  request.emplace_back(section_file_step::Reorder{
      target->path, order_paths(*root, regrouped->order, regrouped->section, moved_to)});
  UndoOp inverse = undo_op::GroupEntry{regrouped->section, holder->key, group_order(*holder)};
  return std::pair{std::move(request), std::move(inverse)};
}

NotebookReach library_reach(std::shared_ptr<const Library> library) {
  NotebookReach reach;
  if (library_root(*library) == nullptr) return reach;
  reach.open_section = [library](const LibraryKey& key)
      -> std::expected<std::optional<std::shared_ptr<notebook::Section>>, std::string> {
    const std::optional<FoundSection> found = find_section_by_key(*library_root(*library), key);
    if (!found) return std::nullopt;
    auto opened = open_library_section(*library, found->section->path,
                                       sync_events(silent_notifier(sync_target::SilentKind::UndoHistory)));
    if (!opened) return std::unexpected(opened.error().text);
    return std::make_shared<notebook::Section>(std::move(*opened));
  };
  reach.published = &wait_for_publication;
  reach.add_to_recycle_bin = [library](std::span<const DeletedPage> pages,
                                       std::string_view author) -> std::expected<void, std::string> {
    auto added = with_library_notebook(
        *library, [&](notebook::Notebook& notebook) { return add_pages_to_recycle_bin(notebook, pages, author); });
    return added.value_or(std::unexpected(std::string("That notebook is closed")));
  };
  reach.remove_from_recycle_bin = [library](std::span<const onestore::Guid> keys) -> std::expected<void, std::string> {
    auto removed = with_library_notebook(
        *library, [&](notebook::Notebook& notebook) { return remove_pages_from_recycle_bin(notebook, keys); });
    return removed.value_or(std::unexpected(std::string("That notebook is closed")));
  };
  return reach;
}

std::expected<std::vector<PathChange>, std::string> run_section_file_request(const Library& library,
                                                                            const SectionFileRequest& request) {
  const LibraryGroup* root = library_root(library);
  using Ran = std::expected<std::vector<PathChange>, std::string>;
  // The names taken in each group new entries go into, as the tree listed them before the request.
  std::map<std::string, std::vector<std::string>, std::less<>> taken_names;
  const auto taken_in = [&](const std::string& group) -> std::vector<std::string>& {
    auto [at, fresh] = taken_names.try_emplace(group);
    if (fresh) at->second = names_in_group(root, group);
    return at->second;
  };
  auto ran = with_library_notebook(library, [&](notebook::Notebook& notebook) -> Ran {
    std::vector<PathChange> changes;
    for (const SectionFileStep& step : request) {
      notebook::NotebookResult<void> done;
      if (const auto* rename = std::get_if<section_file_step::Rename>(&step)) {
        auto renamed = notebook::rename_notebook_item(notebook, rename->path, rename->name);
        if (!renamed) done = std::unexpected(renamed.error());
        else changes.push_back({rename->path, *renamed});
      } else if (const auto* move = std::get_if<section_file_step::Move>(&step)) {
        done = notebook::move_entry(notebook, move->path, move->group);
        if (done) changes.push_back({move->path, joined_path(move->group, file_name(move->path))});
      } else if (const auto* reorder = std::get_if<section_file_step::Reorder>(&step)) {
        done = notebook::reorder_group(notebook, reorder->group, reorder->paths);
      } else if (const auto* made = std::get_if<section_file_step::NewSection>(&step)) {
        // The bin first: undoing the section moves it there.
        auto bin = notebook::ensure_recycle_bin(notebook);
        if (!bin) return std::unexpected(notebook::to_string(bin.error()));
        std::vector<std::string>& taken = taken_in(made->group);
        auto created = create_free(made->name, kNewSectionName, true, taken, [&](const std::string& name) {
          return notebook::create_section(notebook, made->group, name, made->first_page);
        });
        if (!created) done = std::unexpected(created.error());
        else changes.push_back({std::string(), *created});
      } else if (const auto* group = std::get_if<section_file_step::NewGroup>(&step)) {
        // No path change: a group is no section to show or rename in the tab row.
        std::vector<std::string>& taken = taken_in(group->parent);
        auto created = create_free(group->name, kNewGroupName, false, taken, [&](const std::string& name) {
          return notebook::create_section_group(notebook, group->parent, name);
        });
        if (!created) done = std::unexpected(created.error());
      } else if (const auto* colour = std::get_if<section_file_step::Colour>(&step)) {
        // No path change: the section stays where it is, its tab takes the colour from the listing.
        done = notebook::set_section_file_color(notebook, colour->path, colour->colour);
      } else if (std::holds_alternative<section_file_step::EmptyRecycleBin>(step)) {
        // The bin's own sections as the tree listed them before: the window leaves any of them it shows.
        const LibraryGroup* bin = root == nullptr ? nullptr : group_by(*root, [](const LibraryGroup& g) {
          return g.path == notebook::kRecycleBinFolder;
        });
        done = notebook::empty_recycle_bin(notebook);
        if (done && bin != nullptr)
          for (const LibrarySection& section : bin->sections) changes.push_back({section.path, std::string()});
      } else {
        const auto& gone = std::get<section_file_step::Delete>(step);
        done = notebook::delete_notebook_item(notebook, gone.path);
        if (done) changes.push_back({gone.path, std::string(notebook::kRecycleBinFolder)});
      }
      if (!done) return std::unexpected(notebook::to_string(done.error()));
    }
    return changes;
  });
  if (!ran) return std::unexpected(std::string("That notebook is closed"));
  return std::move(*ran);
}

}  // namespace quillmere
