// The pictures of a notebook's custom tags, ready for the canvas: the notebook's tag mapping read, each
// mapped picture read through the notebook and made into an icon layer, and kept in a process-wide cache
// by its file name (a picture's name is its content's digest, so a cached picture never goes stale).
//
// Every picture becomes a PNG thumbnail inside a 16 × 16 icon layer, SVG pictures too: the icon
// rasterizer takes only its own small vocabulary, so a user's SVG never reaches it as it is.
//
// A notebook that receives a note with a custom tag receives the tag's picture too: the library's list
// takes it at once, so the page draws it in this frame, and the notebook's tag data on a thread of its
// own, since storing waits on the notebook's storage (a share's connection, perhaps).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.hpp"
#include "notebook/notebook.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

// The icon layers of picture bytes; none when they are neither a usable PNG/raster nor SVG picture.
[[nodiscard]] std::optional<std::vector<std::string>> tag_picture_layers(std::span<const std::uint8_t> bytes);
// The picture `path` of the notebook's tag art, from the process-wide cache or read and decoded; none when
// it cannot be read or decoded (and then it is tried again next time).
[[nodiscard]] std::optional<std::vector<std::string>> tag_art_picture(std::string_view path,
                                                                      notebook::Notebook& notebook);
// The notebook's tag pictures in mapping order, one per tag name and number (the later mapping wins);
// pictures that cannot be had are left out. A mapping that cannot be read is reported on standard
// error and gives none.
[[nodiscard]] TagArtList load_tag_art(notebook::Notebook& notebook);
// The same for a library's notebook, under its storage lock; none for other libraries.
[[nodiscard]] TagArtList load_library_tag_art(const Library& library);
// The library's current list, cloned out of its mutex (a poisoned one is used as it is).
[[nodiscard]] std::shared_ptr<const TagArtList> library_tag_art(const Library& library);
// The list as the canvas takes it: both pictures of a tag are the one picture.
[[nodiscard]] std::vector<canvas::CustomTagArt> custom_tag_art(const TagArtList& list);

// The picture in the list: in place of what the same tag (name and number) had, at the end.
void add_tag_picture(TagArtList& list, TagPicture picture);

// The type of a picture by its name: what follows the last ".", the whole name when there is none.
[[nodiscard]] std::string_view tag_picture_type(std::string_view name);

// Keeps `tag`'s picture (`tag.art`, of these bytes) in the library's notebook: nothing for a library
// that is not a notebook, a tag without a picture, bytes that cannot be drawn, or a tag the list gives
// that picture already. Otherwise the library's list is replaced by one with the picture and
// `keep_tag_art` is started; true then.
bool start_keep_tag_art(std::shared_ptr<const Library> library, const canvas::NoteTag& tag,
                        std::vector<std::uint8_t> bytes);

// Stores the picture in the notebook's tag data (which names it by its content), the notebook read
// afresh; a failure is one line on standard error (`keep_tag_art_failure`).
void keep_tag_art(const Library& library, std::string_view tag, std::uint16_t shape,
                  std::span<const std::uint8_t> bytes, std::string_view type);
// "<library>: keeping the art of tag \"<tag>\" failed: <error>", the tag's quotes, backslashes and
// control characters escaped.
[[nodiscard]] std::string keep_tag_art_failure(std::string_view library, std::string_view tag,
                                               std::string_view error);

}  // namespace quillmere
