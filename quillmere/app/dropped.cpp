// Dropped and pasted files on the page; see the header.
//
// A WAV file is RIFF: "RIFF", a 4-byte little-endian size, "WAVE", then chunks of a 4-byte name and a
// 4-byte little-endian size (padded to even). The "fmt " chunk holds the format tag at its offset 0, the
// sample rate at 4 and the byte rate at 8; a "fact" chunk holds the sample count of a compressed sound.
#include "quillmere/app/dropped.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "draw/draw.hpp"
#include "quillmere/app/app_state.hpp"
#include "quillmere/app/failure_text.hpp"
#include "quillmere/app/saving.hpp"
#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {
namespace dropped_detail {

constexpr std::uintmax_t kLargestFile = std::uintmax_t{1} << 30;

std::uint32_t little32(onestore::ByteView b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

// The whole file, or none when it is not a regular file within the size the page takes or cannot be read.
std::optional<onestore::SharedBytes> read_whole_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kLargestFile) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return onestore::SharedBytes(std::move(read));
}

std::optional<onestore::ExGuid> fresh_identity() {
  auto guid = onestore::random_guid();
  if (!guid) return std::nullopt;
  return onestore::ExGuid{*guid, 1};
}

}  // namespace dropped_detail

using namespace dropped_detail;

std::optional<WavFacts> wav_facts(onestore::ByteView bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;
  std::optional<std::uint32_t> format, sample_rate, byte_rate, samples, data_size;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = little32(bytes, at + 4);
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= bytes.size()) {
      format = std::uint32_t{bytes[at + 8]} | (std::uint32_t{bytes[at + 9]} << 8);
      sample_rate = little32(bytes, at + 8 + 4);
      byte_rate = little32(bytes, at + 8 + 8);
    }
    if (std::memcmp(bytes.data() + at, "fact", 4) == 0 && size >= 4 && at + 8 + 4 <= bytes.size())
      samples = little32(bytes, at + 8);
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) data_size = size;
    if (size > bytes.size() - at - 8) break;
    at += 8 + std::size_t{size} + (size & 1);
  }
  // A compressed sound counts its samples; for plain PCM the byte count over the byte rate is the length.
  // A rate of 0 counts as 1, and the length is capped where 32 bits end.
  const auto length = [](std::uint32_t count, std::uint32_t rate) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{count} * 1000 / std::max(rate, 1u),
                                                              0xFFFF'FFFFu));
  };
  WavFacts facts;
  if (format && *format != 1 && samples && sample_rate)
    facts.duration_ms = length(*samples, *sample_rate);
  else if (byte_rate && data_size)
    facts.duration_ms = length(*data_size, *byte_rate);
  return facts;
}

namespace dropped_detail {

std::optional<onestore::ExGuid> shown_page(const AppState& state) {
  return state.section_view ? state.section_view->current_page : std::optional<onestore::ExGuid>{};
}

std::expected<void, std::string> insert_measured(AppState& state, std::optional<MeasuredPicture> picture) {
  if (!picture) {
    show_message_detached(MessageKind::Warning, "Couldn't insert the picture", "Choose a PNG, JPEG or GIF picture.");
    return {};
  }
  if (!state.canvas) return {};
  const canvas::CanvasOutcome outcome =
      canvas::insert_picture(*state.canvas, std::move(picture->bytes), picture->size.width, picture->size.height);
  if (const canvas::CanvasFailure* failure = outcome.failure()) return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  return {};
}

}  // namespace dropped_detail

std::optional<MeasuredPicture> measure_picture(onestore::SharedBytes bytes) {
  const std::optional<PictureSize> size = pasted_picture_size(bytes.view(), {});
  if (!size) return std::nullopt;
  return MeasuredPicture{std::move(bytes), *size};
}

std::expected<void, std::string> insert_picture_file(AppState& state, onestore::SharedBytes bytes) {
  return dropped_detail::insert_measured(state, measure_picture(std::move(bytes)));
}

PictureReading read_picture_file(const std::filesystem::path& path) {
  std::optional<onestore::SharedBytes> bytes = dropped_detail::read_whole_file(path);
  if (!bytes) return std::unexpected("Couldn't read the picture " + path.string());
  return measure_picture(std::move(*bytes));
}

void start_picture_insertion(AppState& state, std::filesystem::path path) {
  spawn_detached([proxy = state.proxy, page = dropped_detail::shown_page(state), path = std::move(path)] {
    auto reading = std::make_shared<PictureReading>(read_picture_file(path));
    (void)proxy.post(user_event::JobDone{[page, reading](AppState& app) {
      return finish_picture_insertion(app, page, std::move(*reading));
    }});
  });
}

std::expected<void, std::string> finish_picture_insertion(AppState& state, std::optional<onestore::ExGuid> page,
                                                          PictureReading reading) {
  if (!reading) return std::unexpected(std::move(reading.error()));
  if (dropped_detail::shown_page(state) != page) return {};
  return dropped_detail::insert_measured(state, std::move(*reading));
}

std::expected<void, std::string> attach_file_to_page(AppState& state, const std::filesystem::path& path) {
  if (page_refuses_edits(state)) return {};
  const std::string name = path.filename().string();
  const std::optional<onestore::SharedBytes> bytes = read_whole_file(path);
  if (name.empty() || !is_utf8(name) || !bytes) {
    std::fprintf(stderr, "Couldn't attach %s: it is not a file that can be read\n", path.string().c_str());
    show_message_detached(MessageKind::Warning, std::string(kCannotAttach), std::string(kCannotAttachDetail));
    return {};
  }
  const std::optional<onestore::ExGuid> id = fresh_identity();
  if (!id) return std::unexpected("Couldn't attach " + name + ": the system's random source failed");
  onestore::Attachment file;
  file.id = *id;
  file.filename = name;
  if (const std::string whole = path.string(); is_utf8(whole)) file.source_path = whole;
  file.layout.x = 24;
  file.layout.y = 24;
  file.bytes = *bytes;
  // A recording by its name (the store keeps a recording for exactly those names); its length when the
  // content is WAVE. A failing random source leaves the file without its recording.
  if (const std::optional<std::uint32_t> kind = onestore::recording_kind(name)) {
    if (const auto recording_id = onestore::random_guid()) {
      const std::optional<WavFacts> wav = wav_facts(bytes->view());
      file.recording = onestore::Recording{*recording_id, *kind, wav ? wav->duration_ms : std::nullopt};
    }
  }
  const canvas::CanvasOutcome outcome = canvas::insert_attachment(*state.canvas, std::move(file));
  if (const canvas::CanvasFailure* failure = outcome.failure()) return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  return {};
}

std::expected<void, std::string> insert_dropped_file(AppState& state, const std::filesystem::path& path) {
  if (std::optional<onestore::SharedBytes> bytes = read_whole_file(path)) {
    if (draw::image_dimensions(bytes->view())) return insert_picture_file(state, std::move(*bytes));
  }
  return attach_file_to_page(state, path);
}

}  // namespace quillmere
