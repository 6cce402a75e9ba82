// Pictures: added with their payloads and display rasters, in a paragraph or directly on the page, and
// their layout and alternative text changed.
//
// A new picture is three or four objects of the page space:
//   picture node     the Image's id, JCID 0x00060011, its properties in this order (lengths in half
//                    inches, points / 36 as f32; texts UTF-16LE without terminator):
//                      0x14001D7A edit time; 0x140034CD, 0x140034CE the intrinsic size (with `size`);
//                      the layout (picture_layout_properties against an empty layout); 0x1C001E58 alt;
//                      0x1C001E20 link; 0x1C001C22 recognized text, then its kept properties as given
//                      (0x1C001D61, 0x10001CFE only); 0x88001D13 background (when set); 0x14001C3B 1033;
//                      0x08001D85 printout (its value bit); 0x14001DF9 the printout page, then its kept
//                      properties as given (0x1C001DD7, 0x1C001DFB, 0x1C001DFC, 0x14003480, 0x14003481,
//                      0x1C001D84 only); 0x20001C3F -> the payload container; 0x200034C8 -> the display
//                      container (with `display`). Its table: its own GUID, then each container's.
//   payload container  a file-data object (payload.hpp), JCID 0x00080039, the extension of the format
//                    its leading bytes show (PNG, JPEG, BMP, GIF, TIFF); an XPS package is accepted only
//                    as a printout with a display raster, as JCID 0x0008003A, ".xps".
//   display container  JCID 0x00080039, ".png": a PNG shown in the payload's place.
// The node is linked into its parent (attach_new_object) and the payloads go with the objects in one
// batch, so a refused picture leaves the page as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

// Adds `image` as the only content of `container` (a new paragraph), or at the end of the page's objects.
// Refusals: "A new picture needs its payload", "Set a picture's tags with their own op". Store failures
// at 0: "Choose a PNG, JPEG, GIF, BMP or TIFF picture", "A picture's shown raster is a PNG stored beside
// it", "Picture size must be positive", "A picture's text stores only its known properties", "A
// printout page stores only its known properties", those of picture_layout_properties and
// attach_new_object, and those of random_guid, working_revision, edit_time_now, the property encoding
// and apply_object_changes.
OpResult add_picture(const PageOpContext& context, const Image& image, const std::optional<ExGuid>& container);

// PageOp::Picture: the stored picture's layout and alternative text (refused with "Select a picture" on
// anything else), written by apply_picture_op.
OpResult apply_picture(const PageOpContext& context, const page_op::Picture& op);

// Writes what changes of a stored picture's layout and alternative text, with the edit time, into the
// picture alone (its ancestors keep their times). The failures of picture_layout_properties, of the
// edit time and of the property editing, as store failures.
OpResult apply_picture_op(const PageOpContext& context, const ExGuid& picture, const Layout& layout,
                          const Layout& current_layout, const std::optional<std::string>& alt,
                          const std::optional<std::string>& current_alt);

// The properties a change of a picture's (or attached file's) layout from `old` to `now` sets, in order,
// and those it removes.
struct LayoutProperties {
  std::vector<PropertyUpdate> set;
  std::vector<std::uint32_t> remove;
};

// Position: nothing when both coordinates stay; else both must be present ("A picture position needs
// both coordinates") and finite ("A picture position must be finite"), set as 0x14001C14, 0x14001C15.
// Size (maximum width, height and the user-set flag): nothing when all three stay; both dimensions
// present, finite and positive ("Picture size must be positive") set 0x14001C1B, 0x14001C1C and
// 0x08001CBD (an absent flag as false); both absent remove the three; one alone fails with "A picture
// size needs both dimensions". A reserved width must stay as it is: "A picture has no reserved width".
// Every failure at 0. A new object passes an empty layout as `old`.
Result<LayoutProperties> picture_layout_properties(const Layout& old, const Layout& now);

// A lowered picture change keeps the stored picture's identity, payload, intrinsic size, background
// state, link and recognized text: "A stored picture keeps its payload, intrinsic size, background state,
// link and text" at 0 otherwise.
Result<void> check_stored_picture_unchanged(const Image& before, const Image& after);

}  // namespace onestore
