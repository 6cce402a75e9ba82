// AVI structure read; the layout is in the header. The walk keeps its own stack of open LISTs instead of
// recursing, so a file of nested LISTs costs a bounded stack and is refused past the depth limit.
#include "quillmere/library/avi.hpp"

#include <algorithm>
#include <cstring>

#include "quillmere/library/wav.hpp"

namespace quillmere {
namespace avi_detail {

using Bytes = std::span<const std::uint8_t>;

std::unexpected<AviError> fail(AviErrorKind kind, std::string text) {
  return std::unexpected(AviError{kind, std::move(text)});
}

bool named(Bytes file, std::size_t at, const char (&name)[5]) { return std::memcmp(file.data() + at, name, 4) == 0; }

bool digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// What one file's segments share: the streams declared so far and the information gathered.
struct Walk {
  Bytes file;
  std::vector<std::string> stream_types;
  AviInfo info;
};

std::expected<void, AviError> stream_header(Walk& walk, ByteRange data) {
  if (data.size() < 4) return fail(AviErrorKind::Damaged, "The video's stream header is cut short");
  std::string type(reinterpret_cast<const char*>(walk.file.data() + data.start), 4);
  if (type == "vids") {
    if (data.size() < 28) return fail(AviErrorKind::Damaged, "The video's stream header is cut short");
    const std::uint64_t scale = wav_u32(walk.file, data.start + 20);
    const std::uint64_t rate = std::max<std::uint32_t>(wav_u32(walk.file, data.start + 24), 1);
    const std::uint64_t frame_us = scale * 1'000'000 / rate;
    if (frame_us > UINT32_MAX) return fail(AviErrorKind::FrameTooLong, "The video's frames are too long");
    walk.info.frame_us = static_cast<std::uint32_t>(frame_us);
  }
  walk.stream_types.push_back(std::move(type));
  return {};
}

std::expected<void, AviError> stream_format(Walk& walk, ByteRange data) {
  if (walk.stream_types.empty()) return {};
  const std::string& type = walk.stream_types.back();
  if (type == "auds") {
    walk.info.audio_format = data;
    walk.info.audio_chunks.emplace();
  } else if (type == "vids") {
    if (data.size() < 20) return fail(AviErrorKind::Damaged, "The video's format is cut short");
    if (!named(walk.file, data.start + 16, "MJPG"))
      return fail(AviErrorKind::NotMjpeg, "The video is not in the MJPEG form recordings are made in");
  }
  return {};
}

void stream_chunk(Walk& walk, std::size_t header, ByteRange data) {
  const Bytes f = walk.file;
  const std::size_t number = static_cast<std::size_t>(f[header] - '0') * 10 + static_cast<std::size_t>(f[header + 1] - '0');
  if (number >= walk.stream_types.size()) return;
  const std::string& type = walk.stream_types[number];
  if (f[header + 2] == 'd' && (f[header + 3] == 'b' || f[header + 3] == 'c') && type == "vids")
    walk.info.video_chunks.push_back(data);
  else if (f[header + 2] == 'w' && f[header + 3] == 'b' && type == "auds" && walk.info.audio_chunks)
    walk.info.audio_chunks->push_back(data);
}

// The chunks from `start` to `end`, and those of every LIST among them, in file order.
std::expected<void, AviError> walk_chunks(Walk& walk, std::size_t start, std::size_t end) {
  const Bytes f = walk.file;
  struct Open {
    std::size_t at;
    std::size_t end;
  };
  std::vector<Open> open{{start, std::min(end, f.size())}};
  while (!open.empty()) {
    Open& level = open.back();
    if (level.at > level.end || level.end - level.at < 8) {
      open.pop_back();
      continue;
    }
    const std::size_t header = level.at;
    const std::uint32_t size = wav_u32(f, header + 4);
    const ByteRange data{header + 8, header + 8 + std::min<std::size_t>(size, level.end - header - 8)};
    level.at = data.end + (size & 1);
    if (named(f, header, "LIST")) {
      if (open.size() > kAviListDepth) return fail(AviErrorKind::TooDeep, "The video's lists are nested too deep");
      open.push_back({data.start + 4, data.end});  // `level` is not used past this point
    } else if (f[header] == 'L') {
      continue;
    } else if (named(f, header, "strh")) {
      if (auto read = stream_header(walk, data); !read) return read;
    } else if (named(f, header, "strf")) {
      if (auto read = stream_format(walk, data); !read) return read;
    } else if (digit(f[header]) && digit(f[header + 1])) {
      stream_chunk(walk, header, data);
    }
  }
  return {};
}

}  // namespace avi_detail

std::expected<AviInfo, AviError> read_avi_info(std::span<const std::uint8_t> file) {
  using namespace avi_detail;
  if (file.size() < 12 || !named(file, 0, "RIFF") || !named(file, 8, "AVI "))
    return fail(AviErrorKind::NotAvi, "The file is not an AVI video");
  Walk walk{file, {}, {}};
  const std::uint32_t first_size = wav_u32(file, 4);
  const std::size_t first_end = std::min<std::size_t>(file.size(), std::size_t{first_size} + 8);
  if (auto walked = walk_chunks(walk, 12, first_end); !walked) return std::unexpected(walked.error());
  std::size_t at = first_end + (first_size & 1);
  while (at <= file.size() && file.size() - at >= 8) {
    if (file.size() - at < 12) return fail(AviErrorKind::Damaged, "The video ends in a cut-off segment");
    if (!named(file, at, "RIFF") || !(named(file, at + 8, "AVIX") || named(file, at + 8, "AVI "))) break;
    const std::uint32_t size = wav_u32(file, at + 4);
    const std::size_t end = at + 8 + std::min<std::size_t>(size, file.size() - at - 8);
    if (auto walked = walk_chunks(walk, at + 12, end); !walked) return std::unexpected(walked.error());
    at = end + (size & 1);
  }
  if (walk.info.frame_us == 0) return fail(AviErrorKind::NoVideo, "The file holds no video");
  return std::move(walk.info);
}

std::uint32_t avi_duration_ms(const AviInfo& info) {
  const std::uint64_t us = std::uint64_t{info.video_chunks.size()} * info.frame_us;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>((us + 999) / 1000, UINT32_MAX));
}

std::optional<std::vector<std::uint8_t>> extract_avi_audio(const AviInfo& info, std::span<const std::uint8_t> file) {
  if (!info.audio_chunks) return std::nullopt;
  const std::size_t format = info.audio_format.size();
  const std::size_t pad = format & 1;
  std::size_t sound = 0;
  for (const ByteRange& chunk : *info.audio_chunks) sound += chunk.size();
  std::vector<std::uint8_t> out;
  out.reserve(28 + format + pad + sound);
  const auto put = [&](std::string_view text) { out.insert(out.end(), text.begin(), text.end()); };
  const auto put32 = [&](std::size_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  put("RIFF");
  put32(4 + 8 + format + pad + 8 + sound);  // 32-bit fields keep the low bits
  put("WAVEfmt ");
  put32(format);
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(info.audio_format.start),
             file.begin() + static_cast<std::ptrdiff_t>(info.audio_format.end));
  if (pad) out.push_back(0);
  put("data");
  put32(sound);
  for (const ByteRange& chunk : *info.audio_chunks)
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(chunk.start),
               file.begin() + static_cast<std::ptrdiff_t>(chunk.end));
  return out;
}

}  // namespace quillmere
