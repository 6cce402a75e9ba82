// The in-memory system interface libmspack reads and writes through (see extract.hpp).
#include "notebook/package/cab/extract.hpp"

#include <mspack.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace notebook::cab {

namespace {

// The names the library is given: the image, and the sink of the file being extracted.
constexpr const char* kImageName = "package";
constexpr const char* kSinkName = "file";

struct MemorySystem;

struct MemoryFile {
  MemorySystem* system = nullptr;
  bool sink = false;
  std::uint64_t at = 0;  // the read position in the image
};

// The library's view of us: mspack_system must come first, as the library hands back only its address.
struct MemorySystem {
  mspack_system base{};
  std::span<const std::uint8_t> image;
  const Sink* sink = nullptr;
  bool stopped = false;  // the sink said stop
};

MemorySystem* owner(mspack_system* self) { return reinterpret_cast<MemorySystem*>(self); }

mspack_file* open_file(mspack_system* self, const char* name, int mode) {
  const bool sink = std::strcmp(name, kSinkName) == 0;
  if (!sink && !(std::strcmp(name, kImageName) == 0 && mode == MSPACK_SYS_OPEN_READ)) return nullptr;
  if (sink && mode != MSPACK_SYS_OPEN_WRITE) return nullptr;
  auto* file = new MemoryFile{owner(self), sink, 0};
  return reinterpret_cast<mspack_file*>(file);
}

void close_file(mspack_file* handle) { delete reinterpret_cast<MemoryFile*>(handle); }

int read_file(mspack_file* handle, void* buffer, int bytes) {
  auto* file = reinterpret_cast<MemoryFile*>(handle);
  if (file->sink || bytes < 0) return -1;
  const auto image = file->system->image;
  if (file->at >= image.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(bytes), image.size() - file->at);
  std::memcpy(buffer, image.data() + file->at, n);
  file->at += n;
  return static_cast<int>(n);
}

int write_file(mspack_file* handle, void* buffer, int bytes) {
  auto* file = reinterpret_cast<MemoryFile*>(handle);
  if (!file->sink || bytes < 0) return -1;
  MemorySystem& system = *file->system;
  if (system.stopped || !system.sink) return -1;
  if (!(*system.sink)(std::span(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(bytes)))) {
    system.stopped = true;
    return -1;
  }
  return bytes;
}

int seek_file(mspack_file* handle, off_t offset, int mode) {
  auto* file = reinterpret_cast<MemoryFile*>(handle);
  if (file->sink) return -1;
  const auto size = static_cast<std::int64_t>(file->system->image.size());
  std::int64_t base = 0;
  switch (mode) {
    case MSPACK_SYS_SEEK_START: base = 0; break;
    case MSPACK_SYS_SEEK_CUR: base = static_cast<std::int64_t>(file->at); break;
    case MSPACK_SYS_SEEK_END: base = size; break;
    default: return -1;
  }
  const std::int64_t target = base + static_cast<std::int64_t>(offset);
  if (target < 0 || target > size) return -1;
  file->at = static_cast<std::uint64_t>(target);
  return 0;
}

off_t tell_file(mspack_file* handle) {
  auto* file = reinterpret_cast<MemoryFile*>(handle);
  return file->sink ? -1 : static_cast<off_t>(file->at);
}

// The library's warnings are for a console; its failures come back as error codes.
void message(mspack_file*, const char*, ...) {}

void* allocate(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void release(void* memory) { std::free(memory); }
void copy(void* from, void* to, size_t bytes) { std::memmove(to, from, bytes); }

IoError library_failure(int code) {
  switch (code) {
    case MSPACK_ERR_NOMEMORY: return IoError(IoErrorKind::OutOfMemory, "The package needs more memory than there is");
    case MSPACK_ERR_READ: return IoError(IoErrorKind::UnexpectedEof, "The package ends early");
    default: return IoError(IoErrorKind::InvalidData, "The package's compressed data is damaged");
  }
}

}  // namespace

struct Extractor::State {
  MemorySystem system;
  mscab_decompressor* decompressor = nullptr;
  mscabd_cabinet* cabinet = nullptr;
  std::vector<mscabd_file*> files;  // the library's file entries, in directory order

