// The request pass and the picture thread, run with a fake clock (whose sleeps wait until the test moves
// it on) and a fake decoder (which records what it was asked and answers a one-pixel image), and once
// with the steady clock and the renderer's own decoder: the scale levels, requests in page order within
// the budget, the visible pictures shrunk together, decoding ahead only with what they leave, jobs
// delayed, cancelled and delivered through their cells and wake handles, eviction, and template art.
//
// Index: the fake clock, decoder and thread scene; levels and sizes; the budget; zooming and
// cancelling; failed pictures and eviction; the thread's loop over its channel; the process's own thread;
// template art.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/gpu/page/background/art_table.hpp"
#include "canvas/gpu/page/picture/picture_jobs.hpp"
#include "canvas/gpu/page/picture/picture_readiness.hpp"
#include "draw/picture/tests/encode.hpp"

namespace {
namespace picture_jobs_test {

using namespace canvas;
using namespace canvas::testing;
using std::chrono::milliseconds;

constexpr draw::LinearRgba kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1};
constexpr draw::LinearRgba kNight{0.01f, 0.01f, 0.02f, 1}, kGrey{0.8f, 0.8f, 0.8f, 1};

// Time moves only when the test says; a sleeping job waits for it.
class FakeClock {
 public:
  PictureTime now() const {
    const std::lock_guard lock(mutex_);
    return now_;
  }
  void advance(milliseconds by) {
    {
      const std::lock_guard lock(mutex_);
      now_ += by;
    }
    moved_.notify_all();
  }
  void sleep_until(PictureTime at) {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] { return now_ >= at; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable moved_;
  PictureTime now_ = std::chrono::steady_clock::now();
};

struct Call {
  Call(std::uint32_t w, std::uint32_t h, PictureTime t = {}, ArtVariant::Kind v = ArtVariant::Kind::None)
      : width(w), height(h), at(t), variant(v) {}
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PictureTime at;
  ArtVariant::Kind variant = ArtVariant::Kind::None;
  friend bool operator==(const Call& a, const Call& b) { return a.width == b.width && a.height == b.height; }
  friend void PrintTo(const Call& c, std::ostream* out) { *out << c.width << " x " << c.height; }
};

// Bytes starting with 'x' do not decode; every other picture decodes to one pixel (the result records
// the size asked for).
class FakeWork {
 public:
  PictureWork work() {
    return PictureWork{
        [this] { return clock.now(); },
        [this](PictureTime at) { clock.sleep_until(at); },
        [this](std::span<const std::uint8_t> bytes,
               draw::PictureSize size) -> std::expected<draw::RgbaImage, draw::RenderError> {
          record(decodes, {size.width, size.height, clock.now(), {}});
          if (!bytes.empty() && bytes[0] == 'x') return std::unexpected(draw::RenderError{});
          return pixel();
        },
        [this](std::string_view art, const ArtVariant& variant, std::uint32_t width, std::uint32_t height) {
          if (!art.empty()) record(renders, {width, height, clock.now(), variant.kind});
          return pixel();
        },
    };
  }
  std::vector<Call> decoded() {
    const std::lock_guard lock(mutex_);
    return decodes;
  }
  std::vector<Call> rendered() {
    const std::lock_guard lock(mutex_);
    return renders;
  }

  FakeClock clock;

 private:
  static draw::RgbaImage pixel() { return *draw::rgba_image_buffer(1, 1, std::vector<std::uint8_t>(4, 255)); }
  void record(std::vector<Call>& calls, Call call) {
    const std::lock_guard lock(mutex_);
    calls.push_back(call);
  }
  std::mutex mutex_;
  std::vector<Call> decodes;
  std::vector<Call> renders;
};

// Waits until every job sent before has run: jobs run in order, so a marker job's wake says so.
void settle(PictureThread& thread) {
  std::promise<void> done;
  auto cell = std::make_shared<ResultCell<draw::RgbaImage>>();
  thread.send(ArtJob{"", 1, 1, {}, PictureTime{}, cell, WakeHandle([&] { done.set_value(); })});
  done.get_future().wait();
}

// A page of free pictures in an own object list, the fake thread and a counting wake handle.
struct Scene {
  FakeWork fake;
  PictureThread thread{fake.work(), "test pictures"};
  PicturePass pass{[this] { return fake.clock.now(); }, &thread};
  std::atomic<int> wakes = 0;
  WakeHandle wake{[this] { ++wakes; }};
  Ids ids;
  PagePictures set;

