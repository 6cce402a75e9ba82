// Reading and unpacking notebook packages (what stays true is in package.hpp).
//
// Index:
//   Names        is_toc_name, package_path, check_package_names
//   Reading      PackageReader: open_package, stream, read; read_package
//   Unpacking    the temporary folder, files streamed into it (StreamedFile) and checked through a
//                mapping, the plan the names decide, the tables of contents' identity edits, unpack
#include "notebook/package/package.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "notebook/cache/section_services.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/package/cab/directory.hpp"
#include "notebook/package/cab/extract.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/toc.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/commit.hpp"
#include "onestore/write/header_identity.hpp"

namespace notebook {

namespace {

using onestore::Guid;

constexpr std::string_view kOutsideNotebook = "The package names a file outside its notebook";

// The folder of a "/"-separated name ("" for the top folder) and its last component.
std::string_view folder_of(std::string_view name) {
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
}
std::string_view last_component(std::string_view name) {
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}
std::size_t depth_of(std::string_view folder) {
  return folder.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(folder.begin(), folder.end(), '/'));
}

bool proper_component(std::string_view part) {
  return !part.empty() && part != "." && part != ".." && part.find('\0') == std::string_view::npos &&
         part.find(':') == std::string_view::npos;
}

// A file whose declared size is past the limit is refused before anything is decompressed.
NotebookResult<void> refuse_oversized(std::span<const std::uint64_t> sizes) {
  for (const std::uint64_t size : sizes) {
    if (size > kPackageFileLimit) {
      return notebook_fail(IoErrorKind::FileTooLarge, "A file of the package declares more than " +
                                                          std::to_string(kPackageFileLimit >> 20) +
                                                          " MiB, the most a file of an imported notebook may hold");
    }
  }
  return {};
}

}  // namespace

// ---- Names ----

bool is_toc_name(std::string_view name) { return onestore::ends_with_ascii_folded(name, ".onetoc2"); }

