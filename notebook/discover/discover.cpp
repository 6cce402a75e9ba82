#include "notebook/discover/discover.hpp"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>
#include <tuple>
#include <utility>

#include "notebook/discover/held.hpp"
#include "notebook/discover/listing_file.hpp"
#include "notebook/discover/order.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/toc.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"

namespace notebook {

namespace {

using Failure = std::unexpected<DiscoveryError>;
template <class T>
using Walked = onestore::Expected<T, DiscoveryError>;

constexpr std::string_view kSectionSuffix = ".one";
constexpr std::string_view kTocSuffix = ".onetoc2";
constexpr std::string_view kAttachmentsSuffix = "_onefiles";
constexpr std::string_view kNotDownloaded = "Not downloaded to this device yet";
constexpr const char* kWrongKind = "Unexpected file type or checksum mismatch";
// A busy file is read this many times in all before it is skipped.
constexpr int kReadAttempts = 4;

enum class FileRole { None, Section, Toc };

FileRole role_of(std::string_view name) {
  if (onestore::ends_with_ascii_folded(name, kSectionSuffix)) return FileRole::Section;
  if (name.size() >= 8 && onestore::ends_with_ascii_folded(name, kTocSuffix)) return FileRole::Toc;
  return FileRole::None;
}

std::string child_path(const std::string& path, std::string_view name) {
  if (path.empty()) return std::string(name);
  return path + "/" + std::string(name);
}

bool hidden(const FolderEntry& entry) { return entry.name.starts_with('.') || entry.name.starts_with("~$"); }

}  // namespace

bool discovery_passes_over(std::string_view name, bool folder) {
  return name.starts_with('.') || name.starts_with("~$") ||
         (folder && onestore::ends_with_ascii_folded(name, kAttachmentsSuffix));
}

namespace {

// Hidden entries dropped, the rest by name byte-wise, then kind, size and stamp.
std::vector<FolderEntry> visible_sorted(std::vector<FolderEntry> entries) {
  std::erase_if(entries, hidden);
  std::ranges::stable_sort(entries, [](const FolderEntry& a, const FolderEntry& b) {
    return std::tie(a.name, a.kind, a.size, a.modified) < std::tie(b.name, b.kind, b.size, b.modified);
  });
  return entries;
}

bool busy(const IoError& error) {
  return error.kind == IoErrorKind::WouldBlock || error.kind == IoErrorKind::ResourceBusy;
}

// The reason an error of a section or sub-folder is shown as a skipped entry; none when it stops the walk.
std::optional<SkipReason> skip_reason_of(const DiscoveryError& error) {
  if (std::holds_alternative<discovery_error::InvalidFile>(error)) return skip_reason::Damaged{};
  const auto* read = std::get_if<discovery_error::CannotRead>(&error);
  if (!read) return std::nullopt;
  switch (read->error.kind) {
    case IoErrorKind::NotFound: return skip_reason::Missing{};
    case IoErrorKind::PermissionDenied: return skip_reason::Denied{};
    case IoErrorKind::WouldBlock:
    case IoErrorKind::ResourceBusy: return skip_reason::Busy{};
    case IoErrorKind::InvalidData:
    case IoErrorKind::FileTooLarge: return skip_reason::Damaged{};
    default: return std::nullopt;
  }
}

// What one file gave: its identity and what it holds, or a section that could not be decoded.
struct FileResult {
  onestore::Guid identity;
  std::optional<Held> held;      // none: Unreadable
  onestore::Error unreadable{};  // when `held` is none
};

bool held_fits(const Held& held, FileRole role) {
  return std::holds_alternative<held::Toc>(held) == (role == FileRole::Toc);
}

class Walk {
 public:
  Walk(DiscoverySource& source, const Listings& previous, const DiscoveryLimits& limits)
      : source_(source), previous_(previous), limits_(limits), budget_(limits.max_entries) {}

