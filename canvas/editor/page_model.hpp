// The page as the editor holds it now, in page-model form: every editable outline in its stored form,
// the page title's texts regrouped into their Title objects from the editor's title records, the free
// objects copied, and only the definitions the result names. The editor is only read; everything in the
// result is a copy (pictures share their byte buffers).
#pragma once

#include <expected>

#include "canvas/editor/records.hpp"

namespace canvas {

// Edit InvalidStructure when the object list holds the date line's place and the editor has no title
// block; every other editor state yields a page.
[[nodiscard]] std::expected<onestore::Page, EditorError> editor_page_model(const PageEditor& editor);

}  // namespace canvas