std::string package_path(std::string_view stored) {
  std::string path(stored);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

NotebookResult<void> check_package_names(std::span<const std::string> names) {
  for (const std::string& name : names) {
    std::size_t start = 0;
    while (true) {
      const auto slash = name.find('/', start);
      const auto part = std::string_view(name).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (!proper_component(part)) return notebook_fail(IoErrorKind::InvalidData, std::string(kOutsideNotebook));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  // Two files of one name would have the second overwrite or refuse the first, and a file named as a
  // folder could not be made; both are known from the names alone.
  std::set<std::string_view> files;
  for (const std::string& name : names) {
    if (!files.insert(name).second) {
      return notebook_fail(IoErrorKind::InvalidData, "The package holds two files of one name");
    }
  }
  for (const std::string& name : names) {
    for (std::string_view folder = folder_of(name); !folder.empty(); folder = folder_of(folder)) {
      if (files.contains(folder)) {
        return notebook_fail(IoErrorKind::InvalidData, "The package names one path as a file and as a folder");
      }
    }
  }
  return {};
}

// ---- Reading ----

struct PackageReader::State {
  std::span<const std::uint8_t> image;
  cab::Directory directory;
  std::vector<PackageFile> files;
  std::vector<std::size_t> entry;  // per file of `files`, its index in the directory
  std::optional<cab::Extractor> extractor;
  // What decompressing may cost in all, in unpacked bytes: one pass over every folder and every file
  // once more. A file listed before one that lies ahead of it in the folder makes the decompressor
  // start the folder over; without a bound, a small package could ask for each of 65,535 files to be
  // read from the start of a folder of 2 GiB.
  std::uint64_t budget = 0;
  std::uint64_t spent = 0;
  // The folder the decompressor is in and where it stands; it has one folder at a time.
  std::optional<std::pair<std::uint16_t, std::uint64_t>> position;
};

PackageReader::PackageReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
PackageReader::~PackageReader() = default;
PackageReader::PackageReader(PackageReader&&) noexcept = default;
PackageReader& PackageReader::operator=(PackageReader&&) noexcept = default;

const std::vector<PackageFile>& PackageReader::files() const { return state_->files; }

NotebookResult<PackageReader> open_package(std::span<const std::uint8_t> image, std::uint64_t limit) {
  auto state = std::make_unique<PackageReader::State>();
  state->image = image;
  auto directory = cab::read_directory(image);
  if (!directory) return notebook_fail(std::move(directory.error()));
  state->directory = std::move(*directory);
  const auto& listed = state->directory.files;

  // Archive order: by folder, and within each by where the file starts, so that reading in this order
  // decompresses every folder once whatever order its directory lists the files in; files that start
  // together keep their directory order.
  state->entry.resize(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) state->entry[i] = i;
  std::stable_sort(state->entry.begin(), state->entry.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(listed[a].folder, listed[a].offset) < std::pair(listed[b].folder, listed[b].offset);
  });
  std::uint64_t declared = 0;
  for (const std::size_t i : state->entry) declared += listed[i].size;
  if (declared > limit) return notebook_fail(IoErrorKind::FileTooLarge);

  std::vector<std::string> names;
  names.reserve(listed.size());
  for (const std::size_t i : state->entry) names.push_back(package_path(listed[i].name));
  if (auto checked = check_package_names(names); !checked) return std::unexpected(std::move(checked.error()));
  state->files.reserve(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    state->files.push_back(PackageFile{std::move(names[k]), listed[state->entry[k]].size});
  }

  if (auto data = cab::check_data(image, state->directory); !data) return notebook_fail(std::move(data.error()));
  state->budget = declared;
  for (const cab::Folder& folder : state->directory.folders) state->budget += folder.unpacked;
  // Files of no bytes need no decompressor: a package of empty files is read without one.
  if (declared > 0) {
    auto extractor = cab::Extractor::open(image, state->directory);
    if (!extractor) return notebook_fail(std::move(extractor.error()));
    state->extractor.emplace(std::move(*extractor));
  }
  return PackageReader(std::move(state));
}

NotebookResult<void> PackageReader::stream(std::size_t index, const PieceSink& sink) {
  State& state = *state_;
  const PackageFile& file = state.files.at(index);
  if (file.size == 0) return {};
  const cab::File& listed = state.directory.files[state.entry[index]];
  const auto& at = state.position;
  const bool ahead = at && at->first == listed.folder && at->second <= listed.offset;
  const std::uint64_t cost = (ahead ? listed.offset - at->second : listed.offset) + listed.size;
  if (cost > state.budget - state.spent) {
    return notebook_fail(IoErrorKind::InvalidData, "The package's files lie too far out of order to be read");
  }
  state.spent += cost;
  std::uint64_t passed = 0;
  std::optional<NotebookError> stopped;
  const cab::Sink pieces = [&](std::span<const std::uint8_t> piece) {
    if (piece.size() > file.size - passed) {
      stopped = NotebookError(IoError(IoErrorKind::InvalidData, "A file of the package is longer than its entry"));
      return false;
    }
    passed += piece.size();
    if (auto taken = sink(piece); !taken) stopped = std::move(taken.error());
    return !stopped;
  };
  auto extracted = state.extractor->extract(state.entry[index], pieces);
  if (!extracted || *extracted == cab::Extracted::Stopped) {
    // The extractor starts over after a file that did not finish.
    state.position.reset();
  } else {
    state.position = std::pair(listed.folder, std::uint64_t{listed.offset} + listed.size);
  }
  if (!extracted) return notebook_fail(std::move(extracted.error()));
  if (*extracted == cab::Extracted::Stopped) return std::unexpected(std::move(*stopped));
  if (passed != file.size) return notebook_fail(IoErrorKind::UnexpectedEof, "A file of the package is shorter than its entry");
  return {};
}

NotebookResult<std::vector<std::uint8_t>> PackageReader::read(std::size_t index, const FirstBytesCheck& first) {
  const std::uint32_t size = state_->files.at(index).size;
  std::vector<std::uint8_t> data;
  bool checked = !first.check;
  const auto check = [&]() -> NotebookResult<void> {
    checked = true;
    return first.check(std::span<const std::uint8_t>(data).first(std::min(first.bytes, data.size())));
  };
  // With a check, grown as the bytes come, so a file whose first bytes are refused never takes its
  // declared size; without one, taken at once, so a file costs its size and not the growth's copies.
  data.reserve(first.check ? std::min<std::size_t>(size, std::max<std::size_t>(first.bytes, 1) * 64) : size);
  auto streamed = stream(index, [&](std::span<const std::uint8_t> piece) -> NotebookResult<void> {
    data.insert(data.end(), piece.begin(), piece.end());
    if (!checked && data.size() >= first.bytes) return check();
    return {};
  });
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  if (!checked) {
    if (auto accepted = check(); !accepted) return std::unexpected(std::move(accepted.error()));
  }
  return data;
}

NotebookResult<std::vector<PackageEntry>> read_package(std::span<const std::uint8_t> image, std::uint64_t limit) {
  auto reader = open_package(image, limit);
  if (!reader) return std::unexpected(std::move(reader.error()));
  // Every file is held whole here: one past the file limit is refused from its entry, before a byte of
  // any is decompressed.
  std::vector<std::uint64_t> sizes;
  for (const PackageFile& file : reader->files()) sizes.push_back(file.size);
  if (auto sized = refuse_oversized(sizes); !sized) return std::unexpected(std::move(sized.error()));
  std::vector<PackageEntry> entries;
  entries.reserve(reader->files().size());
  for (std::size_t i = 0; i < reader->files().size(); ++i) {
    auto data = reader->read(i);
    if (!data) return std::unexpected(std::move(data.error()));
    entries.push_back(PackageEntry{reader->files()[i].name, std::move(*data)});
  }
  return entries;
}

// ---- Unpacking ----

namespace {

// Where the files of a package are taken from, one at a time.
struct EntrySource {
  std::vector<std::string> names;  // "/" between components
  std::vector<std::uint64_t> sizes;  // declared, per name
  std::function<NotebookResult<void>(std::size_t, const PieceSink&)> stream;
};

struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd, other.fd);
    return *this;
  }
  ~Descriptor() {
    if (fd >= 0) (void)::close(fd);
  }
};

