// Page titles and the checks the editing commands share: whether an object lies on an active, editable
// page; the visible and one-line forms of a stored text; which object holds a page's title text; and the
// title a page gets after an edit (its written title text, or the first line of text on the page when
// that is empty).
//
// In stored text a hyperlink is written as U+FDDF, `HYPERLINK "`, the target and a closing double quote;
// the text a reader sees follows the closing quote.
//
// Page content order: objects by their vertical offset from the parent, then by their horizontal offset
// (descending on a right-to-left page); a missing offset counts as 0, offsets compare in the total order of
// single floats (-0.0 before +0.0), and objects with equal keys keep their stored order.
//
// Everything here only reads; nothing is kept between calls.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// The decoded objects of a page space, the objects referencing each reached object, and the roots.
struct TitleView {
  const DecodedRevision& decoded;
  const std::map<ExGuid, std::vector<ExGuid>>& referrers;
  std::span<const ExGuid> roots;
};

// Succeeds when `target` is reached (a key of `referrers`, or one of `roots`) and neither it nor anything
// above it carries the read-only flag. "Select content on an active editable page",
// "This page or its content is read-only", "Page content is unavailable" (a referrer `decoded` lacks),
// all at 0.
Result<void> editable_page_of(const DecodedRevision& decoded, const std::map<ExGuid, std::vector<ExGuid>>& referrers,
                              std::span<const ExGuid> roots, const ExGuid& target);
// A fresh referrer map over `roots`, checked with editable_page_of; the failures of both.
Result<std::map<ExGuid, std::vector<ExGuid>>> editable_referrers(const DecodedRevision& decoded,
                                                                std::span<const ExGuid> roots, const ExGuid& target);

// The text as a reader sees it, the form of every page title: each complete hyperlink instruction
// (U+FDDF, "HYPERLINK", a space and the quoted target) dropped with its target, and every other U+FDDF
// dropped alone.
std::string visible_text(std::string_view text);
// The text without the white space it starts with (the characters of the Unicode White_Space property).
std::string_view without_leading_white_space(std::string_view text);
// The one-line form of a title: leading white space dropped, the part before the first carriage return,
// visible_text, trimmed, then cut after 255 UTF-16 units (a last character that starts at unit 254 is kept
// whole) with the white space the cut leaves at its end dropped.
std::string title_text(std::string_view text);

// Whether `a` comes before `b` in page content order on a page of direction `rtl`.
bool page_content_before(const DocumentObject& a, const DocumentObject& b, bool rtl);

struct TitleCandidate {
  ExGuid object;
  std::string text;
};

// The object and its text when it is reached, decoded (looked up in `new_objects` first), carries the
// title-text flag, is rich text and is not a title's date or time.
std::optional<TitleCandidate> title_text_candidate(const TitleView& view,
                                                   const DocumentObjects& new_objects,
                                                   const ExGuid& object);

struct TitleChange {
  ExGuid page;
  bool from_content = false;  // the title is the first line of text on the page
  std::string title;
  friend bool operator==(const TitleChange&, const TitleChange&) = default;
};

// The page's title after an edit of `target` (its new text when it has one); the objects the edit creates
// or rewrites take precedence over the view's. Nothing when the title does not change. Failures at 0:
// "Title editing requires a single title text object", "Title editing requires a single active page".
// `titles` are the objects known to carry the title-text flag, in ascending order.
Result<std::optional<TitleChange>> page_title_change(const TitleView& view, const std::set<ExGuid>& titles,
                                                     const DocumentObjects& new_objects,
                                                     const ExGuid& target, const std::optional<std::string>& new_text);

// The title editor over a working revision's active view: its parents, title texts and roots.
Result<std::optional<TitleChange>> edit_title_in_view(const WorkingRevision& working,
                                                      const DocumentObjects& new_objects,
                                                      const ExGuid& target, const std::optional<std::string>& new_text);

}  // namespace onestore