  Scene() { set.objects.emplace(); }
  // Delayed jobs still waiting must start for the thread to finish.
  ~Scene() { fake.clock.advance(std::chrono::hours{24}); }

  // A picture of `w` × `h` points at (x, y) whose own size is `pw` × `ph` pixels.
  ExGuid add(float x, float y, float w, float h, std::uint32_t pw, std::uint32_t ph, bool decodes = true) {
    onestore::Image image = picture_object(ids, x, y, w, h);
    image.bytes = onestore::SharedBytes(std::vector<std::uint8_t>{std::uint8_t(decodes ? 'p' : 'x')});
    set.objects->push_back(canvas_object::Picture{image});
    set.pictures[image.id] = PagePicture{fake.clock.now(), *image.bytes, pw, ph, std::nullopt, std::nullopt, false};
    return image.id;
  }
  bool pass_over(PageArea visible, float zoom, draw::LinearRgba background = kWhite, draw::LinearRgba text = kBlack) {
    return picture_jobs(set, nullptr, visible, background, text, wake, zoom, pass);
  }
  // A picture of 100 points a side and 1,000 pixels, decoded and drained for level 1.
  ExGuid shown_at_level_one(PageArea view) {
    const ExGuid id = add(0, 0, 100, 100, 1000, 1000);
    EXPECT_FALSE(pass_over(view, 1));
    run_jobs();
    EXPECT_TRUE(pass_over(view, 1));
    return id;
  }
  // Lets delayed jobs start, then waits for the thread.
  void run_jobs(milliseconds after = milliseconds{0}) {
    fake.clock.advance(after);
    settle(thread);
  }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> decoded_size(const ExGuid& id) const {
    const auto& d = set.pictures.at(id).decoded;
    if (!d) return std::nullopt;
    return std::pair{d->width, d->height};
  }
};

TEST(PictureJobs, ScaleLevelsArePowersOfTheSquareRootOfTwo) {
  const struct {
    float zoom, level;
  } cases[] = {{1, 1}, {1.2f, 1.4142f}, {0.1f, 0.25f}, {0.25f, 0.25f}, {0.3f, 0.3536f}, {1.5f, 2}, {2, 2}, {3, 4}};
  for (const auto& c : cases) EXPECT_NEAR(scale_level(c.zoom), c.level, 1e-4) << c.zoom;
}

TEST(PictureJobs, WantedSizesNeverPassThePicturesOwn) {
  using Size = std::optional<draw::PictureSize>;
  const struct {
    float width, height, level;
    std::uint32_t own_width, own_height;
    Size wanted;
  } cases[] = {
      {400, 300, 2, 600, 450, draw::PictureSize{600, 450}},
      {400, 300, 1, 600, 450, draw::PictureSize{400, 300}},
      {100.2f, 0.1f, 1, 600, 450, draw::PictureSize{101, 1}},
      {-5, 1e30f, 1, 600, 450, draw::PictureSize{1, 450}},
      {400, 300, 1, 0, 450, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wanted_pixel_size(c.width, c.height, c.level, c.own_width, c.own_height), c.wanted) << c.width;
  }
  Scene scene;
  scene.add(0, 0, 400, 300, 600, 450);
  EXPECT_FALSE(scene.pass_over({0, 0, 1000, 1000}, 2));
  scene.run_jobs();
  EXPECT_EQ(scene.fake.decoded(), (std::vector<Call>{{600, 450}}));
  EXPECT_TRUE(scene.pass_over({0, 0, 1000, 1000}, 2));
}

TEST(Pictures, RequestsKeepWithinTheBatch) {
  struct Case {
    const char* name;
    std::vector<PictureRequest> requests;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
    std::uint64_t budget_left;
  };
  const ExGuid a{{}, 1}, b{{}, 2}, c{{}, 3}, d{{}, 4};
  // Sides a forged file can ask for: their bytes pass 64 bits and must count as more than any budget.
  constexpr std::uint32_t kWidest = 0xFFFF'FFFFu, k2p31 = 1u << 31, k2p30 = 1u << 30;
  const std::vector<Case> cases{
      {"two large visible ones shrink and the others go",
       {{4096, 4096, a, true}, {10, 10, b, false}, {2048, 2048, c, true}},
       {{2590, 2590}, {1295, 1295}},
       0},
      {"first come, first served outside the visible area",
       {{4000, 2000, a, false}, {1000, 1000, b, false}, {300, 300, c, false}},
       {{4000, 2000}, {300, 300}},
       1'194'432},
      {"a visible pixel stays a pixel", {{1, 1, a, true}, {8192, 8192, d, true}}, {{1, 1}, {2896, 2896}}, 0},
      // 4 × (2^32 - 1)^2 would wrap to 2^64 - 2^35 + 4, and 2^35 more to 4 bytes in all.
      {"the widest sides are over the budget, not a few bytes",
       {{kWidest, kWidest, a, true}, {65'536, 131'072, b, true}, {10, 10, c, false}},
       {{5792, 5792}, {1, 1}},
       0},
      {"two visible halves of 2^64 bytes shrink together",
       {{k2p31, k2p30, a, true}, {k2p31, k2p30, b, true}, {10, 10, c, false}},
       {{2896, 1448}, {2896, 1448}},
       0},
      {"a picture of 2^64 bytes near the view is refused, the next still fits",
       {{k2p31, k2p31, a, false}, {10, 10, b, false}},
       {{10, 10}},
       kPictureBatchBytes - 400},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<PictureRequest> requests = k.requests;
    PictureBudget budget = picture_budget(requests);
    fit_picture_requests(requests, budget.factor, budget.bytes);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
    for (const PictureRequest& r : requests) kept.emplace_back(r.width, r.height);
    EXPECT_EQ(kept, k.kept);
    EXPECT_EQ(budget.bytes, k.budget_left);
  }
}

// Pictures near the view share what the visible ones leave, first come first served in page order (not
// identity order); they never hold the pass back.
TEST(PictureJobs, RequestsFollowThePageWithinTheBudget) {
  Scene scene;
  const ExGuid visible = scene.add(0, 0, 2048, 2048, 2048, 2048);  // 16 MiB
  const ExGuid later = scene.ids.next();
  const ExGuid first = scene.add(4100, 0, 2000, 2000, 2000, 2000);  // 16,000,000 bytes each
  const ExGuid second = scene.add(4100, 2100, 2000, 2000, 2000, 2000);
  ASSERT_LT(later, first);
  // The page lists the second before the first, though its identity is the larger.
  std::swap((*scene.set.objects)[1], (*scene.set.objects)[2]);
  const PageArea view{0, 0, 4000, 4000};
  EXPECT_FALSE(scene.pass_over(view, 1));
  scene.run_jobs();
  EXPECT_EQ(scene.fake.decoded(), (std::vector<Call>{{2048, 2048}, {2000, 2000}}));
  EXPECT_TRUE(scene.pass_over(view, 1));
  EXPECT_TRUE(scene.decoded_size(visible));
  EXPECT_TRUE(scene.decoded_size(second));
  EXPECT_FALSE(scene.decoded_size(first));
  EXPECT_FALSE(scene.set.pictures.at(first).pending);
}

TEST(PictureJobs, PicturesNearTheViewDoNotHoldThePassBack) {
  Scene scene;
  const ExGuid visible = scene.add(0, 0, 100, 100, 100, 100);
  const ExGuid near = scene.add(120, 0, 50, 50, 50, 50);  // inside the request area only
  const ExGuid far = scene.add(400, 0, 50, 50, 50, 50);   // outside it
  const PageArea view{0, 0, 100, 100};
  EXPECT_FALSE(scene.pass_over(view, 1));
  // The visible picture's job is the first sent; once it is back the pass is ready, the near one or not.
  while (scene.wakes < 1) std::this_thread::yield();
  EXPECT_TRUE(scene.pass_over(view, 1));
  EXPECT_TRUE(scene.decoded_size(visible));
  scene.run_jobs();
  EXPECT_TRUE(scene.pass_over(view, 1));
  EXPECT_TRUE(scene.decoded_size(near));
  EXPECT_FALSE(scene.set.pictures.at(far).pending || scene.set.pictures.at(far).decoded);
  EXPECT_EQ(scene.fake.decoded().size(), 2u);
}

TEST(PictureJobs, VisiblePicturesPastTheBudgetShrinkTogether) {
  Scene scene;
  scene.add(0, 0, 4096, 4096, 4096, 4096);
  scene.add(4096, 0, 2048, 2048, 2048, 2048);
  scene.add(9000, 0, 10, 10, 10, 10);  // near, but nothing is left for it
  EXPECT_FALSE(scene.pass_over({0, 0, 8192, 8192}, 1));
  scene.run_jobs();
  EXPECT_EQ(scene.fake.decoded(), (std::vector<Call>{{2590, 2590}, {1295, 1295}}));
  EXPECT_TRUE(scene.pass_over({0, 0, 8192, 8192}, 1));
}

// A file may give pictures sides near 2^32 pixels: their bytes count as past the budget, not as the few
// bytes a wrapped sum would leave, so they shrink and leave nothing for the pictures near the view.
TEST(PictureJobs, ForgedSizesShrinkAndLeaveNothingForTheNearOnes) {
  Scene scene;
  constexpr float kSide = 2'147'483'648.0f;  // 2^31 points, 2^31 pixels at level 1
  scene.add(0, 0, kSide, kSide / 2, 1u << 31, 1u << 30);
  scene.add(0, 0, kSide, kSide / 2, 1u << 31, 1u << 30);
  scene.add(kSide * 1.2f, 0, 10, 10, 10, 10);  // near
  const PageArea view{0, 0, kSide, kSide};
  EXPECT_FALSE(scene.pass_over(view, 1));
  scene.run_jobs();
  EXPECT_EQ(scene.fake.decoded(), (std::vector<Call>{{2896, 1448}, {2896, 1448}}));
}

// A new level keeps the old image on show until the new one is drained; zooming back while that job
// waits is ready at once, and the job's image, once drained, makes the old size wanted again, later.
TEST(PictureJobs, ZoomingKeepsTheOldImageUntilTheNewOneIsIn) {
  Scene scene;
  const PageArea view{0, 0, 500, 500};
  const ExGuid id = scene.shown_at_level_one(view);
  EXPECT_EQ(scene.decoded_size(id), std::pair(100u, 100u));

  const PictureTime zoomed_at = scene.fake.clock.now();
  EXPECT_FALSE(scene.pass_over(view, 1.2f));
  EXPECT_EQ(scene.decoded_size(id), std::pair(100u, 100u));
  EXPECT_FALSE(scene.pass_over(view, 1.2f)) << "still waiting";
  EXPECT_TRUE(scene.pass_over(view, 1)) << "the old image fits again";
  ASSERT_TRUE(scene.set.pictures.at(id).pending) << "the job for the other size stays";

  scene.run_jobs(milliseconds{150});
  std::vector<Call> calls = scene.fake.decoded();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], (Call{142, 142}));
  EXPECT_EQ(calls[1].at, zoomed_at + kRedrawDelay) << "a picture already shown is redrawn later";