  Walked<DiscoveredFolder> folder(const std::string& path, std::size_t depth) {
    if (depth > limits_.max_depth) return Failure(discovery_error::LimitExceeded{path});
    auto listed = source_.list(path, budget_);
    if (!listed) return Failure(discovery_error::CannotRead{path, std::move(listed.error())});
    budget_ -= std::min(budget_, listed->size());
    const std::vector<FolderEntry> entries = visible_sorted(std::move(*listed));

    for (std::size_t i = 0; i < entries.size(); ++i) {
      const bool repeated = i > 0 && entries[i].name == entries[i - 1].name;
      if (!onestore::is_valid_entry_name(entries[i].name) || repeated) {
        return Failure(discovery_error::InvalidEntry{child_path(path, entries[i].name)});
      }
    }

    DiscoveredFolder result;
    result.path = path;
    std::vector<TocReference> references;
    for (const FolderEntry& entry : entries) {
      const std::string child = child_path(path, entry.name);
      if (entry.kind == EntryKind::Folder) {
        if (discovery_passes_over(entry.name, true)) continue;
        auto group = folder(child, depth + 1);
        if (group) {
          result.groups.push_back(std::move(*group));
        } else if (!skipped(child, group.error(), result)) {
          return Failure(std::move(group.error()));
        }
        continue;
      }
      const FileRole role = role_of(entry.name);
      if (role == FileRole::None) continue;
      if (entry.kind == EntryKind::Other) return Failure(discovery_error::InvalidEntry{child});
      if (entry.kind == EntryKind::Placeholder) {
        result.skipped.push_back(SkippedEntry{child, std::string(kNotDownloaded), skip_reason::Placeholder{}});
        continue;
      }
      if (role == FileRole::Toc && result.toc) return Failure(discovery_error::InvalidEntry{child});

      auto file = take_file(child, entry, role);
      if (!file) {
        if (role == FileRole::Toc) return Failure(std::move(file.error()));
        if (!skipped(child, file.error(), result)) return Failure(std::move(file.error()));
        continue;
      }
      if (role == FileRole::Toc) {
        if (!file->held) return Failure(discovery_error::InvalidFile{child, file->unreadable});
        auto& toc = std::get<held::Toc>(*file->held);
        result.toc = FolderToc{entry.name, file->identity, toc.color};
        references = toc.unresolved;
        continue;
      }
      result.sections.push_back(DiscoveredSection{child, section_state_of(*file), file->identity, false});
    }

    order_folder(result, references, identities_, next_.snapshot);
    if (auto unchanged = check_unchanged(path, entries); !unchanged) return Failure(std::move(unchanged.error()));
    return result;
  }

  IdentityMap& identities() { return identities_; }
  Listings& next() { return next_; }

 private:
  // A section or sub-folder error recorded as a skipped entry of `folder`; false when it stops the walk.
  static bool skipped(const std::string& child, const DiscoveryError& error, DiscoveredFolder& folder) {
    auto reason = skip_reason_of(error);
    if (!reason) return false;
    folder.skipped.push_back(SkippedEntry{child, to_string(error), std::move(*reason)});
    return true;
  }

  static SectionState section_state_of(const FileResult& file) {
    if (!file.held) return section_state::Unreadable{file.unreadable};
    if (const auto* section = std::get_if<held::Section>(&*file.held)) {
      return section_state::Readable{section->name, section->color, section->document};
    }
    return section_state::Locked{};
  }

  // The file's record from the previous snapshot when it still describes the file, else the file read.
  Walked<FileResult> take_file(const std::string& child, const FolderEntry& entry, FileRole role) {
    const Read* previous = nullptr;
    std::optional<HeaderProbe> probe;
    if (auto found = previous_.snapshot.find(child); found != previous_.snapshot.end()) {
      previous = &found->second;
      probe = probe_section_header(*previous);
    }
    const Listed listed{entry.size, entry.modified};
    if (previous && probe && previous->listed == listed && held_fits(previous->held, role)) {
      next_.snapshot.emplace(child, *previous);
      return FileResult{probe->file, previous->held};
    }

    std::optional<std::vector<std::uint8_t>> bytes;
    bool from_cache = false;
    // Caches are named by the section's document, which only a section's record carries.
    if (probe) {
      if (const auto* section = std::get_if<held::Section>(&previous->held)) {
        bytes = source_.cached_section(child, section->document);
        from_cache = bytes.has_value();
      }
    }
    if (!bytes) {
      auto read = read_retrying(child);
      if (!read) return Failure(discovery_error::CannotRead{child, std::move(read.error())});
      bytes = std::move(*read);
    }
    if (bytes->size() > limits_.max_file_bytes) return Failure(discovery_error::LimitExceeded{child});

    auto store = onestore::parse_store(*bytes);
    if (!store) return Failure(discovery_error::InvalidFile{child, store.error()});
    if (store->header.is_toc != (role == FileRole::Toc) || !store->crc_mismatches.empty()) {
      return Failure(discovery_error::InvalidFile{child, onestore::Error{0, kWrongKind}});
    }
    const onestore::Guid identity = store->header.guidFile;
    auto held = held_of_store(*store, role == FileRole::Toc);
    if (!held) return FileResult{identity, std::nullopt, held.error()};

    const std::span<const std::uint8_t> header(bytes->data(), kListingHeaderBytes);
    next_.snapshot.insert_or_assign(
        child, Read{listed, std::vector<std::uint8_t>(header.begin(), header.end()), bytes->size(), *held});
    if (!from_cache && std::holds_alternative<held::Section>(*held) && prefetched_ + bytes->size() <= kPrefetchLimit) {
      prefetched_ += bytes->size();
      next_.prefetched.insert_or_assign(child, std::move(*bytes));
    }
    return FileResult{identity, std::move(*held)};
  }

