#include "quillmere/library/private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quillmere {
std::string system_error_text(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

OwnedFd::~OwnedFd() {
  if (fd >= 0) ::close(fd);
}

std::expected<void, std::string> check_own_folder(const std::filesystem::path& path, bool tighten) {
  OwnedFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.fd < 0) return std::unexpected(system_error_text("Cannot open the folder", path, errno));
  struct stat info {};
  if (::fstat(folder.fd, &info) != 0) return std::unexpected(system_error_text("Cannot read the folder", path, errno));
  if (info.st_uid != ::geteuid())
    return std::unexpected("The folder " + path.string() + " belongs to another user");
  if ((info.st_mode & 077) != 0) {
    if (!tighten || ::fchmod(folder.fd, 0700) != 0)
      return std::unexpected("The folder " + path.string() + " can be read by other users");
  }
  return {};
}

std::expected<std::filesystem::path, std::string> private_folder(std::string_view name) {
  std::filesystem::path parent;
  auto absolute = [](const char* value) { return value != nullptr && value[0] == '/'; };
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (absolute(runtime) && check_own_folder(runtime, false)) {
    parent = runtime;
  } else if (const char* cache = std::getenv("XDG_CACHE_HOME"); absolute(cache)) {
    parent = cache;
  } else if (const char* home = std::getenv("HOME"); absolute(home)) {
    parent = std::filesystem::path(home) / ".cache";
  } else {
    return std::unexpected("No private folder is known for " + std::string(name));
  }
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return std::unexpected("Cannot make the folder " + parent.string() + ": " + error.message());
  const std::filesystem::path base = parent / name;
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(system_error_text("Cannot make the folder", base, errno));
  if (auto own = check_own_folder(base, true); !own) return std::unexpected(own.error());
  return base;
}

std::expected<std::filesystem::path, std::string> create_private_file(const std::filesystem::path& folder,
                                                                     std::string_view stem,
                                                                     std::string_view extension) {
  OwnedFd base(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (base.fd < 0) return std::unexpected(system_error_text("Cannot open the folder", folder, errno));
  for (int i = 0; i < 100; ++i) {
    const std::string name =
        std::string(stem) + (i == 0 ? std::string() : "-" + std::to_string(i)) + "." + std::string(extension);
    OwnedFd file(::openat(base.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd >= 0) return folder / name;
    if (errno != EEXIST) return std::unexpected(system_error_text("Cannot make", folder / name, errno));
  }
  return std::unexpected("No name is free in " + folder.string());
}

}  // namespace quillmere
