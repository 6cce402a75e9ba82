// A list, note-tag or paragraph-style definition as edits carry it: the stored record's decoded kind and
// its own format. The page model keeps one per definition it refers to; the section layer turns a list's
// definition back into stored properties.
#pragma once

#include "onestore/document/kinds.hpp"

namespace onestore {

struct Definition {
  Kind kind;
  Format format;
  friend bool operator==(const Definition&, const Definition&) = default;
};

}  // namespace onestore
