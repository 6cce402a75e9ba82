// The store check of the canvas's sessions: the page operations the canvas hands over, applied to the
// stored page, give a page that shows what the canvas's editor shows.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <variant>

#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/interaction/page_canvas.hpp"

namespace canvas::testing {

// Takes the canvas's page operations once, applies them to `stored` and compares.
inline void expect_stored(onestore::Page& stored, PageCanvas& canvas) {
  SCOPED_TRACE("the stored page");
  PendingPageChanges taken = take_page_changes(canvas);
  if (const auto* failed = std::get_if<pending_changes::Failed>(&taken)) FAIL() << failed->message;
  stored = resolved(std::move(stored), std::get<pending_changes::Ok>(taken).ops);
  expect_shows(stored, canvas.editor);
  // Taken once: the next take starts from an empty recording.
  EXPECT_TRUE(taken_ops(canvas.editor).empty());
}

}  // namespace canvas::testing