  const PictureTime back_at = scene.fake.clock.now();
  EXPECT_FALSE(scene.pass_over(view, 1));
  EXPECT_EQ(scene.decoded_size(id), std::pair(142u, 142u));
  scene.run_jobs(milliseconds{150});
  calls = scene.fake.decoded();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], (Call{100, 100}));
  EXPECT_EQ(calls[2].at, back_at + kRedrawDelay);
  EXPECT_TRUE(scene.pass_over(view, 1));
}

// A job whose cell its requester dropped starts, finds the cell gone and decodes nothing.
TEST(PictureJobs, JobsNoLongerWantedAreCancelled) {
  const struct {
    const char* name;
    std::function<void(Scene&)> give_up;
  } cases[] = {
      {"scrolled out of the request area", [](Scene& s) { EXPECT_TRUE(s.pass_over({5000, 5000, 5100, 5100}, 1.2f)); }},
      {"the page changed", [](Scene& s) { s.set = PagePictures{}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    const PageArea view{0, 0, 500, 500};
    const ExGuid id = scene.shown_at_level_one(view);
    const int wakes = scene.wakes;
    EXPECT_FALSE(scene.pass_over(view, 1.2f));  // a delayed job for the new level
    c.give_up(scene);
    scene.run_jobs(milliseconds{150});
    EXPECT_EQ(scene.fake.decoded().size(), 1u);
    EXPECT_EQ(scene.wakes, wakes) << "a cancelled job wakes nobody";
    if (scene.set.pictures.contains(id)) {
      EXPECT_FALSE(scene.set.pictures.at(id).pending);
      EXPECT_EQ(scene.decoded_size(id), std::pair(100u, 100u)) << "the image stays until evicted";
    }
  }
}

TEST(PictureJobs, APictureThatDoesNotDecodeIsNeverAskedForAgain) {
  Scene scene;
  const ExGuid id = scene.add(0, 0, 100, 100, 100, 100, false);
  EXPECT_FALSE(scene.pass_over({0, 0, 100, 100}, 1));
  scene.run_jobs();
  for (const float zoom : {1.0f, 2.0f, 1.0f}) {
    EXPECT_TRUE(scene.pass_over({0, 0, 100, 100}, zoom)) << zoom;
    scene.run_jobs(milliseconds{150});
  }
  EXPECT_TRUE(scene.set.pictures.at(id).failed);
  EXPECT_FALSE(scene.set.pictures.at(id).decoded);
  EXPECT_EQ(scene.fake.decoded().size(), 1u);
}

// Past the budget the pictures least recently wanted go first: the view moves over three pictures of
// 16 MiB each, and the first one left behind loses its image.
TEST(PictureJobs, EvictionDropsTheFarthestPicturesFirst) {
  Scene scene;
  std::vector<ExGuid> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(scene.add(0, 10000.0f * i, 2048, 2048, 2048, 2048));
  for (int i = 0; i < 3; ++i) {
    const PageArea view{0, 10000.0f * i, 2048, 10000.0f * i + 2048};
    EXPECT_FALSE(scene.pass_over(view, 1));
    scene.run_jobs();
    scene.fake.clock.advance(milliseconds{1000});
    EXPECT_TRUE(scene.pass_over(view, 1));
    EXPECT_LE(picture_set_bytes(scene.set), kPictureBatchBytes);
  }
  EXPECT_FALSE(scene.decoded_size(ids[0]));
  EXPECT_TRUE(scene.decoded_size(ids[1]));
  EXPECT_TRUE(scene.decoded_size(ids[2]));
}

// A picture no longer wanted at all goes before one that is wanted at another size, however recently
// it was used.
TEST(PictureJobs, EvictionDropsUnwantedPicturesBeforeResizedOnes) {
  Scene scene;
  const ExGuid shown = scene.add(0, 0, 2400, 2400, 2400, 2400);
  const ExGuid gone = scene.add(100000, 0, 2400, 2400, 2400, 2400);
  const draw::RgbaImage pixel = *draw::rgba_image_buffer(1, 1, std::vector<std::uint8_t>(4, 1));
  for (const ExGuid& id : {shown, gone}) scene.set.pictures.at(id).decoded = PagePicture::Decoded{pixel, 2400, 2400};
  scene.set.pictures.at(gone).loaded_at = scene.fake.clock.now() + std::chrono::hours{1};
  EXPECT_FALSE(scene.pass_over({0, 0, 2400, 2400}, 0.5f));
  EXPECT_EQ(scene.decoded_size(shown), std::pair(2400u, 2400u)) << "shown until its new size is in";
  EXPECT_FALSE(scene.decoded_size(gone));
}

// A decode job for `width` × `height` pixels of one decodable byte into `cell`, due at once.
DecodeJob decode_job(std::uint32_t width, std::uint32_t height,
                     const std::shared_ptr<ResultCell<DecodedPicture>>& cell) {
  return DecodeJob{WakeHandle{}, onestore::SharedBytes(std::vector<std::uint8_t>{'p'}), width, height, cell,
                   PictureTime{}};
}

TEST(PictureThreadLoop, JobsRunInTheOrderSentAndAJobNoLongerWantedDoesNoWork) {
  FakeWork fake;
  PictureChannel channel;
  std::vector<std::shared_ptr<ResultCell<DecodedPicture>>> cells;
  const struct {
    std::uint32_t side;
    bool wanted;
  } sent[] = {{1, true}, {2, true}, {3, false}, {4, true}};
  for (const auto& job : sent) {
    auto cell = std::make_shared<ResultCell<DecodedPicture>>();
    channel.send(decode_job(job.side, job.side, cell));
    if (job.wanted) cells.push_back(std::move(cell));  // the others' cells go now, before the loop runs
  }
  channel.send(ArtJob{"", 5, 5, {}, PictureTime{}, std::make_shared<ResultCell<draw::RgbaImage>>(), WakeHandle{}});
  channel.close();
  picture_thread_loop(channel, fake.work());  // returns: closed, and every job taken
  EXPECT_EQ(fake.decoded(), (std::vector<Call>{{1, 1}, {2, 2}, {4, 4}}));
  for (const auto& cell : cells) {
    const std::lock_guard lock(cell->mutex);
    EXPECT_TRUE(cell->value);
  }
}

TEST(PictureThreadLoop, ClosingEndsTheLoopOnlyAfterTheJobInHandAndThoseSentBefore) {
  // The first job's decoding holds until the test lets it go.
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<std::uint32_t> decoded;
  PictureWork work = steady_picture_work();
  work.decode = [&](std::span<const std::uint8_t>, draw::PictureSize size)
      -> std::expected<draw::RgbaImage, draw::RenderError> {
    if (size.width == 1) {
      started.set_value();
      released.wait();
    }
    const std::lock_guard lock(mutex);
    decoded.push_back(size.width);
    return *draw::rgba_image_buffer(1, 1, std::vector<std::uint8_t>(4, 255));
  };
  const struct {
    const char* name;
    bool busy;  // the loop is inside a job when the channel closes, with another one queued
    std::vector<std::uint32_t> decoded;
  } cases[] = {{"closed while waiting for a job", false, {}}, {"closed while running a job", true, {1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    started = {};
    release = {};
    released = release.get_future().share();
    decoded.clear();
    PictureChannel channel;
    const auto first = std::make_shared<ResultCell<DecodedPicture>>();
    const auto second = std::make_shared<ResultCell<DecodedPicture>>();
    std::atomic<bool> ended = false;
    std::thread loop([&] {
      picture_thread_loop(channel, work);
      ended = true;
    });
    if (c.busy) {
      channel.send(decode_job(1, 1, first));
      started.get_future().wait();
      channel.send(decode_job(2, 2, second));
    }
    channel.close();
    if (c.busy) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_FALSE(ended) << "the job in hand still runs";
      release.set_value();
    }
    loop.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(decoded, c.decoded);
  }
}

TEST(PictureSetBytes, FourBytesAPixelOfTheDecodedImages) {
  Scene scene;
  const draw::RgbaImage pixel = *draw::rgba_image_buffer(1, 1, std::vector<std::uint8_t>(4, 1));
  scene.set.pictures.at(scene.add(0, 0, 1, 1, 100, 50)).decoded = PagePicture::Decoded{pixel, 100, 50};
  scene.set.pictures.at(scene.add(0, 0, 1, 1, 20, 20)).decoded = PagePicture::Decoded{pixel, 20, 20};
  scene.add(0, 0, 1, 1, 500, 500);  // not decoded
  EXPECT_EQ(picture_set_bytes(scene.set), 21'600u);
}

// The real thread and decoder: the result comes back through its cell, the wake handle fires, and the
// thread carries its name.
TEST(PictureJobs, TheProcesssThreadDecodesThroughTheRenderersDecoder) {
  Ids ids;
  std::vector<std::uint8_t> rgba(4 * 4 * 4, 255);
  onestore::Image image = picture_object(ids, 10, 10, 80, 60);
  image.bytes = onestore::SharedBytes(draw::testing::encode_png_rgba(4, 4, rgba));
  auto opened = open_page_view(page_of({image}), editor_context());
  ASSERT_TRUE(opened);
  std::promise<void> woken;
  std::once_flag once;
  const WakeHandle wake([&] { std::call_once(once, [&] { woken.set_value(); }); });
  const PageArea view{0, 0, 600, 800};
  EXPECT_FALSE(picture_jobs(opened->pictures, &opened->editor, view, kWhite, kBlack, wake, 1));
  ASSERT_EQ(woken.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(picture_jobs(opened->pictures, &opened->editor, view, kWhite, kBlack, wake, 1));
  const auto& decoded = opened->pictures.pictures.at(image.id).decoded;
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::pair(decoded->image.width(), decoded->image.height()), std::pair(4u, 4u));
  bool named = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    named = named || name == "page pictures";
  }
  EXPECT_TRUE(named);

  // The waiter repeats the pass until everything is in; a page without pictures needs one pass.
  image.id = ids.next();
  auto second = open_page_view(page_of({image}), editor_context());
  ASSERT_TRUE(second);
  wait_for_pictures(second->pictures, &second->editor, 300.0f / 72.0f);
  EXPECT_TRUE(second->pictures.pictures.at(image.id).decoded);
  PagePictures empty;
  wait_for_pictures(empty, nullptr, 1);
}

// --- Template art ---

TemplateArtEntry art_entry(float width, float height) {
  TemplateArtEntry entry;
  entry.art = template_art_table().front().art;
  entry.width = width;
  entry.height = height;
  return entry;
}

TEST(TemplateArt, AChangedEntryShowsARenderInTheFirstPass) {
  Scene scene;
  scene.set.template_art[scene.ids.next()] = art_entry(459, 594);
  scene.set.template_art.begin()->second.changed = true;
  EXPECT_TRUE(scene.pass_over({0, 0, 600, 800}, 1)) << "a megapixel holds the whole page at level 1";
  EXPECT_TRUE(scene.fake.rendered().empty());

  TemplateArtEntry big = art_entry(459, 594);
  big.changed = true;
  EXPECT_FALSE(refresh_template_art(big, kWhite, kBlack, scene.wake, 4, scene.pass));
  ASSERT_TRUE(big.light.ready) << "shown at once, at a lower level";
  EXPECT_LT(big.light.ready->level, big.light.pending->level);
  EXPECT_EQ(std::pair(big.light.ready->image.width(), big.light.ready->image.height()), std::pair(900u, 1165u));
  scene.run_jobs(milliseconds{150});
  EXPECT_EQ(scene.fake.rendered(), (std::vector<Call>{{1800, 2330}}));
  EXPECT_TRUE(refresh_template_art(big, kWhite, kBlack, scene.wake, 4, scene.pass));
  EXPECT_FALSE(big.light.pending);
  EXPECT_NEAR(big.light.ready->level, 3.9222f, 1e-4) << "16 MiB, below the zoom's level 4";
}

TEST(TemplateArt, RendersStayWithinTheirLimits) {
  const struct {
    float width, height, zoom;
    std::uint32_t pixels_wide, pixels_high;
  } cases[] = {
      {10000, 10000, 4, 2048, 2048},  // 16 MiB
      {8000, 10, 4, 4096, 5},         // 4,096 a side
      {100, 50, 2, 200, 100},
  };
  for (const auto& c : cases) {
    Scene scene;
    TemplateArtEntry entry = art_entry(c.width, c.height);
    EXPECT_FALSE(refresh_template_art(entry, kWhite, kBlack, scene.wake, c.zoom, scene.pass));
    scene.run_jobs();
    const auto calls = scene.fake.rendered();
    ASSERT_EQ(calls.size(), 1u) << c.width;
    EXPECT_EQ(calls[0], (Call{c.pixels_wide, c.pixels_high})) << c.width;
    EXPECT_LE(std::uint64_t{calls[0].width} * calls[0].height * 4, 16'777'216u);
  }
}

TEST(TemplateArt, EachThemeKeepsItsSlot) {
  Scene scene;
  TemplateArtEntry entry = art_entry(200, 100);
  const auto refresh = [&](draw::LinearRgba background, draw::LinearRgba text) {
    return refresh_template_art(entry, background, text, scene.wake, 1, scene.pass);
  };
  EXPECT_FALSE(refresh(kWhite, kBlack));
  scene.run_jobs();
  EXPECT_TRUE(refresh(kWhite, kBlack));

  const PictureTime dark_at = scene.fake.clock.now();
  EXPECT_FALSE(refresh(kNight, kGrey)) << "the first dark theme renders its own slot";
  scene.run_jobs();
  auto calls = scene.fake.rendered();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].variant, ArtVariant::Kind::Dark);
  EXPECT_EQ(calls[1].at, dark_at) << "at once: nothing is shown in that slot yet";
  EXPECT_TRUE(refresh(kNight, kGrey));

  EXPECT_TRUE(refresh(kWhite, kBlack)) << "back to light: the light render is still there";
  EXPECT_TRUE(refresh(kNight, kWhite)) << "another text colour: the dark render still fits";
  EXPECT_FALSE(refresh({0.02f, 0.01f, 0.01f, 1}, kGrey)) << "another dark background renders again";
  scene.run_jobs(milliseconds{150});
  EXPECT_EQ(scene.fake.rendered().size(), 3u);
}

}  // namespace picture_jobs_test
}  // namespace
