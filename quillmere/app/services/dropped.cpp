// Dropped and pasted files on the page; see the header.
#include "quillmere/app/services/dropped.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "draw/draw.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/wav.hpp"

namespace quillmere {
namespace dropped_detail {

constexpr std::uintmax_t kLargestFile = std::uintmax_t{1} << 30;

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
  auto wav = parse_wav(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
  if (!wav && wav.error().kind == WavErrorKind::NotWave) return std::nullopt;
  // A WAV file without its format or its sound tells no length.
  return WavFacts{wav ? std::optional<std::uint32_t>(wav_duration_ms(*wav)) : std::nullopt};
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
  if (!reading) {
    tell_failure("Couldn't insert the picture", reading.error());
    return std::unexpected(std::move(reading.error()));
  }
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