  ~State() { close(); }

  void close() {
    if (decompressor) {
      if (cabinet) decompressor->close(decompressor, cabinet);
      mspack_destroy_cab_decompressor(decompressor);
    }
    decompressor = nullptr;
    cabinet = nullptr;
    files.clear();
  }

  // A decompressor and the cabinet opened afresh. After a file stopped or failed part-way the library
  // keeps its folder's state as broken, so the next file needs a new one.
  IoResult<void> open(const Directory& listed) {
    close();
    decompressor = mspack_create_cab_decompressor(&system.base);
    if (!decompressor) return io_fail(IoErrorKind::OutOfMemory, "The package needs more memory than there is");
    // Damaged MSZIP blocks fail rather than being passed over, and nothing is salvaged.
    (void)decompressor->set_param(decompressor, MSCABD_PARAM_FIXMSZIP, 0);
    (void)decompressor->set_param(decompressor, MSCABD_PARAM_SALVAGE, 0);
    cabinet = decompressor->open(decompressor, kImageName);
    if (!cabinet) return std::unexpected(library_failure(decompressor->last_error(decompressor)));
    // The library lists the same entries as the directory pass, in the same order; anything else means
    // the two read the image differently, and nothing is extracted.
    for (mscabd_file* file = cabinet->files; file; file = file->next) files.push_back(file);
    bool same = files.size() == listed.files.size();
    for (std::size_t i = 0; same && i < files.size(); ++i) {
      same = files[i]->length == listed.files[i].size &&
             static_cast<std::uint64_t>(files[i]->offset) == listed.files[i].offset;
    }
    if (!same) return io_fail(IoErrorKind::InvalidData, "The package's directory is ambiguous");
    return {};
  }

  const Directory* directory = nullptr;
  bool broken = false;  // the last file stopped or failed part-way
};

Extractor::Extractor(std::unique_ptr<State> state) : state_(std::move(state)) {}
Extractor::~Extractor() = default;
Extractor::Extractor(Extractor&&) noexcept = default;
Extractor& Extractor::operator=(Extractor&&) noexcept = default;

IoResult<Extractor> Extractor::open(std::span<const std::uint8_t> image, const Directory& directory) {
  auto state = std::make_unique<State>();
  mspack_system& base = state->system.base;
  base.open = open_file;
  base.close = close_file;
  base.read = read_file;
  base.write = write_file;
  base.seek = seek_file;
  base.tell = tell_file;
  base.message = message;
  base.alloc = allocate;
  base.free = release;
  base.copy = copy;
  base.null_ptr = nullptr;
  state->system.image = image;
  state->directory = &directory;
  if (auto opened = state->open(directory); !opened) return std::unexpected(opened.error());
  return Extractor(std::move(state));
}

IoResult<Extracted> Extractor::extract(std::size_t index, const Sink& sink) {
  State& state = *state_;
  if (state.broken) {
    if (auto reopened = state.open(*state.directory); !reopened) return std::unexpected(reopened.error());
    state.broken = false;
  }
  if (index >= state.files.size()) return io_fail(IoErrorKind::InvalidInput, "No such file in the package");
  state.system.sink = &sink;
  state.system.stopped = false;
  const int code = state.decompressor->extract(state.decompressor, state.files[index], kSinkName);
  state.system.sink = nullptr;
  state.broken = code != MSPACK_ERR_OK || state.system.stopped;
  if (state.system.stopped) return Extracted::Stopped;
  if (code != MSPACK_ERR_OK) return std::unexpected(library_failure(code));
  return Extracted::Whole;
}

}  // namespace notebook::cab