std::unexpected<NotebookError> system_failure(std::string_view what) { return notebook_fail(io_fail_errno(what).error()); }

// The temporary folder the notebook is built in, beside the destination; removed unless it was renamed.
class TemporaryFolder {
 public:
  static NotebookResult<TemporaryFolder> make(const std::string& destination) {
    const std::string parent = parent_folder(destination);
    for (int attempt = 0; attempt < 8; ++attempt) {
      auto nonce = onestore::random_guid();
      if (!nonce) return notebook_fail(nonce.error());
      std::string path = parent + "/.quillmere-unpack-" + onestore::guid_text(*nonce).substr(1, 8);
      if (::mkdir(path.c_str(), 0777) == 0) {
        TemporaryFolder made(std::move(path));
        const int fd = ::open(made.path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return system_failure("Couldn't open the notebook folder being unpacked");
        made.root_ = Descriptor(fd);
        return made;
      }
      if (errno != EEXIST) return system_failure("Couldn't create the notebook folder");
    }
    return notebook_fail(IoErrorKind::AlreadyExists, "Couldn't create the notebook folder: no free temporary name");
  }
  TemporaryFolder(TemporaryFolder&&) noexcept = default;
  ~TemporaryFolder() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }

  int root() const { return root_.fd; }
  const std::string& path() const { return path_; }
  // The folder is kept from now on: it has become the destination.
  void release() { path_.clear(); }

 private:
  explicit TemporaryFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
  Descriptor root_;
};

// The folder `folder` ("/"-separated, "" for the top) below `root`, made with every missing folder above
// it when `make` is set. Nothing on the way is followed when it is a link.
NotebookResult<Descriptor> open_folder(int root, std::string_view folder, bool make) {
  Descriptor at(::dup(root));
  if (at.fd < 0) return system_failure("Couldn't open a folder of the notebook");
  std::size_t start = 0;
  while (start < folder.size()) {
    const auto slash = folder.find('/', start);
    const std::string part(folder.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (make && ::mkdirat(at.fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
      return system_failure("Couldn't create a folder of the notebook");
    }
    Descriptor next(::openat(at.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) return system_failure("Couldn't open a folder of the notebook");
    at = std::move(next);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return at;
}

// Writes all of `bytes` where the descriptor stands.
NotebookResult<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1 << 30));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return system_failure("Couldn't write a file of the notebook");
    }
    if (wrote == 0) return notebook_fail(IoErrorKind::WriteZero, "Couldn't write a file of the notebook");
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
  }
  return {};
}

