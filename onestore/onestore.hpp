// The store library as an application uses it: the one header to include. It names the public headers of
// the layers and nothing of their internals (the byte-level readers and writers, the editing commands,
// the lowering phases, the crypto primitives, the JSON machinery behind the page model's forms).
//
//   reading     a store image read whole: its header, transaction log and file node lists, revisions,
//               revision loading and the checks of the object graph and of the object spaces
//   document    the typed document: kinds and their decoding, format merges, definitions and the page
//               records of section operations
//   sections    sections opened from their images, plain or protected, their page lists, tables of
//               contents, versions, new sections and password changes; commits of prepared writes
//   pages       the page model, opened from a section, with its text positions, selections, links,
//               versions, copies and new identities; the edit records and their resolution on a page model
//   operations  page and section operations applied to a section, pages lowered to operations, drawn
//               shapes made into ink
//   JSON        the page model and the edit records as JSON values and texts
#pragma once

#include "onestore/support/arena.hpp"
#include "onestore/support/commit_state.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/result.hpp"
#include "onestore/support/text.hpp"

#include "onestore/read/graph.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

#include "onestore/document/decode.hpp"
#include "onestore/document/definition.hpp"
#include "onestore/document/kinds.hpp"
#include "onestore/document/placement.hpp"
#include "onestore/document/rich_text.hpp"

#include "onestore/write/create.hpp"

#include "onestore/protected/protection.hpp"

#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/section/reprotect.hpp"
#include "onestore/section/section.hpp"
#include "onestore/section/toc.hpp"
#include "onestore/section/versions/versions.hpp"

#include "onestore/page/build.hpp"
#include "onestore/page/copy.hpp"
#include "onestore/page/error.hpp"
#include "onestore/page/identity.hpp"
#include "onestore/page/json/edit.hpp"
#include "onestore/page/json/page.hpp"
#include "onestore/page/link/link.hpp"
#include "onestore/page/linear/linear.hpp"
#include "onestore/page/math/math.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/page/open.hpp"
#include "onestore/page/page.hpp"
#include "onestore/page/selection.hpp"
#include "onestore/page/text/display.hpp"
#include "onestore/page/text/text.hpp"
#include "onestore/page/versions.hpp"

#include "onestore/op/apply.hpp"
#include "onestore/op/equation.hpp"
#include "onestore/op/lower/ink_shape.hpp"
#include "onestore/op/lower/lower.hpp"
