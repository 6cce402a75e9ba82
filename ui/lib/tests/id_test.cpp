#include "ui/lib/id.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ui/lib/lib.hpp"

namespace ui {
namespace {
namespace id_test {

// Expected values from an independent SipHash-1-3 over the bytes each row names.
TEST(Identity, DerivationsHashParentAndKeyBytes) {
  const Id a = 0xf07c283e624f8792ull;
  struct Case {
    const char* name;
    Id got;
    Id want;
  };
  const Case cases[] = {
      {"text: 00x8 61 FF", ui_id_with(0, "a"), a},
      {"pair: 00x8 61 FF 62 FF", ui_id_pair_with(0, "a", "b"), 0x6c951010f6126c52ull},
      {"indexed: parent, 'tab' FF, 2 as 8 bytes", ui_id_indexed(a, "tab", 2), 0x59f0388d72402c9eull},
      {"text under the same parent", ui_id_with(a, "tab"), 0x8bfc0fa179c815feull},
      {"number: 00x8 then 7 as 8 bytes", ui_id_number(0, 7), 0x9e3fa6b58a5042f8ull},
      {"empty text still hashes its FF", ui_id_with(0, ""), 0x8316b05a82fd61e3ull},
      {"UTF-8 text and a wide index", ui_id_indexed(0x0123456789abcdefull, "\xc3\xbcn\xc3\xaf", 1ull << 40),
       0xea34ec39b63e3b2bull},
      {"text past one 8-byte block", ui_id_with(0, "a long label past a block"), 0xe42a587af86434beull},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(Identity, KeyFormsAreDistinct) {
  const Id parent = ui_id_with(0, "tabs");
  EXPECT_NE(ui_id_indexed(parent, "tab", 2), ui_id_with(parent, "tab"));
  EXPECT_NE(ui_id_indexed(parent, "tab", 2), ui_id_indexed(parent, "tab", 3));
  // The end byte keeps "ab" + "c" apart from "a" + "bc".
  EXPECT_NE(ui_id_pair_with(parent, "ab", "c"), ui_id_pair_with(parent, "a", "bc"));
  EXPECT_EQ(ui_id_of(parent, IdKey::pair("a", "b")), ui_id_pair_with(parent, "a", "b"));
  EXPECT_EQ(ui_id_of(parent, IdKey::indexed("row", 4)), ui_id_indexed(parent, "row", 4));
  EXPECT_EQ(ui_id_of(parent, IdKey::of("row")), ui_id_with(parent, "row"));
}

TEST(Identity, ChildrenDeriveFromTheCurrentParent) {
  UiContext ctx = ui_new(theme_dark(), std::chrono::milliseconds(400));
  ui_begin_frame(ctx, {200, 100}, ctx.now, 1);
  EXPECT_EQ(ui_current_parent(ctx), kRootId);
  EXPECT_EQ(ui_id(ctx, "a"), ui_id_with(0, "a"));
  const Id panel = ui_add_node(ctx, ui_id(ctx, "panel"), NodeStyle{});
  EXPECT_EQ(ui_current_parent(ctx), panel);
  EXPECT_EQ(ui_id(ctx, "a"), ui_id_with(panel, "a"));
  EXPECT_EQ(ui_id_pair(ctx, "a", "b"), ui_id_pair_with(panel, "a", "b"));
  ui_pop(ctx);
  EXPECT_EQ(ui_current_parent(ctx), kRootId);
}

}  // namespace id_test
}  // namespace
}  // namespace ui
