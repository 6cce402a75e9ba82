// The writing side of the store, one header for all of it. The modules, each below the ones after it:
//   property_values  property values of new objects and the property sets made from them
//   edit             editing of stored property sets
//   declare          the objects a commit declares, CompactIDs, the property transplant
//   encode           the store writer, file nodes, list fragments and revision encoding
//   commit           transactions and embedded payloads
//   verify           reading a section commit back before it is accepted
//   rewrite          writing a whole section again
//   create           new section, table-of-contents and empty section images
// and beside them edit_time (edit times) and header_identity (the identity fields of a header).
#pragma once

#include "onestore/write/commit.hpp"
#include "onestore/write/create.hpp"
#include "onestore/write/declare.hpp"
#include "onestore/write/edit.hpp"
#include "onestore/write/edit_time.hpp"
#include "onestore/write/encode.hpp"
#include "onestore/write/header_identity.hpp"
#include "onestore/write/property_values.hpp"
#include "onestore/write/rewrite.hpp"
#include "onestore/write/verify.hpp"
