// Building the page model of one stored page from the decoded revision of its object space.
//
// The page object's element children, then its structure children, are walked in stored order, a title's
// children right after the title; outlines and table cells are walked depth first for their paragraphs.
// Every page object, outline element, paragraph content, table row and cell identity may occur once on
// the page. Both walks keep an explicit stack, so deep outline nesting does not deepen the call stack; only
// tables recurse, at most 64 deep. The first fault ends the build with a store error at byte 0.
//
// Stored properties the builder reads by their whole word (a Boolean carries its value in bit 31):
//   metadata (role-2 root)  0x1C001C30 page identity (16 bytes), 0x18001C65 creation FILETIME (8 bytes)
//   page                    0x14001D2A colour; rule lines 0x14001CD3 present, 0x14001CD4 spacing (f32),
//                           0x14001CD5 colour, 0x14001CD6 = 1 a vertical grid, 0x14001CD7 grid spacing,
//                           0x14001CD8 vertical colour (colours stored 0xBBGGRR)
//   outline                 0x14001CEC minimum width (f32, × 36), 0x88001CB4 title text (also on its
//                           element children), 0x88001CB5 the title outline holding the date
//   rich text               0x88001CB5 the page date, 0x88001C87 the page time
//   picture                 0x200034C8 display data, 0x14001DF9 printout page, 0x1C001C22 recognized
//                           text (UTF-16LE) kept with 0x1C001D61 and 0x10001CFE; 0x1C001DD7, 0x1C001DFB,
//                           0x1C001DFC, 0x14003480, 0x14003481, 0x1C001D84 kept with a printout
// Optional properties read with a meaning of their own when absent: a holder's child level (0x0C001C03)
// is 1, and a page-level outline or picture without a position stands at the page's margin origin.
// The typed document keeps the properties its readers did not take; what they took (a picture's file
// name) is rebuilt from the decoded fields. Its rich-text reader folds the date and time flags into
// `boilerplate`, so their roles are read from the stored objects when the caller gives them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "onestore/document/decode.hpp"
#include "onestore/page/page.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

using StoredObjects = std::map<ExGuid, StoredObject>;

// The page model of the page object `page`; `stored`, the objects the revision was decoded from, gives the
// roles of the title's date and time texts (without it no text carries a date field).
Result<Page> page_model(const DecodedRevision& revision, const ExGuid& page, const StoredObjects* stored = nullptr);
// The one active page of the object space; `revisions`, when given, supplies the stored objects.
Result<Page> page_model_of_space(const Document& document, const ExGuid& space, const Revisions* revisions = nullptr);
// The one active page whose title equals `title` byte for byte.
Result<Page> page_model_by_title(const Document& document, std::string_view title,
                                 const Revisions* revisions = nullptr);

std::optional<Guid> page_identity(const DecodedRevision& revision);
// `object` must be an Image (build_image) or an Attachment (build_attachment).
Result<Image> build_image(const DecodedRevision& revision, const ExGuid& id, const DocumentObject& object);
Result<Attachment> build_attachment(const DecodedRevision& revision, const ExGuid& id, const DocumentObject& object);
// (date text, time text) of the title's date outline.
std::optional<std::pair<std::string, std::string>> page_date_texts(const Page& page);

}  // namespace onestore