  IoResult<std::vector<std::uint8_t>> read_retrying(const std::string& child) {
    for (int attempt = 1;; ++attempt) {
      auto read = source_.read(child, limits_.max_file_bytes);
      if (read || !busy(read.error()) || attempt == kReadAttempts) return read;
      source_.pause_before_retry();
    }
  }

  // The folder listed again once walked: any entry added, removed or turned into another kind meanwhile
  // means the tree may not be what the folder holds.
  Walked<void> check_unchanged(const std::string& path, const std::vector<FolderEntry>& first) {
    auto again = source_.list(path, limits_.max_entries);
    if (!again) return Failure(discovery_error::CannotRead{path, std::move(again.error())});
    const std::vector<FolderEntry> second = visible_sorted(std::move(*again));
    const bool same = std::ranges::equal(first, second, [](const FolderEntry& a, const FolderEntry& b) {
      return a.name == b.name && a.kind == b.kind;
    });
    if (!same) return Failure(discovery_error::Changed{path});
    return {};
  }

  DiscoverySource& source_;
  const Listings& previous_;
  const DiscoveryLimits& limits_;
  std::size_t budget_;
  IdentityMap identities_;
  Listings next_;
  std::uint64_t prefetched_ = 0;
};

}  // namespace

void DiscoverySource::pause_before_retry() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }

IoResult<std::vector<FolderEntry>> LocalDiscoverySource::list(std::string_view path, std::size_t maximum) {
  return list_local_folder(root_, path, maximum);
}

IoResult<std::vector<std::uint8_t>> LocalDiscoverySource::read(std::string_view path, std::uint64_t limit) {
  return read_local_notebook_file(root_, path, limit);
}

IoResult<std::vector<FolderEntry>> SnapshotDiscoverySource::list(std::string_view path, std::size_t maximum) {
  const std::string prefix = path.empty() ? std::string() : std::string(path) + "/";
  std::vector<FolderEntry> entries;
  for (const auto& [recorded, read] : snapshot_) {
    if (!recorded.starts_with(prefix) || recorded.size() == prefix.size()) continue;
    const std::string_view rest = std::string_view(recorded).substr(prefix.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
      entries.push_back(FolderEntry{std::string(rest), read.listed.size, read.listed.modified, EntryKind::File});
    } else if (entries.empty() || entries.back().kind != EntryKind::Folder || entries.back().name != rest.substr(0, slash)) {
      // The snapshot is ordered by path, so a folder's files follow one another.
      entries.push_back(FolderEntry{std::string(rest.substr(0, slash)), 0, 0, EntryKind::Folder});
    }
    if (entries.size() > maximum) return std::unexpected(IoError{IoErrorKind::FileTooLarge});
  }
  return entries;
}

IoResult<std::vector<std::uint8_t>> SnapshotDiscoverySource::read(std::string_view, std::uint64_t) {
  return std::unexpected(IoError{IoErrorKind::NotConnected});
}

