#include "quillmere/store_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "onestore/onestore.hpp"

namespace quillmere {

namespace {

using Failure = std::unexpected<StoreFileError>;

Failure system_failure(int error_number) { return Failure(FileUnreadable{std::strerror(error_number)}); }

Failure not_a_regular_file(mode_t mode) {
  if (S_ISDIR(mode)) return system_failure(EISDIR);
  return Failure(FileUnreadable{"Not a regular file"});
}

Failure changed_while_read() { return Failure(FileUnreadable{"File changed while being read"}); }

// Closes the descriptor on every path out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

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

}  // namespace

onestore::Expected<StoreImage, StoreFileError> read_store_file(const char* path) {
  // Non-blocking, so that opening a FIFO does not wait for a writer before fstat can refuse it; it
  // changes nothing for the regular files that are read.
  FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat status {};
  if (file.get() < 0) {
    // A socket cannot be opened at all (ENXIO); name it as what it is, like the other kinds.
    int open_error = errno;
    if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return not_a_regular_file(status.st_mode);
    return system_failure(open_error);
  }
  if (::fstat(file.get(), &status) != 0) return system_failure(errno);
  if (!S_ISREG(status.st_mode)) return not_a_regular_file(status.st_mode);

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
