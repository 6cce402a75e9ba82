#include "quillmere/start/store_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "onestore/onestore.hpp"
#include "quillmere/start/unique_fd.hpp"

namespace quillmere {

namespace store_file_detail {

using Failure = std::unexpected<StoreFileError>;

Failure system_failure(int error_number) { return Failure(FileUnreadable{std::strerror(error_number)}); }

Failure not_a_regular_file(mode_t mode) {
  if (S_ISDIR(mode)) return system_failure(EISDIR);
  return Failure(FileUnreadable{"Not a regular file"});
}

constexpr const char* kChangedWhileRead = "File changed while being read";
Failure changed_while_read() { return Failure(FileUnreadable{kChangedWhileRead}); }

// Reads until `size` bytes are in or the file ends; returns how many came, or -1 with errno set.
std::int64_t read_fully(int fd, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

// Opens `path` for reading when it is a regular file. Non-blocking, so that opening a FIFO does not wait
// for a writer before fstat can refuse it; it changes nothing for the regular files that are read.
onestore::Expected<UniqueFd, StoreFileError> open_regular_file(const char* path, struct stat& status) {
  UniqueFd file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) {
    // A socket cannot be opened at all (ENXIO); name it as what it is, like the other kinds.
    int open_error = errno;
    if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return not_a_regular_file(status.st_mode);
    return system_failure(open_error);
  }
  if (::fstat(file.get(), &status) != 0) return system_failure(errno);
  if (!S_ISREG(status.st_mode)) return not_a_regular_file(status.st_mode);
  return file;
}

}  // namespace store_file_detail

using namespace store_file_detail;

onestore::Expected<StoreImage, StoreFileError> read_store_file(const char* path) {
  struct stat status {};
  auto opened = open_regular_file(path, status);
  if (!opened) return std::unexpected(opened.error());
  const UniqueFd& file = *opened;

  std::uint8_t header[onestore::kHeaderSize];
  std::int64_t header_read = read_fully(file.get(), header, sizeof header);
  if (header_read < 0) return system_failure(errno);
  auto parsed = onestore::parse_store_header({header, static_cast<std::size_t>(header_read)});
  if (!parsed) return Failure(parsed.error());
  // The header's expected length is not compared with the file's: the store accepts a file whose
  // length differs from it, so the reader does too.
  auto length = static_cast<std::uint64_t>(status.st_size);
  // Only a file that grew between fstat and the first read gets past the header and is this short.
  if (length < onestore::kHeaderSize) return changed_while_read();
  // An allocation that fails is reported, not thrown.
  if (length > SIZE_MAX) return system_failure(EFBIG);
  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[length]);
  if (!image) return system_failure(ENOMEM);
  std::memcpy(image.get(), header, onestore::kHeaderSize);
  std::size_t rest = length - onestore::kHeaderSize;
  std::int64_t rest_read = read_fully(file.get(), image.get() + onestore::kHeaderSize, rest);
  if (rest_read < 0) return system_failure(errno);
  if (static_cast<std::size_t>(rest_read) != rest) return changed_while_read();
  return StoreImage(std::move(image), length);
}

onestore::Expected<std::string, FileUnreadable> read_regular_file(const char* path) {
  struct stat status {};
  auto opened = open_regular_file(path, status);
  if (!opened) return std::unexpected(std::get<FileUnreadable>(opened.error()));
  std::string bytes;
  auto length = static_cast<std::uint64_t>(status.st_size);
  if (length > bytes.max_size()) return std::unexpected(FileUnreadable{std::strerror(EFBIG)});
  bytes.resize(length);
  std::int64_t got = read_fully(opened->get(), reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  if (got < 0) return std::unexpected(FileUnreadable{std::strerror(errno)});
  if (static_cast<std::uint64_t>(got) != length) return std::unexpected(FileUnreadable{kChangedWhileRead});
  return bytes;
}

std::string describe_failure(std::string_view path, const StoreFileError& error) {
  return std::visit(onestore::overloaded{
                        [&](const FileUnreadable& unreadable) {
                          return "Couldn't read " + std::string(path) + ": " + unreadable.reason;
                        },
                        [&](const onestore::Error& store_error) {
                          return std::string(path) + ": " + onestore::to_string(store_error);
                        },
                    },
                    error);
}

}  // namespace quillmere
