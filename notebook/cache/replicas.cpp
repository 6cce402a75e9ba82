// Location texts, replica folders and the paths of cache files in them.
#include "notebook/cache/replicas.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <span>

#include "notebook/cache/seal.hpp"
#include "notebook/cache/storage.hpp"
#include "notebook/json/listing.hpp"
#include "onestore/support/error.hpp"

namespace notebook {

namespace {

constexpr std::string_view kReplicas = "replicas";
constexpr std::string_view kLocationFile = "location";

std::string joined(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace

IoResult<void> make_folders(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      return io_fail_errno("Cannot create the folder " + prefix);
    }
    if (end == std::string::npos) return {};
  }
}

IoResult<void> write_file_by_rename(const std::string& folder, std::string_view name,
                                    std::span<const std::uint8_t> bytes) {
  std::string temporary = folder + "/." + std::string(name) + "-XXXXXX";
  const std::string target = folder + "/" + std::string(name);
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return io_fail_errno("Cannot create a temporary file for " + target);
  LocalFileIo file(fd);
  auto written = write_all(file, 0, bytes);
  if (written) written = file.sync();
  const int closed = ::close(fd);
  if (written && closed != 0 && errno != EINTR) written = io_fail_errno("Cannot write " + target);
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) written = io_fail_errno("Cannot write " + target);
  if (!written) {
    (void)::unlink(temporary.c_str());  // ours and unfinished; the failure above is what is reported
    return written;
  }
  return sync_path(folder, true);
}

std::string location_text(std::string_view base, std::string_view name) {
  if (base.empty()) return std::string(name);
  std::string out(base);
  out += '/';
  out += name;
  return out;
}

std::pair<std::string, std::string> split_location(std::string_view location) {
  const auto slash = location.rfind('/');
  if (slash == std::string_view::npos) return {std::string(), std::string(location)};
  return {std::string(location.substr(0, slash)), std::string(location.substr(slash + 1))};
}

std::string section_location(std::string_view notebook_location, const SectionEntry& entry) {
  if (!entry.inside_folder || !entry.copy) return std::string(notebook_location);
  std::string out(notebook_location);
  out += '/';
  out += entry.path;
  return out;
}

std::string share_location(std::string_view host, std::string_view share, std::string_view folder) {
  std::string path(folder);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const auto first = path.find_first_not_of('/');
  path = first == std::string::npos ? std::string() : path.substr(first, path.find_last_not_of('/') - first + 1);
  std::string out = "smb://";
  out += host;
  out += '/';
  out += share;
  out += '/';
  out += path;
  return out;
}

std::string section_replica_path(std::string_view cache_root, std::string_view location) {
  return joined(joined(cache_root, kReplicas), sha256_hex({reinterpret_cast<const std::uint8_t*>(location.data()), location.size()}));
}

std::string section_replica_dir(std::string_view cache_root, std::string_view notebook_location,
                                const SectionEntry& entry) {
  return section_replica_path(cache_root, section_location(notebook_location, entry));
}

IoResult<std::string> create_replica_dir(std::string_view cache_root, std::string_view location) {
  std::string folder = section_replica_path(cache_root, location);
  struct stat status{};
  if (::stat(joined(folder, kLocationFile).c_str(), &status) == 0) return folder;
  if (auto made = make_folders(folder); !made) return std::unexpected(made.error());
  // Written whole or not at all, so that a crash never leaves a part of a text naming another notebook.
  const auto text = std::span(reinterpret_cast<const std::uint8_t*>(location.data()), location.size());
  if (auto written = write_file_by_rename(folder, kLocationFile, text); !written) return std::unexpected(written.error());
  return folder;
}

std::string cache_file_path(std::string_view replica_folder, const onestore::Guid& identity) {
  return joined(replica_folder, hex_lower(identity.bytes) + ".sqlite");
}

IoResult<void> remove_cache_files(const std::string& path) {
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return io_fail_errno("Cannot remove " + file);
  }
  return {};
}

}  // namespace notebook
