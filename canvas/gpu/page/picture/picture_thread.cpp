// The picture thread: one unbounded channel of boxed jobs and the thread that runs them in order. A job
// learns that its requester gave up only through its weak cell reference; it touches no picture set.
#include <pthread.h>

#include <system_error>

#include "canvas/gpu/page/picture/picture_jobs.hpp"

namespace canvas {
namespace picture_thread_detail {

template <typename T>
void finish(std::weak_ptr<ResultCell<T>>& weak, T value, WakeHandle wake) {
  const ResultCellRef<T> cell = weak.lock();
  if (!cell) return;  // cancelled while the work ran
  {
    const std::lock_guard lock(cell->mutex);
    cell->value = std::move(value);
  }
  std::move(wake).wake();
}

}  // namespace picture_thread_detail

PictureWork steady_picture_work() {
  return PictureWork{
      [] { return std::chrono::steady_clock::now(); },
      [](PictureTime at) { std::this_thread::sleep_until(at); },
      [](std::span<const std::uint8_t> bytes, draw::PictureSize size) { return draw::decode_scaled_image(bytes, size); },
      [](std::string_view art, const ArtVariant& variant, std::uint32_t width, std::uint32_t height) {
        return render_template_art(art, variant, width, height);
      },
  };
}

void run_decode_job(DecodeJob job, const PictureWork& work) {
  if (job.start > work.now()) work.sleep_until(job.start);
  // A requester that let go of the cell gets no work done; the wake handle goes without waking.
  if (job.cell.expired()) return;
  auto image = work.decode(job.bytes.view(), {job.width, job.height});
  DecodedPicture value{image ? std::optional(std::move(*image)) : std::nullopt, job.width, job.height};
  picture_thread_detail::finish(job.cell, std::move(value), std::move(job.wake));
}

void run_art_job(ArtJob job, const PictureWork& work) {
  if (job.start > work.now()) work.sleep_until(job.start);
  if (job.cell.expired()) return;
  draw::RgbaImage image = work.render(job.art, job.variant, job.width, job.height);
  picture_thread_detail::finish(job.cell, std::move(image), std::move(job.wake));
}

void PictureChannel::send(PictureJob job) {
  {
    const std::lock_guard lock(mutex_);
    if (!receiving_) onestore::end_on_broken("picture thread", "The picture thread outlives its jobs");
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

std::optional<PictureJob> PictureChannel::receive() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
  if (jobs_.empty()) {
    receiving_ = false;
    return std::nullopt;
  }
  PictureJob job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void PictureChannel::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

void picture_thread_loop(PictureChannel& jobs, const PictureWork& work) {
  while (std::optional<PictureJob> job = jobs.receive()) {
    std::visit(onestore::overloaded{
                   [&](DecodeJob& decode) { run_decode_job(std::move(decode), work); },
                   [&](ArtJob& art) { run_art_job(std::move(art), work); },
               },
               *job);
  }
}

PictureThread::PictureThread(PictureWork work, const char* name) : work_(std::move(work)) {
  try {
    thread_ = std::thread([this, name] {
      pthread_setname_np(pthread_self(), name);
      picture_thread_loop(jobs_, work_);
    });
  } catch (const std::system_error&) {
    onestore::end_on_broken("picture thread", "The picture thread starts");
  }
}

PictureThread::~PictureThread() {
  jobs_.close();
  thread_.join();
}

void PictureThread::send(PictureJob job) { jobs_.send(std::move(job)); }

PictureThread& page_pictures_thread() {
  // Never destroyed: the sender lives as long as the process, and the thread with it.
  static PictureThread* const thread = new PictureThread(steady_picture_work(), "page pictures");
  return *thread;
}

}  // namespace canvas
