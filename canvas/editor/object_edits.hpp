// The page's free objects as edits: pictures, files and drawings put into the object list and taken out
// with their page operations, note tags swapped on pictures and files, ink strokes replaced, the page
// background (colour, rule lines and background pictures) set as one undo step, and an object inside an
// outline replaced as one of its elements.
//
// The insert, remove and replace operations record their page operations but journal nothing: their
// callers push the inverse (or, inside a replay, return it). Index and kind conditions are the callers'
// duty; a broken one ends the program. Recording never fails them: a failed pending change stays failed.
//
// The journal's replay of the object kinds is here too, as a check that changes nothing and a replay that
// runs only after the check passed, so that a group can check every member before it replays any.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// --- Free objects ---

// Puts a picture object at `index` (at most the list's length) and records its PageOp::Add.
void insert_picture_object(PageEditor& editor, std::uint64_t index, onestore::Image picture);
// Takes out the picture, or the placeholder holding one, at `index` and records its PageOp::Delete;
// returns the picture.
onestore::Image remove_picture_object(PageEditor& editor, std::uint64_t index);
// `attachment` must be a file object.
void insert_attachment_object(PageEditor& editor, std::uint64_t index, CanvasObject attachment);
CanvasObject remove_attachment_object(PageEditor& editor, std::uint64_t index);
void insert_ink_object(PageEditor& editor, std::uint64_t index, onestore::Ink ink);
onestore::Ink remove_ink_object(PageEditor& editor, std::uint64_t index);

// The strokes of the drawing with that identity replaced, the removed and added strokes recorded; the
// result restores the previous strokes.
journal::InkStrokes replace_ink_strokes(PageEditor& editor, const ExGuid& ink,
                                        std::vector<onestore::InkStroke> strokes);

// Swaps the tags of the first picture or file with that identity (one must exist) and records its
// PageOp::Tags; returns the previous tags.
std::vector<onestore::Tag> replace_object_tags(PageEditor& editor, const ExGuid& object,
                                               std::vector<onestore::Tag> tags);
// replace_object_tags as one journaled edit.
void set_object_tags(PageEditor& editor, const ExGuid& object, std::vector<onestore::Tag> tags);

// --- The page background ---

// The image of a picture object or of a placeholder holding one.
const onestore::Image* object_picture(const CanvasObject& object);
bool is_background_picture(const CanvasObject& object);
// The indices in [from, to) of the background pictures, ascending.
std::vector<std::uint64_t> background_picture_indices(std::span<const CanvasObject> objects, std::uint64_t from,
                                                      std::uint64_t to);

// Sets the page colour and rule lines and, when `pictures` is given and differs from the background
// pictures, replaces those with it (the new ones first in the object list, in order); one undo step.
// False when nothing changes: nothing is recorded or journaled then.
bool set_page_background(PageEditor& editor, std::optional<std::uint32_t> color,
                         std::optional<onestore::RuleLines> rule_lines,
                         std::optional<std::vector<onestore::Image>> pictures);

// --- Objects inside outlines ---

// Replaces the paragraph that holds the object with `replacement`, or removes it when there is none, as
// one journaled edit of its outline. False when no outline holds the object or it cannot be focused:
// nothing is done then and the replacement is dropped.
[[nodiscard]] std::expected<bool, EditorError> replace_object_element(PageEditor& editor,
                                                                      const LayoutContext& context,
                                                                      const ExGuid& object,
                                                                      std::optional<PageParagraph> replacement);

// --- Journal replay of the object kinds ---
// `*_entry_applies` changes nothing; `replay_*_entry` expects it passed, records the page operations and
// returns the inverse entry. None of these replays fails once the check passed.

bool picture_entry_applies(const PageEditor& editor, const journal::Picture& entry);
journal::Picture replay_picture_entry(PageEditor& editor, journal::Picture entry);

bool attachment_entry_applies(const PageEditor& editor, const journal::Attachment& entry);
journal::Attachment replay_attachment_entry(PageEditor& editor, journal::Attachment entry);

bool ink_object_entry_applies(const PageEditor& editor, const journal::InkObject& entry);
journal::InkObject replay_ink_object_entry(PageEditor& editor, journal::InkObject entry);

bool object_tags_entry_applies(const PageEditor& editor, const journal::ObjectTags& entry);
journal::ObjectTags replay_object_tags_entry(PageEditor& editor, journal::ObjectTags entry);

bool ink_strokes_entry_applies(const PageEditor& editor, const journal::InkStrokes& entry);
journal::InkStrokes replay_ink_strokes_entry(PageEditor& editor, journal::InkStrokes entry);

// Only a picture object (not a placeholder) that is not a background picture.
bool picture_placement_entry_applies(const PageEditor& editor, const journal::PicturePlacement& entry);
journal::PicturePlacement replay_picture_placement_entry(PageEditor& editor, journal::PicturePlacement entry);

// Always applies.
journal::PageBackground replay_page_background_entry(PageEditor& editor, journal::PageBackground entry);

}  // namespace canvas
