// The texts of the edit records, found through the journal's field declarations (edit.hpp), so that
// every text an operation carries is reached, however deep: new text, link targets, fonts, equation
// text, date texts, the paragraphs, titles and file names of new content and pages, definitions' names.
#pragma once

#include "onestore/page/op/edit.hpp"

namespace onestore {

// Whether every text the operation holds (each string and text key) is well-formed UTF-8.
bool texts_are_utf8(const PageOp& op);
bool texts_are_utf8(const SectionOp& op);

}  // namespace onestore
