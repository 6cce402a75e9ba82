// The pictures of the area in and around the view, decoded at the zoom's scale level on the "page
// pictures" thread within a 32 MiB budget, least recently used first out; and the page's template art
// kept rendered at that level for the view's colours.
//
// A request pass runs on the thread that owns the picture set (the UI thread, a print or snapshot
// thread). Only the result cells are shared with the picture thread: the requester holds the one strong
// reference to each, the job a weak one, so dropping the cell cancels a job that has not started. The
// picture thread runs its jobs one at a time in the order they were sent; a job's start delay holds up
// the jobs behind it. The thread and the pass take their clock (and the thread its decoder and art
// renderer) as parameters: the process's own ones use the steady clock and the renderer's decoder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "canvas/gpu/page/picture/page_pictures.hpp"
#include "draw/model/render_error.hpp"
#include "draw/picture/decoder.hpp"

namespace canvas {

using PictureTime = std::chrono::steady_clock::time_point;

// --- The budget of one pass ---

// The pixels one pass may ask for and the set may keep decoded, 4 bytes a pixel.
inline constexpr std::uint64_t kPictureBatchBytes = 33'554'432;
// A job for a picture or art that already shows an image waits this long, so that a zoom gesture passing
// through several levels cancels its jobs before they start.
inline constexpr std::chrono::milliseconds kRedrawDelay{150};

struct PictureRequest {
  std::uint32_t width = 0;  // pixels
  std::uint32_t height = 0;
  ExGuid picture;
  bool visible = false;  // lies in the visible area
  friend bool operator==(const PictureRequest&, const PictureRequest&) = default;
};

// The factor that shrinks the visible requests to the batch: sqrt(batch / S) over their bytes S
// (+infinity when S is 0), and the budget left for the others (0 when S passes the batch).
struct PictureBudget {
  double factor = 0;
  std::uint64_t bytes = 0;
};
PictureBudget picture_budget(std::span<const PictureRequest> requests);

// One walk in order: visible requests stay, scaled by `factor` when it is below 1 (each side truncated,
// at least 1); any other stays while its bytes fit what is left of `budget`, which it then uses, and is
// dropped otherwise, so that a later, cheaper one may still fit.
void fit_picture_requests(std::vector<PictureRequest>& requests, double factor, std::uint64_t& budget);

// The zoom (pixels per point) rounded up to the next power of the square root of two, at least 0.25.
float scale_level(float zoom);
// Per axis ceil(points × level), at least 1 and at most the picture's own size; none for a picture
// whose own width or height is 0.
std::optional<draw::PictureSize> wanted_pixel_size(float width, float height, float level,
                                                   std::uint32_t own_width, std::uint32_t own_height);

// --- Jobs and the thread that runs them ---

struct DecodeJob {
  WakeHandle wake;
  onestore::SharedBytes bytes;  // the record's buffer, shared
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::weak_ptr<ResultCell<DecodedPicture>> cell;
  PictureTime start;
};
struct ArtJob {
  std::string_view art;  // the built-in SVG text
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ArtVariant variant;
  PictureTime start;
  std::weak_ptr<ResultCell<draw::RgbaImage>> cell;
  WakeHandle wake;
};
using PictureJob = std::variant<DecodeJob, ArtJob>;

// What the picture thread works with.
struct PictureWork {
  std::function<PictureTime()> now;
  std::function<void(PictureTime)> sleep_until;
  std::function<std::expected<draw::RgbaImage, draw::RenderError>(std::span<const std::uint8_t>, draw::PictureSize)>
      decode;
  std::function<draw::RgbaImage(std::string_view art, const ArtVariant&, std::uint32_t width, std::uint32_t height)>
      render;
};
// The steady clock, the renderer's decoder (`decode_scaled_image`) and `render_template_art`.
PictureWork steady_picture_work();

// Each waits for its start time, does nothing when its cell is gone, else leaves its result in the cell
// and wakes its handle. A decoding error leaves a result without an image.
void run_decode_job(DecodeJob job, const PictureWork& work);
void run_art_job(ArtJob job, const PictureWork& work);

// The job channel: unbounded, for any number of senders. `receive` waits without a time limit for the
// next job in the order they were sent, and answers none once the channel is closed and every job sent
// before has been taken; a job sent after that ends the program.
class PictureChannel {
 public:
  void send(PictureJob job);
  [[nodiscard]] std::optional<PictureJob> receive();
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<PictureJob> jobs_;
  bool closed_ = false;
  bool receiving_ = true;
};

// The body of the picture thread: each job received runs to its end, one at a time and in order, until
// the channel reports that it is closed. The loop cancels nothing: a job whose cell is gone does no work.
void picture_thread_loop(PictureChannel& jobs, const PictureWork& work);

// One unbounded channel of jobs and the thread that receives them.
class PictureThread {
 public:
  // Starts the thread under `name`; a thread that cannot be started ends the program.
  PictureThread(PictureWork work, const char* name);
  // Closes the channel and waits for the jobs already sent.
  ~PictureThread();
  PictureThread(const PictureThread&) = delete;
  PictureThread& operator=(const PictureThread&) = delete;

  void send(PictureJob job);

 private:
  PictureWork work_;
  PictureChannel jobs_;
  std::thread thread_;
};

// The process's "page pictures" thread, started with its channel by the first job sent and kept to the
// end of the process.
PictureThread& page_pictures_thread();

// What a request pass works with: its clock, and the thread its jobs go to (none: the process's own).
struct PicturePass {
  std::function<PictureTime()> now = [] { return std::chrono::steady_clock::now(); };
  PictureThread* thread = nullptr;
};

// --- Request passes ---

struct PageArea {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // page points
};

// One request pass, every frame before the page is drawn: true when every visible picture has its image
// at the wanted size and every template-art entry shows a render for this level and theme.
bool picture_jobs(PagePictures& pictures, const PageEditor* editor, PageArea visible, draw::LinearRgba background,
                  draw::LinearRgba text, const WakeHandle& wake, float zoom);
bool picture_jobs(PagePictures& pictures, const PageEditor* editor, PageArea visible, draw::LinearRgba background,
                  draw::LinearRgba text, const WakeHandle& wake, float zoom, const PicturePass& pass);

// Keeps one art entry rendered for the level of `zoom` and the theme of the two colours: true when its
// slot shows a render for them. An entry whose changed flag is set gets a render of at most a megapixel
// at once, on this thread.
bool refresh_template_art(TemplateArtEntry& entry, draw::LinearRgba background, draw::LinearRgba text,
                          const WakeHandle& wake, float zoom, const PicturePass& pass = {});

// Sends an art job and gives the cell it will fill.
ResultCellRef<draw::RgbaImage> submit_art_job(PictureTime start, const WakeHandle& wake, std::string_view art,
                                              std::uint32_t width, std::uint32_t height, const ArtVariant& variant,
                                              const PicturePass& pass = {});

}  // namespace canvas
