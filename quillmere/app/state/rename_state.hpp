// What a rename in place keeps between frames: the page or section being renamed, the name typed so far
// in its field, and why the notebook refused the name given last. Starting and ending a rename is in
// rename.hpp.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "onestore/onestore.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// The page being renamed and the name typed so far.
struct RenameTarget {
  onestore::ExGuid page;
  std::string text;
  bool take_focus = false;  // the field takes the keyboard focus when next declared
  std::optional<ui::Id> field = std::nullopt;  // the field's Id, once it has been declared
};

// What is being renamed: a page of the open section, or a section of a notebook.
namespace rename_target {
struct Page {
  onestore::ExGuid page;
  friend bool operator==(const Page&, const Page&) = default;
};
struct Section {
  std::string path;      // relative to the notebook folder
  std::string notebook;  // the folder
  bool in_tabs = false;  // started from the section tabs
  friend bool operator==(const Section&, const Section&) = default;
};
}  // namespace rename_target
using RenameSubject = std::variant<rename_target::Page, rename_target::Section>;

// The rename in progress. The field edits `field.text` in place; `field.page` is the page renamed (none
// for a section). `problem` is why the notebook refused the section name given last, shown under the
// field until another is given.
struct RenameState {
  RenameSubject target;
  RenameTarget field;
  std::optional<std::string> problem;
};

}  // namespace quillmere
