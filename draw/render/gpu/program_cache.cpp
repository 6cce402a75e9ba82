// Reading and writing the kept programs. A file: the magic, the driver's identity, the texts'
// checksum, the binary format, the binary's length and checksum, then the binary.
#include "draw/render/gpu/program_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <system_error>

namespace draw::gpu::program_cache {

namespace {

constexpr std::string_view kMagic = "QMPROG01";
// The driver's identity is a few short strings; a longer one is not ours.
constexpr std::uint32_t kMaxIdentity = 4096;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads little-endian values off the front of the bytes; false once they run short.
struct Reader {
  std::span<const std::uint8_t> rest;

  bool take(std::size_t count, std::span<const std::uint8_t>& taken) {
    if (rest.size() < count) return false;
    taken = rest.first(count);
    rest = rest.subspan(count);
    return true;
  }
  template <typename T>
  bool number(T& value) {
    std::span<const std::uint8_t> bytes;
    if (!take(sizeof(T), bytes)) return false;
    value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(bytes[i]) << (8 * i);
    return true;
  }
};

std::string gl_string(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "";
}

// The file's bytes, or nothing when it is not a regular file of a sane size or cannot be read. Opened
// without blocking, so that a FIFO or device put in its place holds nothing up.
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= kMaxFileSize) {
    std::vector<std::uint8_t> read(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < read.size()) {
      const ssize_t got = ::read(fd, read.data() + done, read.size() - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (done == read.size()) bytes = std::move(read);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::uint64_t checksum(std::span<const std::uint8_t> bytes, std::uint64_t seed) {
  std::uint64_t hash = seed;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::uint64_t texts_checksum(std::string_view vertex, std::string_view fragment) {
  const auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  // The stage texts' lengths keep one text's end from passing for the other's start.
  std::vector<std::uint8_t> lengths;
  put_u64(lengths, vertex.size());
  put_u64(lengths, fragment.size());
  return checksum(bytes(fragment), checksum(bytes(vertex), checksum(lengths)));
}

std::string driver_identity() {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  if (formats <= 0) return {};
  return gl_string(GL_VENDOR) + "\n" + gl_string(GL_RENDERER) + "\n" + gl_string(GL_VERSION) + "\n" +
         gl_string(GL_SHADING_LANGUAGE_VERSION);
}

std::filesystem::path file_of(const std::filesystem::path& folder, std::uint64_t texts) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(texts));
  return folder / name;
}

std::vector<std::uint8_t> encode(const Entry& entry) {
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  put_u32(out, static_cast<std::uint32_t>(entry.driver.size()));
  out.insert(out.end(), entry.driver.begin(), entry.driver.end());
  put_u64(out, entry.texts);
  put_u32(out, entry.format);
  put_u32(out, static_cast<std::uint32_t>(entry.binary.size()));
  put_u64(out, checksum(entry.binary));
  out.insert(out.end(), entry.binary.begin(), entry.binary.end());
  return out;
}

std::optional<Entry> decode(std::span<const std::uint8_t> bytes) {
  Reader in{bytes};
  std::span<const std::uint8_t> magic;
  if (!in.take(kMagic.size(), magic) || std::memcmp(magic.data(), kMagic.data(), kMagic.size()) != 0) return std::nullopt;
  Entry entry;
  std::uint32_t identity = 0;
  std::span<const std::uint8_t> driver;
  if (!in.number(identity) || identity > kMaxIdentity || !in.take(identity, driver)) return std::nullopt;
  entry.driver.assign(driver.begin(), driver.end());
  std::uint32_t format = 0, length = 0;
  std::uint64_t sum = 0;
  if (!in.number(entry.texts) || !in.number(format) || !in.number(length) || !in.number(sum)) return std::nullopt;
  // The binary runs to the end of the file, exactly.
  if (length == 0 || in.rest.size() != length || checksum(in.rest) != sum) return std::nullopt;
  entry.format = format;
  entry.binary.assign(in.rest.begin(), in.rest.end());
  return entry;
}

GLuint load(const std::filesystem::path& folder, const std::string& driver, std::uint64_t texts) {
  if (driver.empty()) return 0;
  const std::optional<std::vector<std::uint8_t>> bytes = read_file(file_of(folder, texts));
  if (!bytes) return 0;
  const std::optional<Entry> entry = decode(*bytes);
  if (!entry || entry->driver != driver || entry->texts != texts) return 0;
  const GLuint program = glCreateProgram();
  glProgramBinary(program, entry->format, entry->binary.data(), static_cast<GLsizei>(entry->binary.size()));
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // A refused binary may leave an error behind; the compiling road after it must not see it.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (linked != GL_TRUE) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

void store(const std::filesystem::path& folder, const std::string& driver, std::uint64_t texts, GLuint program) {
  if (driver.empty()) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  Entry entry{.driver = driver, .texts = texts, .format = 0, .binary = std::vector<std::uint8_t>(static_cast<std::size_t>(length))};
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &entry.format, entry.binary.data());
  if (glGetError() != GL_NO_ERROR || written <= 0) return;
  entry.binary.resize(static_cast<std::size_t>(written));
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path file = file_of(folder, texts);
  std::filesystem::path temporary = file;
  temporary += ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const std::vector<std::uint8_t> bytes = encode(entry);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  const bool closed = ::close(fd) == 0;
  const bool whole = done == bytes.size() && closed;
  if (!whole || ::rename(temporary.c_str(), file.c_str()) != 0) std::filesystem::remove(temporary, ignored);
}

}  // namespace draw::gpu::program_cache
