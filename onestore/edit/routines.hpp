// The page the lowering of a change confined to one outline compares: the outline's paragraphs before
// or after the change, alone on an otherwise empty page.
//
// The other small routines the store keeps beside the editing commands live with their callers: the
// table-of-contents duplicate checks in section/toc.cpp, the reference-stream choice of the property
// transplant in write/declare.cpp, the stored form of an ExGuid in support/identity.hpp, file-data
// references in JSON in document/json.cpp, and the unsigned LEB128 reader and the ink shape filter in
// page/ink/ink.hpp.
#pragma once

#include <map>
#include <span>

#include "onestore/page/page.hpp"

namespace onestore {

// A page with no identity, title, creation time, colour or rule lines, margin origin (0, 0), left to
// right, a copy of `definitions`, and one outline `identity` (not a title; no minimum width, layout,
// indents or unsupported data) holding copies of `paragraphs` in order.
Page single_outline_page(const ExGuid& identity, const std::map<ExGuid, Definition>& definitions,
                         std::span<const PageParagraph> paragraphs);

}  // namespace onestore
