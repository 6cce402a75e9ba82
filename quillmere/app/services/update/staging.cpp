#include "quillmere/app/services/update/staging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace quillmere {

namespace staging_detail {

namespace fs = std::filesystem;

std::string stage_failure(const fs::path& path, const std::error_code& error) { return path.string() + ": " + error.message(); }

// A regular file of at most `limit` bytes, read whole; anything else (a link, a folder, a FIFO, a file
// longer than the limit) is a reason, so that a stage never makes the reader block or fill memory.
std::expected<std::vector<std::uint8_t>, std::string> read_bounded(const fs::path& path, std::uint64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::unexpected(path.string() + ": " + std::strerror(errno));
  struct stat info {};
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (::fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    reason = "Not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
    reason = "Larger than " + std::to_string(limit) + " bytes";
  } else {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        reason = n < 0 ? std::strerror(errno) : "Shorter than it was";
        break;
      }
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  if (!reason.empty()) return std::unexpected(path.string() + ": " + reason);
  return bytes;
}

std::expected<void, std::string> write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return std::unexpected(path.string() + ": " + std::strerror(errno != 0 ? errno : EIO));
  return {};
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace staging_detail

using namespace staging_detail;

std::optional<fs::path> staging_folder_for(const fs::path& install) {
  const fs::path name = install.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return install.parent_path() / ("." + name.string() + ".update");
}

std::expected<fs::path, std::string> stage_update(std::span<const std::uint8_t> program, const fs::path& folder,
                                                  const ReleaseVersion& version, const SignedBuild& description) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (error && error != std::errc::no_such_file_or_directory) return std::unexpected(stage_failure(folder, error));
  if (!fs::create_directory(folder, error) || error) {
    if (!error) error = std::make_error_code(std::errc::file_exists);
    return std::unexpected(stage_failure(folder, error));
  }
  const fs::path staged = folder / kStagedProgram;
  if (auto written = write_file(staged, program); !written) return std::unexpected(written.error());
  fs::permissions(staged, fs::perms(0755), fs::perm_options::replace, error);
  if (error) return std::unexpected(stage_failure(staged, error));
  const std::string text = version_text(version);
  if (auto written = write_file(folder / kStagedVersion, text_bytes(text)); !written)
    return std::unexpected(written.error());
  if (auto written = write_file(folder / kStagedBuild, description.build_json); !written)
    return std::unexpected(written.error());
  if (auto written = write_file(folder / kStagedSignature, description.signature); !written)
    return std::unexpected(written.error());
  return staged;
}

bool version_file_matches(std::string_view content, const ReleaseVersion& version) {
  return content == version_text(version);
}

bool stage_names(const fs::path& folder, const ReleaseVersion& version) {
  auto content = read_bounded(folder / kStagedVersion, 64);
  return content && version_file_matches(std::string_view(reinterpret_cast<const char*>(content->data()), content->size()),
                                         version);
}

std::expected<VerifiedStage, std::string> verify_stage(ReleaseKey key, const fs::path& folder,
                                                       const std::optional<ReleaseVersion>& expected,
                                                       std::string_view platform) {
  auto build_json = read_bounded(folder / kStagedBuild, kBuildLimit);
  if (!build_json) return std::unexpected(build_json.error());
  auto signature = read_bounded(folder / kStagedSignature, kSignatureLimit);
  if (!signature) return std::unexpected(signature.error());
  auto build = verify_build(key, *build_json, *signature, expected, platform);
  if (!build) return std::unexpected(build.error());
  auto version = read_bounded(folder / kStagedVersion, 64);
  if (!version) return std::unexpected(version.error());
  const std::string version_content(version->begin(), version->end());
  if (!version_file_matches(version_content, build->version))
    return std::unexpected("The staged version " + version_content + " isn\u2019t the one its build.json describes");
  const fs::path program = folder / kStagedProgram;
  // One byte past the declared size is enough to tell a longer file, and no more is ever held.
  const std::uint64_t limit = build->archive.size == UINT64_MAX ? UINT64_MAX : build->archive.size + 1;
  auto bytes = read_bounded(program, limit);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto matches = verify_archive(key, build->archive, *bytes); !matches) return std::unexpected(matches.error());
  return VerifiedStage{std::move(*build), program};
}

std::expected<void, std::string> discard_stage(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (error && error != std::errc::no_such_file_or_directory) return std::unexpected(stage_failure(folder, error));
  return {};
}

}  // namespace quillmere
