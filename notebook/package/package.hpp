// Notebook packages (.onepkg): a cabinet holding a notebook's folder tree, in every folder one table of
// contents (.onetoc2) and its section files, sub-folders being section groups. Reading checks the
// cabinet and every name before a byte is decompressed; unpacking turns a package into a new notebook
// folder in which every file has a fresh identity, every section names its folder's table of contents
// as its ancestor, every group's table of contents names its parent's, and each table of contents lists
// its children by their new identities.
//
// What stays true:
// - Every check that needs only the names (a name outside the notebook, two files of one name, a name
//   that is a file and a folder at once, two tables of contents in a folder, a group without a parent,
//   a section without a table of contents) is made before any file is decompressed.
// - Files are decompressed, checked and written one at a time, into a temporary folder beside the
//   destination that becomes the destination in one rename at the end; a package that is refused, at
//   any step, leaves nothing on disk.
// - Unpacking streams: each file goes to its place piece by piece as it is decompressed, and memory
//   holds its 1024-byte header (the only part changed: identity and ancestor) and one piece, whatever the
//   file's size. A file whose header is no store header stops being decompressed there. The whole file
//   is then checked as a store through a read-only mapping of what was written, which reads its
//   structure and leaves its contents on disk. Only a table of contents is read back whole, to be
//   edited.
// - A package that names more unpacked bytes than `limit` is refused before anything is decompressed,
//   and so, by unpacking and by read_package, is one that names a file of more than kPackageFileLimit.
// - A folder's files are read in the order they lie in its data, whatever order the directory lists
//   them in: each folder is decompressed once, one piece at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/notebook_error.hpp"

namespace notebook {

// The limit the unpack job passes: 16 GiB.
inline constexpr std::uint64_t kPackageLimit = 17179869184ull;
// The most one file of a package may declare for unpacking: 256 MiB, the most the notebook reads of a
// section kept on a share. A table of contents is edited whole in memory, and every file is read
// whole when its section opens; past this, a few megabytes of package could ask for gigabytes.
inline constexpr std::uint64_t kPackageFileLimit = 268435456ull;

// One file of a package: its path below the notebook's top folder, "/" between components, and its bytes.
struct PackageEntry {
  std::string name;
  std::vector<std::uint8_t> data;
  friend bool operator==(const PackageEntry&, const PackageEntry&) = default;
};

// A file a package lists, before its bytes are read.
struct PackageFile {
  std::string name;  // "/" between components
  std::uint32_t size = 0;
};

// Whether `name` (with "/" separators), with the letters A to Z folded, ends in ".onetoc2".
bool is_toc_name(std::string_view name);

// Every "\" of a stored name as "/".
std::string package_path(std::string_view stored);

// The names of a package's files, with "/" separators, checked together: each is split at "/" into
// components that are not empty, not "." or "..", and hold neither U+0000 nor ":" (else InvalidData "The
// package names a file outside its notebook"); no two are equal ("The package holds two files of one
// name"); none is the folder of another ("The package names one path as a file and as a folder").
NotebookResult<void> check_package_names(std::span<const std::string> names);

// A check of a file's first bytes as they are decompressed: `bytes` of them, or the whole file when it
// is shorter. Its failure stops the decompression and is what reading the file returns.
struct FirstBytesCheck {
  std::size_t bytes = 0;
  std::function<NotebookResult<void>(std::span<const std::uint8_t>)> check;
};

// Takes the next piece of a file as it is decompressed; a failure stops the decompression and is what
// streaming the file returns.
using PieceSink = std::function<NotebookResult<void>(std::span<const std::uint8_t>)>;

// A package whose directory and names have been checked; its files are read out one at a time. The
// package image must outlive the reader.
class PackageReader {
 public:
  ~PackageReader();
  PackageReader(PackageReader&&) noexcept;
  PackageReader& operator=(PackageReader&&) noexcept;

  // In archive order: folder by folder in the order of the folder entries, each folder's files in the
  // order they lie in its data (their directory order when they start at one place). Reading in this
  // order decompresses each folder once, whatever order the directory lists them in.
  const std::vector<PackageFile>& files() const;
  // The bytes of file `index` of files(). Reading in order decompresses each folder once; a file that
  // lies before the last one read in its folder starts the folder over. What all reads decompress is
  // bounded by one pass over every folder plus the declared sizes: past that, InvalidData "The
  // package's files lie too far out of order to be read".
  NotebookResult<std::vector<std::uint8_t>> read(std::size_t index, const FirstBytesCheck& first = {});
  // The same bytes handed to `sink` in pieces of at most one data block, under the same bound, with
  // nothing held here; they add up to the declared size, or the call fails.
  NotebookResult<void> stream(std::size_t index, const PieceSink& sink);

  struct State;

 private:
  friend NotebookResult<PackageReader> open_package(std::span<const std::uint8_t> image, std::uint64_t limit);
  explicit PackageReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Reads a package's directory and checks it: the cabinet reader's failures (Io with its IoError); the
// declared unpacked sizes adding up to more than `limit` (FileTooLarge, no text); then the names
// (check_package_names); then every data block's checksum.
NotebookResult<PackageReader> open_package(std::span<const std::uint8_t> image, std::uint64_t limit);

// Every file of a package in memory, in archive order: open_package, then FileTooLarge "A file of the
// package declares more than 256 MiB, the most a file of an imported notebook may hold" from the entries
// alone (kPackageFileLimit), then each file read out. Memory holds the declared sizes (at most `limit`)
// and one data block. Meant for packages known to be small; unpacking reads through a PackageReader one
// file at a time, holding one piece.
NotebookResult<std::vector<PackageEntry>> read_package(std::span<const std::uint8_t> image, std::uint64_t limit);

// Unpacks a package into `destination`, a folder to be created (its parent must exist; it must not).
// Before any file is read: the names are checked (check_package_names); then, InvalidData "A folder of
// the package holds two tables of contents", "A section group's folder has no parent" and "A section's
// folder has no table of contents"; then FileTooLarge "A file of the package declares more than 256 MiB,
// the most a file of an imported notebook may hold" (kPackageFileLimit); and the destination must not
// exist (Io with the system's error). Then each file in order: a file that is not a sound store, or
// whose identity cannot be renewed, is Document; a folder or file that cannot be made or written is Io.
// Last the tables of contents are edited (Document): each lists its children by their new identities,
// and a copy that shared another file's identity is listed under its own name and identity; then the
// temporary folder is renamed to `destination` (AlreadyExists when it appeared meanwhile). Any failure
// removes everything this call wrote.
NotebookResult<void> unpack_package(PackageReader& reader, const std::string& destination);
// The same for files already in memory; the entries are consumed one at a time.
NotebookResult<void> unpack_package(std::vector<PackageEntry> entries, const std::string& destination);

}  // namespace notebook
