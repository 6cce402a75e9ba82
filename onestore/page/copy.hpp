// Copies of a page: the same content under fresh identities, each old identity replaced by one new one
// wherever it occurs (objects, parent links, styles, lists, tag definitions, the title's date outline, the
// keys of `definitions`, the identities inside definitions' kinds), and a fresh page identity GUID. The
// notebook side copies pages this way to duplicate, move and merge them.
//
// The copy goes through the page's JSON value form (json/page.hpp) and back, so it holds exactly what that
// form carries. Identities are renewed in the typed model, field by field as the record declarations name
// them: text that merely spells an identity ("{…},5" typed by the user) is never touched.
//
// Refused, with no copy made and the page untouched (store errors at byte 0):
//   "Encrypted definitions cannot be copied": the JSON form does not carry a definition's ciphertext back;
//   "Content outside the page model cannot be copied": an unsupported object, paragraph content or
//     outline or cell element anywhere on the page;
//   "Page is not serializable": the page holds a value its JSON form cannot hold (a float that is not
//     finite outside an optional field);
//   "Page copy does not deserialize": the JSON form does not read back;
//   "Outline groups cannot be copied": a page-level outline whose paragraph levels do not nest simply
//     (a top paragraph at level 1, each child one level below its parent), as outline groups produce;
//   the failures of new_ex_guid and random_guid.
#pragma once

#include <map>
#include <vector>

#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

Result<Page> copy_page(const Page& page);
// The same, renewing `identities` too through the same mapping: on success (and on a failure of the GUID
// draw or of the outline check) each element holds its new identity; an element that does not occur on
// the page receives a fresh one of its own, equal elements equal ones.
Result<Page> copy_page_with(const Page& page, std::vector<ExGuid>& identities);

// Replaces every identity field of the page through `mapping`, old to new, drawing and entering a fresh
// identity (new_ex_guid) for one it does not hold yet; the first failed draw ends it.
Result<void> renew_identities(Page& page, std::map<ExGuid, ExGuid>& mapping);

}  // namespace onestore
