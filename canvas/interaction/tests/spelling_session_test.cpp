// A page canvas with the spelling service's handle, drawn frame after frame as the application draws it:
// the first frame asks for every shown paragraph and has no squiggles, the "spelling" thread's batch
// comes in, and the next frames draw the findings from the cache without a paragraph checked again; an
// ignored word loses its squiggle at once. Compared with testdata/canvas/:
//   spelling_session_checked_light / _dark: squiggles under two misspellings, a repeated word and a
//     misspelling on a wrapped line; capitals and an address are left alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "canvas/interaction/tests/canvas_fixture.hpp"
#include "canvas/interaction/tests/canvas_snapshot.hpp"

namespace {
namespace spelling_session_test {

using namespace canvas;
using namespace canvas::testing;

constexpr PageRect kWindow{20, 70, 300, 145};

onestore::Page misspelt_page(Ids& ids) {
  return page_of({title_object(ids, "Spelling"),
                  text_outline(ids,
                               {"Teh quick brwn fox jumps over the the lazy dog.",
                                "NASA and www.exmaple.org are left alone",
                                "A wrod that wraps onto a second line of this narrow outline, then agian"},
                               36, 86.4f, 260)});
}

// The primitives of one frame, which asks the spelling service as it draws.
std::size_t squiggle_count(PageCanvas& canvas) {
  auto primitives = page_primitives(canvas, kSnapshotLight);
  EXPECT_TRUE(primitives);
  if (!primitives) return 0;
  std::size_t red = 0;
  for (const draw::RenderPrimitive& p : *primitives) {
    if (const auto* rect = std::get_if<draw::primitive::Rect>(&p); rect && rect->colour == draw::srgb8_to_linear(255, 0, 0)) {
      ++red;
    }
  }
  return red;
}

TEST(SpellingSession, FindingsArriveAndAreDrawnFromTheCache) {
  Ids ids;
  auto canvas = canvas_of(misspelt_page(ids), {1000, 700});
  ASSERT_TRUE(canvas);
  (void)set_zoom(*canvas, 2);  // squiggles a reader can see
  // The view starts at the window, so that what the frame draws for its visible band is the window.
  (void)scroll_to(*canvas, 0, kWindow.x0 * canvas->zoom);
  (void)scroll_to(*canvas, 1, kWindow.y0 * canvas->zoom);
  auto calls = std::make_shared<SpellingCalls>();
  SpellingChannel channel = spelling_channel(english_checker({"Teh", "brwn", "wrod", "agian", "exmaple"}, calls));
  canvas->spelling = channel.handle;

  EXPECT_EQ(squiggle_count(*canvas), 0u) << "nothing known before the thread answers";
  EXPECT_EQ(squiggle_count(*canvas), 0u);
  int wakes = 0;
  ASSERT_TRUE(answer_spelling_batch(channel.receiver, *channel.handle.state, [&wakes] { ++wakes; }));
  EXPECT_EQ(wakes, 1) << "one batch for the page's four paragraphs";
  EXPECT_FALSE(channel.receiver.try_receive()) << "each paragraph was sent once";
  const std::size_t checked = calls->checked.size();
  // Capitals and the address were never sent.
  EXPECT_EQ(std::count(calls->checked.begin(), calls->checked.end(), "NASA"), 0);
  EXPECT_EQ(std::count(calls->checked.begin(), calls->checked.end(), "exmaple"), 0);
  for (const auto& [theme, colors] : {std::pair{"light", &kSnapshotLight}, std::pair{"dark", &kSnapshotDark}}) {
    EXPECT_TRUE(matches_canvas_snapshot(*canvas, std::string("spelling_session_checked_") + theme, kWindow, *colors));
  }
  const std::size_t squiggles = squiggle_count(*canvas);
  EXPECT_GT(squiggles, 0u);
  EXPECT_EQ(calls->checked.size(), checked) << "frames drawn from the cache";
  EXPECT_FALSE(channel.receiver.try_receive());

  ignore_word(channel.handle, "brwn");
  const std::size_t without = squiggle_count(*canvas);
  EXPECT_LT(without, squiggles);
  EXPECT_GT(without, 0u);
  EXPECT_EQ(calls->checked.size(), checked);
}

}  // namespace spelling_session_test
}  // namespace
