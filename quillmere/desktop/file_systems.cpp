#include "quillmere/desktop/file_systems.hpp"

#include <sys/vfs.h>

#include <cstdint>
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

}  // namespace

bool is_local_filesystem(const std::string& path) {
  struct statfs status {};
  if (::statfs(path.c_str(), &status) != 0) return true;
  const auto magic = static_cast<std::uint32_t>(status.f_type);
  for (const std::uint32_t remote : kRemoteMagics)
    if (magic == remote) return false;
  return true;
}

std::optional<MountedShare> smb_mount_in_table(std::string_view table, std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  // Every mount is considered, not only the SMB ones: a local file system mounted inside a share holds
  // what lies below it, and that is no folder of the share.
  std::optional<MountedShare> holder;
  bool holder_is_smb = false;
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
    holder = MountedShare{unescaped(fields[0]), trimmed_slashes(*rest), unescaped(fields[3])};
  }
  if (!holder_is_smb) return std::nullopt;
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