NotebookResult<void> sync_file(int fd) {
  if (::fsync(fd) != 0) return system_failure("Couldn't write a file of the notebook");
  return {};
}

// The file `name` below `root`: created (it must not exist, and missing folders are made) or emptied.
NotebookResult<Descriptor> open_file(int root, std::string_view name, bool create) {
  auto folder = open_folder(root, folder_of(name), create);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::string file(last_component(name));
  const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT | O_EXCL : O_TRUNC);
  Descriptor fd(::openat(folder->fd, file.c_str(), flags, 0666));
  if (fd.fd < 0) return system_failure("Couldn't create a file of the notebook");
  return fd;
}

// Replaces what the file `name` below `root` holds with `bytes`.
NotebookResult<void> rewrite_file(int root, std::string_view name, std::span<const std::uint8_t> bytes) {
  auto fd = open_file(root, name, false);
  if (!fd) return std::unexpected(std::move(fd.error()));
  if (auto written = write_all(fd->fd, bytes); !written) return written;
  return sync_file(fd->fd);
}

// A whole file seen through a read-only mapping: the pages a reader touches come from the file as it
// needs them and are the system's to drop again, so reading a store's structure costs no copy of it.
class Mapping {
 public:
  static NotebookResult<Mapping> of(int fd, std::uint64_t length) {
    Mapping mapped;
    mapped.length_ = static_cast<std::size_t>(length);
    if (length == 0) return mapped;
    mapped.at_ = ::mmap(nullptr, mapped.length_, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped.at_ == MAP_FAILED) {
      mapped.at_ = nullptr;
      return system_failure("Couldn't read a file of the notebook being unpacked");
    }
    return mapped;
  }
  Mapping(Mapping&& other) noexcept : at_(std::exchange(other.at_, nullptr)), length_(other.length_) {}
  Mapping& operator=(Mapping&&) = delete;
  ~Mapping() {
    if (at_ != nullptr) (void)::munmap(at_, length_);
  }
  std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(at_), at_ ? length_ : 0}; }

 private:
  Mapping() = default;
  void* at_ = nullptr;
  std::size_t length_ = 0;
};

// One file of the package written into the temporary folder as it is decompressed. Its first
// kHeaderSize bytes are held back until they are whole, checked as a store header and given their new
// identity and ancestor (`renew`); every byte after them goes straight to the file. Memory holds the
// header and the piece at hand, whatever the file's size; only the header is ever changed.
class StreamedFile {
 public:
  using Renew = std::function<NotebookResult<void>(std::span<std::uint8_t> header)>;

  static NotebookResult<StreamedFile> create(int root, std::string_view name, Renew renew) {
    auto fd = open_file(root, name, true);
    if (!fd) return std::unexpected(std::move(fd.error()));
    return StreamedFile(std::move(*fd), std::move(renew));
  }

  NotebookResult<void> take(std::span<const std::uint8_t> piece) {
    if (!renewed_) {
      const auto head = piece.first(std::min(onestore::kHeaderSize - header_.size(), piece.size()));
      header_.insert(header_.end(), head.begin(), head.end());
      piece = piece.subspan(head.size());
      if (header_.size() < onestore::kHeaderSize) return {};
      if (auto accepted = accept_header(); !accepted) return accepted;
    }
    length_ += piece.size();
    return write_all(fd_.fd, piece);
  }

  // After the last piece: the file synchronized and read back whole as a store, which it must be.
  NotebookResult<void> finish() {
    // A file shorter than a header is refused here by the header's parser.
    if (!renewed_) {
      if (auto accepted = accept_header(); !accepted) return accepted;
    }
    if (auto synced = sync_file(fd_.fd); !synced) return synced;
    auto mapped = Mapping::of(fd_.fd, length_);
    if (!mapped) return std::unexpected(std::move(mapped.error()));
    if (auto store = onestore::parse_store(mapped->bytes()); !store) return notebook_fail(store.error());
    return {};
  }