std::string to_string(const DiscoveryError& error) {
  return std::visit(onestore::overloaded{
                        [](const discovery_error::CannotRead& e) { return "Cannot read " + e.path + ": " + to_string(e.error); },
                        [](const discovery_error::InvalidFile& e) {
                          return "Invalid notebook file " + e.path + ": " + onestore::to_string(e.error);
                        },
                        [](const discovery_error::LimitExceeded& e) { return "Discovery limit exceeded at " + e.path; },
                        [](const discovery_error::Changed& e) { return "Directory changed during discovery: " + e.path; },
                        [](const discovery_error::InvalidEntry& e) {
                          return "Invalid or unsupported directory entry: " + e.path;
                        },
                    },
                    error);
}

onestore::Expected<DiscoveredFolder, DiscoveryError> discover_notebook(DiscoverySource& source, Listings& listings,
                                                                        const DiscoveryLimits& limits) {
  Walk walk(source, listings, limits);
  auto root = walk.folder("", 0);
  if (!root) return root;
  resolve_copies(*root, walk.identities());
  listings = std::move(walk.next());
  return root;
}

onestore::Expected<DiscoveredFolder, DiscoveryError> discover_local_notebook(const std::string& root,
                                                                              Listings& listings,
                                                                              const DiscoveryLimits& limits) {
  LocalDiscoverySource source(root);
  return discover_notebook(source, listings, limits);
}

IoResult<std::vector<FolderEntry>> ShareDiscoverySource::list(std::string_view path, std::size_t maximum) {
  return list_share_folder(root_, path, maximum);
}

IoResult<std::vector<std::uint8_t>> ShareDiscoverySource::read(std::string_view path, std::uint64_t limit) {
  return read_share_notebook_file(root_, path, limit);
}

std::optional<std::vector<std::uint8_t>> ShareDiscoverySource::cached_section(std::string_view path,
                                                                              const onestore::Guid& document) {
  return read_cached_share_section(root_, path, document);
}

onestore::Expected<DiscoveredFolder, DiscoveryError> discover_share_notebook(const ShareFolder& root,
                                                                              Listings& listings,
                                                                              const DiscoveryLimits& limits) {
  ShareDiscoverySource source(root);
  return discover_notebook(source, listings, limits);
}

notebook_error::Discovery discovery_failure(const DiscoveryError& error) {
  using Form = notebook_error::Discovery::Form;
  return std::visit(onestore::overloaded{
                        [](const discovery_error::CannotRead& e) {
                          return notebook_error::Discovery{Form::CannotRead, e.path, e.error, std::nullopt};
                        },
                        [](const discovery_error::InvalidFile& e) {
                          return notebook_error::Discovery{Form::InvalidFile, e.path, std::nullopt, e.error};
                        },
                        [](const discovery_error::LimitExceeded& e) {
                          return notebook_error::Discovery{Form::LimitExceeded, e.path, std::nullopt, std::nullopt};
                        },
                        [](const discovery_error::Changed& e) {
                          return notebook_error::Discovery{Form::DirectoryChanged, e.path, std::nullopt, std::nullopt};
                        },
                        [](const discovery_error::InvalidEntry& e) {
                          return notebook_error::Discovery{Form::InvalidEntry, e.path, std::nullopt, std::nullopt};
                        },
                    },
                    error);
}

FolderDiscovery FolderDiscovery::remembered(std::string listing_file, DiscoveryLimits limits) {
  FolderDiscovery discovery(Listings{read_listing_file(listing_file), {}}, limits);
  discovery.listing_file_ = std::move(listing_file);
  return discovery;
}

onestore::Expected<void, notebook_error::Discovery> FolderDiscovery::discover_local(const LocalFolder& root) {
  return keep(discover_local_notebook(root.root(), listings_, limits_));
}

onestore::Expected<void, notebook_error::Discovery> FolderDiscovery::discover_share(const NotebookStorage& root) {
  return keep(discover_share_notebook(dynamic_cast<const ShareFolder&>(root), listings_, limits_));
}

onestore::Expected<void, notebook_error::Discovery> FolderDiscovery::keep(
    onestore::Expected<DiscoveredFolder, DiscoveryError> tree) {
  if (!tree) return std::unexpected(discovery_failure(tree.error()));
  tree_ = std::move(*tree);
  // The file only spares reads at the next opening: one that cannot be written costs those reads and
  // nothing else, so the discovery still succeeds.
  if (listing_file_) (void)write_listing_file(*listing_file_, listings_.snapshot);
  return {};
}

}  // namespace notebook
