// Applying a queued edit to an open section: the edit's operations in list order under the edit's author
// and time, page operations on one page's working revision each, section operations on the section's
// pages, then every touched page finished (its recording list brought in step, its table cells checked).
// Nothing here writes a file; the changes wait in the section's working revisions for its next commit.
//
// All or nothing. An edit is applied under the section's rollback snapshot (section/edits.hpp) unless it
// is a single page operation that hands at most one batch of changes to the working revision and cannot
// empty a table cell; such an operation changes nothing when it fails, except when the batch itself
// stops half-way, which leaves the section's failed-edit flag set. Every other edit (several operations,
// every section operation, and the page operations that apply several batches: a date with its fields,
// styles, links, insertions, moves, deletions, joins, additions, levels, table rows and columns) is put
// back whole when any part of it fails, so a failure never leaves half an edit for a commit to publish.
//
// Failure kinds. The appliers report either a failure whose kind is decided (PageEditError) or a bare
// store failure; apply_ops turns a bare one into a refusal with its message, except after an untracked
// batch stopped half-way (failed-edit flag set), which is reported as a store failure at its offset: the
// section must then be opened again.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/error.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// What every page operation is applied with: the section (held exclusively for the call), the edit's
// author (may be empty) and the page's object space, whose working revision every store call addresses.
struct PageOpContext {
  OpenSection& section;
  std::string_view author;
  ExGuid space;
};

// A failure inside the appliers: a bare store failure (kind decided by apply_ops) or a decided one.
using OpFailure = std::variant<Error, PageEditError>;
using OpResult = Expected<void, OpFailure>;

inline std::unexpected<OpFailure> refuse(const char* message) {
  return std::unexpected(OpFailure(PageEditError(page_edit_error::Fixed{message})));
}
inline std::unexpected<OpFailure> not_on_page(const ExGuid& id) {
  return std::unexpected(OpFailure(PageEditError(page_edit_error::NotOnPage{id})));
}
inline std::unexpected<OpFailure> already_exists(const ExGuid& id) {
  return std::unexpected(OpFailure(PageEditError(page_edit_error::AlreadyExists{id})));
}
inline std::unexpected<OpFailure> bare(const Error& error) { return std::unexpected(OpFailure(error)); }
// The outcome of apply_object_changes as an applier's result.
inline OpResult changes_applied(const Result<bool>& result) {
  if (!result) return bare(result.error());
  return {};
}

// What a stored page can never hold: the refusal of a paragraph text or of a title date or time text, or
// null when the text may stand; op_text_refusal is the same check over a whole operation, every text it
// holds at any depth (titles, names, link targets, definitions, the texts of new paragraphs and pages)
// checked to be well-formed UTF-8 first, for those who record operations to be applied later.
// apply_ops makes it on every operation before anything changes.
const char* paragraph_text_refusal(std::string_view text);
const char* date_text_refusal(std::string_view text);
const char* op_text_refusal(const PageOp& op);
const char* op_text_refusal(const SectionOp& op);

inline constexpr const char* kTextNotUtf8 = "Use text that is valid UTF-8";

inline constexpr const char* kAuthorWithNul = "Choose an author name without NUL";
inline constexpr const char* kCellKeepsParagraph = "A table cell keeps a paragraph; insert its replacement first";

// Applies `edit` to `section` as `author`. On success the section holds every change of the edit; on
// failure it holds none of them (tracked edits, above) or what the failing single operation left. The
// calling thread's edit-time override holds `edit.at` for the call and is put back on every way out.
// Before anything changes, in this order: "Choose an author name without NUL", the first operation's
// op_text_refusal, a section left failed (a store failure), and kLockedSection for a protected section
// opened without its password.
Expected<void, PageEditError> apply_ops(OpenSection& section, std::string_view author, const Edit& edit);

// Whether apply_ops applies `edit` all or nothing.
bool edit_is_tracked(const Edit& edit);

// One page operation on the page of `context`. Reads the operation; changes only the working revision.
OpResult apply_page_op(const PageOpContext& context, const PageOp& op);

// One section operation. Runs inside a tracked edit: a failure part-way is taken back by apply_ops.
OpResult apply_section_op(OpenSection& section, std::string_view author, const SectionOp& op);

// The rich-text object of a paragraph that holds exactly one child, a rich text; otherwise "Select a
// paragraph holding text".
Expected<ExGuid, OpFailure> paragraph_text_object(const PageOpContext& context, const ExGuid& paragraph);

// An identity a new object may take: not the zero GUID and not yet an object of the page, else
// AlreadyExists of it.
OpResult require_new_identity(const PageOpContext& context, const ExGuid& identity);

// Each identity with a copy of its decoded child list, in order. "Page content is unavailable" for an
// identity the decoded objects lack, as a damaged revision's dangling child reference can make happen.
Result<std::vector<std::pair<ExGuid, std::vector<ExGuid>>>> child_lists(std::span<const ExGuid> identities,
                                                                        const DecodedRevision& decoded);

// Sets (true) or removes (false) the Boolean `flag` on both copies of a page's metadata: the page space's
// role-2 root and the copy the section's own space lists for the page, when there is one. "Page metadata
// needs its page identifier" when the page's metadata lacks its 16-byte identifier; the failures of the
// property editors and of apply_object_changes.
Result<void> set_page_metadata_flag(OpenSection& section, const ExGuid& page, std::uint32_t flag, bool value);

}  // namespace onestore