  // The guidFile the file had in the package; known once the header was taken.
  const Guid& old_file() const { return old_file_; }

 private:
  StreamedFile(Descriptor fd, Renew renew) : fd_(std::move(fd)), renew_(std::move(renew)) {
    header_.reserve(onestore::kHeaderSize);
  }

  NotebookResult<void> accept_header() {
    auto header = onestore::parse_store_header(header_);
    if (!header) return notebook_fail(header.error());
    old_file_ = header->guidFile;
    if (auto renewed = renew_(header_); !renewed) return renewed;
    renewed_ = true;
    length_ += header_.size();
    return write_all(fd_.fd, header_);
  }

  Descriptor fd_;
  Renew renew_;
  std::vector<std::uint8_t> header_;
  bool renewed_ = false;
  Guid old_file_{};
  std::uint64_t length_ = 0;
};

NotebookResult<std::vector<std::uint8_t>> read_file(int root, std::string_view name) {
  auto folder = open_folder(root, folder_of(name), false);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::string file(last_component(name));
  Descriptor fd(::openat(folder->fd, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (fd.fd < 0 || ::fstat(fd.fd, &status) != 0) return system_failure("Couldn't read a file of the notebook");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_failure("Couldn't read a file of the notebook");
    if (n == 0) return notebook_fail(IoErrorKind::UnexpectedEof, "A file of the notebook being unpacked shrank");
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

// Every folder of the notebook made durable, deepest first, so the rename publishes only whole files.
NotebookResult<void> sync_folders(int root, const std::vector<std::string>& names) {
  std::set<std::string_view> folders{std::string_view{}};
  for (const std::string& name : names) {
    for (std::string_view folder = folder_of(name); !folder.empty(); folder = folder_of(folder)) folders.insert(folder);
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    auto folder = open_folder(root, *it, false);
    if (!folder) return std::unexpected(std::move(folder.error()));
    if (::fsync(folder->fd) != 0) return system_failure("Couldn't write a folder of the notebook");
  }
  return {};
}

// What the names alone decide: each folder's table of contents, in the order they are linked.
struct Plan {
  std::map<std::string, std::size_t> tocs;  // folder -> index of its table of contents
  std::map<std::string, Guid> new_tocs;     // folder -> the new guidFile of its table of contents
};

NotebookResult<Plan> plan_unpack(const std::vector<std::string>& names) {
  Plan plan;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!is_toc_name(names[i])) continue;
    if (!plan.tocs.emplace(std::string(folder_of(names[i])), i).second) {
      return notebook_fail(IoErrorKind::InvalidData, "A folder of the package holds two tables of contents");
    }
  }
  // Shallowest first, bytewise within a depth, so that a parent always comes before its groups.
  std::vector<std::string_view> order;
  for (const auto& [folder, index] : plan.tocs) order.push_back(folder);
  std::stable_sort(order.begin(), order.end(),
                   [](std::string_view a, std::string_view b) { return depth_of(a) < depth_of(b); });
  for (const std::string_view folder : order) {
    if (!folder.empty() && !plan.tocs.contains(std::string(folder_of(folder)))) {
      return notebook_fail(IoErrorKind::InvalidData, "A section group's folder has no parent");
    }
  }
  for (const std::string& name : names) {
    if (!is_toc_name(name) && !plan.tocs.contains(std::string(folder_of(name)))) {
      return notebook_fail(IoErrorKind::InvalidData, "A section's folder has no table of contents");
    }
  }
  for (const std::string_view folder : order) {
    auto drawn = onestore::random_guid();
    if (!drawn) return notebook_fail(drawn.error());
    plan.new_tocs.emplace(std::string(folder), *drawn);
  }
  return plan;
}

NotebookResult<void> refuse_existing(const std::string& destination) {
  struct stat status {};
  if (::lstat(destination.c_str(), &status) == 0) {
    errno = EEXIST;
    return system_failure("Couldn't create the notebook folder");
  }
  if (errno != ENOENT) return system_failure("Couldn't create the notebook folder");
  return {};
}

// A section or group of a folder, by its name in the folder and its file identities.
struct Child {
  std::string name;
  Guid old_file;
  Guid new_file;
  bool group = false;
};

// The edits that make a table of contents list its folder's children by their new identities. Each
// listed entry goes to a child that had its identity: the one of the entry's name, else the first. A file
// copied beside another has the other's identity, so one old identity may stand for several children:
// each child left over takes the entry of its own name when one is listed and went to no child, and is
// otherwise listed anew under its name. An entry whose identity is no child's, and whose name none
// claims, is left alone: it names no file of this package.
std::vector<onestore::TocEdit> identity_edits(const std::vector<Child>& children,
                                              const std::vector<ListedTocEntry>& listed) {
  std::vector<onestore::TocEdit> edits;
  std::vector<bool> entry_taken(listed.size(), false);
  std::vector<bool> child_placed(children.size(), false);
  const auto named = [](std::string_view a, std::string_view b) { return onestore::ascii_iequal(a, b); };
  for (std::size_t e = 0; e < listed.size(); ++e) {
    std::optional<std::size_t> taker;
    for (std::size_t c = 0; c < children.size(); ++c) {
      if (child_placed[c] || children[c].old_file != listed[e].identity) continue;
      if (!taker || named(children[c].name, listed[e].filename)) taker = c;
      if (named(children[c].name, listed[e].filename)) break;
    }
    if (!taker) continue;
    entry_taken[e] = child_placed[*taker] = true;
    edits.push_back(onestore::toc_edit::ChangeIdentity{listed[e].identity, children[*taker].new_file});
  }
  std::vector<std::string_view> added;
  for (std::size_t c = 0; c < children.size(); ++c) {
    // A child whose identity the table never listed stays unlisted, as it was.
    const auto was_listed = [&](const ListedTocEntry& entry) { return entry.identity == children[c].old_file; };
    if (child_placed[c] || !std::ranges::any_of(listed, was_listed)) continue;
    const Child& copy = children[c];
    std::optional<std::size_t> own;
    bool name_taken = std::ranges::any_of(added, [&](std::string_view name) { return named(name, copy.name); });
    for (std::size_t e = 0; e < listed.size() && !name_taken; ++e) {
      if (!named(listed[e].filename, copy.name)) continue;
      if (entry_taken[e]) name_taken = true;
      else own = e;
    }
    if (name_taken) continue;
    if (own) {
      entry_taken[*own] = true;
      edits.push_back(onestore::toc_edit::ChangeIdentity{listed[*own].identity, copy.new_file});
    } else {
      added.push_back(copy.name);
      edits.push_back(onestore::toc_edit::AddEntry{copy.name, copy.new_file, copy.group});
    }
  }
  return edits;
}

NotebookResult<void> unpack(EntrySource source, const std::string& destination) {
  const std::vector<std::string>& names = source.names;
  if (auto checked = check_package_names(names); !checked) return checked;
  auto plan = plan_unpack(names);
  if (!plan) return std::unexpected(std::move(plan.error()));
  if (auto sized = refuse_oversized(source.sizes); !sized) return sized;
  if (auto absent = refuse_existing(destination); !absent) return absent;
  auto folder = TemporaryFolder::make(destination);
  if (!folder) return std::unexpected(std::move(folder.error()));

  struct Identities {
    Guid old_file;
    Guid new_file;
  };
  std::map<std::string, Identities> toc_identities;  // by folder
  std::map<std::string, std::vector<Child>> children;  // by folder: its sections, then its groups
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string folder_path(folder_of(name));
    const bool toc = is_toc_name(name);
    Guid new_file{};
    StreamedFile::Renew renew;
    if (toc) {
      new_file = plan->new_tocs.at(folder_path);
      std::optional<onestore::Ancestor> ancestor;
      if (!folder_path.empty()) {
        ancestor = onestore::Ancestor{plan->new_tocs.at(std::string(folder_of(folder_path))), last_component(folder_path)};
      }
      renew = [&, ancestor](std::span<std::uint8_t> header) -> NotebookResult<void> {
        bool drawn = false;
        const onestore::RandomSource planned = [&]() -> onestore::Result<Guid> {
          if (drawn) return onestore::random_guid();
          drawn = true;
          return new_file;
        };
        if (auto renewed = onestore::renew_file_identity(header, planned); !renewed) return notebook_fail(renewed.error());
        if (auto set = onestore::set_header_ancestor(header, ancestor); !set) return notebook_fail(set.error());
        return {};
      };
    } else {
      const onestore::Ancestor ancestor{plan->new_tocs.at(folder_path), last_component(name)};
      renew = [&, ancestor](std::span<std::uint8_t> header) -> NotebookResult<void> {
        auto renewed = onestore::renew_file_identity(header);
        if (!renewed) return notebook_fail(renewed.error());
        new_file = *renewed;
        if (auto set = onestore::set_header_ancestor(header, ancestor); !set) return notebook_fail(set.error());
        return {};
      };
    }
    auto file = StreamedFile::create(folder->root(), name, std::move(renew));
    if (!file) return std::unexpected(std::move(file.error()));
    auto streamed = source.stream(i, [&](std::span<const std::uint8_t> piece) { return file->take(piece); });
    if (!streamed) return streamed;
    if (auto finished = file->finish(); !finished) return finished;
    if (toc) {
      toc_identities.emplace(folder_path, Identities{file->old_file(), new_file});
    } else {
      children[folder_path].push_back(Child{std::string(last_component(name)), file->old_file(), new_file, false});
    }
  }

  // Groups after sections, each a child of its parent's folder.
  for (const auto& [folder_path, ids] : toc_identities) {
    if (folder_path.empty()) continue;
    children[std::string(folder_of(folder_path))].push_back(
        Child{std::string(last_component(folder_path)), ids.old_file, ids.new_file, true});
  }
  for (const auto& [folder_path, held] : children) {
    const std::string& toc_name = names[plan->tocs.at(folder_path)];
    // A table of contents is edited whole; its size is within kPackageFileLimit.
    auto data = read_file(folder->root(), toc_name);
    if (!data) return std::unexpected(std::move(data.error()));
    auto listed = toc_listed_entries(*data);
    if (!listed) return std::unexpected(std::move(listed.error()));
    const std::vector<onestore::TocEdit> edits = identity_edits(held, *listed);
    auto transaction = onestore::edit_toc(*data, edits);
    if (!transaction) return notebook_fail(transaction.error());
    if (!*transaction) continue;
    if (auto applied = onestore::apply_transaction(**transaction, *data); !applied) return notebook_fail(applied.error());
    if (auto written = rewrite_file(folder->root(), toc_name, *data); !written) return written;
  }

  if (auto synced = sync_folders(folder->root(), names); !synced) return synced;
  if (auto renamed = rename_without_replacing(folder->path(), destination, "Couldn't create the notebook folder");
      !renamed) {
    return notebook_fail(std::move(renamed.error()));
  }
  folder->release();
  // The rename is done; a parent that cannot be synchronized does not undo it.
  (void)sync_path(parent_folder(destination), true);
  return {};
}

}  // namespace

NotebookResult<void> unpack_package(PackageReader& reader, const std::string& destination) {
  EntrySource source;
  for (const PackageFile& file : reader.files()) {
    source.names.push_back(file.name);
    source.sizes.push_back(file.size);
  }
  source.stream = [&](std::size_t index, const PieceSink& sink) { return reader.stream(index, sink); };
  return unpack(std::move(source), destination);
}

NotebookResult<void> unpack_package(std::vector<PackageEntry> entries, const std::string& destination) {
  EntrySource source;
  for (const PackageEntry& entry : entries) {
    source.names.push_back(package_path(entry.name));
    source.sizes.push_back(entry.data.size());
  }
  source.stream = [&](std::size_t index, const PieceSink& sink) -> NotebookResult<void> {
    const std::vector<std::uint8_t> data = std::move(entries[index].data);
    if (data.empty()) return {};
    return sink(data);
  };
  return unpack(std::move(source), destination);
}

}  // namespace notebook
