#include "quillmere/desktop/file_systems.hpp"

#include <sys/vfs.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace quillmere {

namespace {

// The statfs magic numbers of the file systems a watcher cannot follow or that lie across a network.
constexpr std::uint32_t kRemoteMagics[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFE534D42,  // SMB 2
    0xFF534D42,  // CIFS
    0x01021997,  // 9P
    0x65735546,  // FUSE
    0x5346414F,  // AFS
    0x00C36400,  // Ceph
};

bool is_octal(char c) { return c >= '0' && c <= '7'; }

std::string unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) && is_octal(field[i + 2]) &&
        is_octal(field[i + 3])) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(field[i]);
  }
  return out;
}

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) fields.push_back(line.substr(start, at - start));
  }
  return fields;
}

// The rest of `path` below `mount_point`, or none when the mount point does not hold it.
std::optional<std::string_view> below_mount(std::string_view path, std::string_view mount_point) {
  while (mount_point.size() > 1 && mount_point.ends_with('/')) mount_point.remove_suffix(1);
  if (mount_point == "/") return path.substr(1);
  if (!path.starts_with(mount_point)) return std::nullopt;
  std::string_view rest = path.substr(mount_point.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  return rest;
}

std::string trimmed_slashes(std::string_view text) {
  while (text.starts_with('/')) text.remove_prefix(1);
  while (text.ends_with('/')) text.remove_suffix(1);
  return std::string(text);
}

constexpr std::string_view kGvfsType = "fuse.gvfsd-fuse";
constexpr std::string_view kGvfsShare = "smb-share:";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A gvfs folder name's value with its %XX escapes decoded; none for a broken escape.
std::optional<std::string> gvfs_unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out.push_back(value[i]);
      continue;
    }
    if (i + 2 >= value.size() || hex_digit(value[i + 1]) < 0 || hex_digit(value[i + 2]) < 0) return std::nullopt;
    out.push_back(static_cast<char>(hex_digit(value[i + 1]) * 16 + hex_digit(value[i + 2])));
    i += 2;
  }
  return out;
}

// A share that gvfs mounted, from the folder it keeps for it under its FUSE mount:
// "smb-share:domain=WORK,server=files,share=notes,user=ann", values escaped as in URIs. Given as the
// kernel's SMB mounts are: a source "//server/share" and the user, domain and port as options. A value
// that could change what the source or the options say (a "/" in the server or share, a "," or NUL
// anywhere) makes it no share.
std::optional<MountedShare> gvfs_share(std::string_view rest) {
  while (rest.starts_with('/')) rest.remove_prefix(1);
  const std::size_t slash = rest.find('/');
  std::string_view folder = rest.substr(0, slash);
  if (!folder.starts_with(kGvfsShare)) return std::nullopt;
  folder.remove_prefix(kGvfsShare.size());
  std::optional<std::string> server, share, user, domain, port;
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t comma = folder.find(',', start);
    if (comma == std::string_view::npos) comma = folder.size();
    const std::string_view piece = folder.substr(start, comma - start);
    start = comma + 1;
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    std::optional<std::string> value = gvfs_unescaped(piece.substr(equals + 1));
    if (!value || value->find_first_of(std::string_view(",\0", 2)) != std::string::npos) return std::nullopt;
    const std::string_view key = piece.substr(0, equals);
    if (key == "server") server = std::move(value);
    if (key == "share") share = std::move(value);
    if (key == "user") user = std::move(value);
    if (key == "domain") domain = std::move(value);
    if (key == "port") port = std::move(value);
  }
  if (!server || !share || server->empty() || share->empty() || server->find('/') != std::string::npos ||
      share->find('/') != std::string::npos)
    return std::nullopt;
  MountedShare mounted{"//" + *server + "/" + *share,
                       slash == std::string_view::npos ? std::string() : trimmed_slashes(rest.substr(slash)), ""};
  const auto option = [&](std::string_view name, const std::optional<std::string>& value) {
    if (!value) return;
    if (!mounted.options.empty()) mounted.options += ',';
    mounted.options += std::string(name) + "=" + *value;
  };
  option("username", user);
  option("domain", domain);
  option("port", port);
  return mounted;
}

}  // namespace

std::optional<std::uint32_t> file_system_type(const std::string& path) {
  struct statfs status {};
  if (::statfs(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::uint32_t>(status.f_type);
}

bool is_remote_file_system_type(std::uint32_t type) {
  for (const std::uint32_t remote : kRemoteMagics)
    if (type == remote) return true;
  return false;
}

bool is_local_filesystem(const std::string& path) {
  // A path the system cannot be handed is nothing the background engine could reach either.
  if (path.find('\0') != std::string::npos) return true;
  const std::optional<std::uint32_t> type = file_system_type(path);
  return !type || !is_remote_file_system_type(*type);
}

std::unique_ptr<Watcher> watch_local_folder(const std::string& path, ChangeCallback on_change,
                                            const FolderWatching& watching) {
  std::error_code failed;
  const std::string canonical = std::filesystem::canonical(path, failed).string();
  if (failed) return nullptr;
  const std::optional<std::uint32_t> type = watching.type_of(canonical);
  if (!type || is_remote_file_system_type(*type)) return nullptr;
  auto started = watching.start(canonical, std::move(on_change));
  if (!started) {
    std::fprintf(stderr, "%s: changes go unwatched: %s\n", canonical.c_str(), started.error().text().c_str());
    return nullptr;
  }
  return std::move(*started);
}

std::optional<MountedShare> smb_mount_in_table(std::string_view table, std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  // Every mount is considered, not only the SMB ones: a local file system mounted inside a share holds
  // what lies below it, and that is no folder of the share.
  std::optional<MountedShare> holder;
  bool holder_is_smb = false;
  bool holder_is_gvfs = false;
  std::size_t holder_length = 0;
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    if (end == std::string_view::npos) end = table.size();
    const std::vector<std::string_view> fields = fields_of(table.substr(start, end - start));
    start = end + 1;
    if (fields.size() < 4) continue;
    const std::string mount_point = unescaped(fields[1]);
    const auto rest = below_mount(path, mount_point);
    if (!rest || (holder && mount_point.size() < holder_length)) continue;
    holder_length = mount_point.size();
    holder_is_smb = fields[2] == "cifs" || fields[2] == "smb3";
    holder_is_gvfs = fields[2] == kGvfsType;
    holder = MountedShare{unescaped(fields[0]), std::string(*rest), unescaped(fields[3])};
  }
  if (holder && holder_is_gvfs) return gvfs_share(holder->below);
  if (!holder_is_smb) return std::nullopt;
  holder->below = trimmed_slashes(holder->below);
  return holder;
}

std::string read_mount_table() {
  std::ifstream in("/proc/self/mounts", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<MountedShare> smb_mount_for_path(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return smb_mount_in_table(read_mount_table(), error ? path : canonical.string());
}

}  // namespace quillmere
