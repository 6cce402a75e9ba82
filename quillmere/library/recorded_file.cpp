#include "quillmere/library/recorded_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quillmere/library/library.hpp"
#include "quillmere/library/recording_compression.hpp"

namespace quillmere {
namespace {

std::expected<std::vector<std::uint8_t>, std::string> read_regular(const std::filesystem::path& path) {
  const auto failed = [&](const char* reason) { return std::unexpected("Couldn't read " + path.string() + ": " + reason); };
  // Non-blocking, so that opening a FIFO does not wait for a writer; the check below refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failed(std::strerror(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return failed("Not a regular file");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(std::strerror(errno));
    if (got == 0) break;  // shortened while read: what is there
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

RecordedFileResult read_recording(const std::filesystem::path& path, bool video) {
  auto bytes = read_regular(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (video) return RecordedFile{std::move(*bytes), std::nullopt};
  auto compressed = compress_recording(*bytes);
  if (!compressed) return RecordedFile{std::move(*bytes), std::nullopt};
  return RecordedFile{std::move(compressed->bytes), compressed->duration_ms};
}

notebook::SlotReceiver<RecordedFileResult> start_read_recording(std::filesystem::path path, bool video) {
  auto [sender, receiver] = notebook::slot_channel<RecordedFileResult>();
  spawn_detached([sender = std::move(sender), path = std::move(path), video]() mutable {
    (void)std::move(sender).send(read_recording(path, video));
  });
  return std::move(receiver);
}

}  // namespace quillmere
