// A generated editing session on real pages: a seeded random sequence of the editor's commands (caret
// and selection moves, typing, addresses and equations built up by typing, deletion, Enter, indenting,
// moving paragraphs, equations, links, undo and redo) over every sample page the store opens and a page
// our own writer made. After every command the page operations taken from the editor, resolved on the
// stored page by the store library, give the page the editor shows, and no stored outline is left
// without elements.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/layout/tests/sample_pages.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace page_session_test {

using namespace canvas;
using namespace canvas::testing;

// The number of text leaves of an outline document.
std::uint64_t leaf_count(const OutlineDocument& document) { return document.leaf_starts.back(); }

// A random text position of the active outline (a text leaf and an offset on a character boundary).
TextPosition random_position(const PageEditor& editor, std::mt19937& random) {
  const OutlineDocument& document = active_outline(editor).document;
  const std::uint64_t leaves = leaf_count(document);
  for (int tries = 0; tries < 8; ++tries) {
    const std::uint64_t element = std::uniform_int_distribution<std::uint64_t>(0, leaves - 1)(random);
    const FormattedText* text = paragraph_text(document, element);
    if (!text) continue;
    const std::uint32_t length = leaf_length(*text);
    const std::uint32_t offset = std::uniform_int_distribution<std::uint32_t>(0, length)(random);
    if (onestore::byte_offset(text->text, offset)) return {element, offset};
  }
  return {0, 0};
}

using Command = std::function<std::string(PageEditor&, std::mt19937&)>;

std::string status_of(const EditorStatus& status) { return status ? "" : debug_text(status.error()); }

std::vector<Command> commands() {
  const auto& c = editor_context();
  return {
      [](PageEditor& editor, std::mt19937& random) {
        std::vector<ExGuid> outlines;
        for (const EditableOutline& outline : editor.outlines) outlines.push_back(outline.identity);
        if (outlines.empty()) return std::string("no outline");
        const ExGuid chosen = outlines[std::uniform_int_distribution<std::size_t>(0, outlines.size() - 1)(random)];
        if (!focus_outline(editor, chosen)) return std::string("focus refused");
        const TextPosition at = random_position(editor, random);
        (void)set_selection(editor, {at.element, at.offset, at.element, at.offset, 0, 0});
        return std::string("caret in another outline");
      },
      [](PageEditor& editor, std::mt19937& random) {
        const TextPosition a = random_position(editor, random);
        const TextPosition b = random_position(editor, random);
        (void)set_selection(editor, {a.element, a.offset, b.element, b.offset, 0, 0});
        return std::string("a selection");
      },
      [&c](PageEditor& editor, std::mt19937& random) {
        static const char* const words[] = {"word", "x", "Tab", "\xC3\xA9t\xC3\xA9", "a/b", "\xF0\x9D\x9C\x8B"};
        const char* word = words[std::uniform_int_distribution<std::size_t>(0, 5)(random)];
        return "typing " + std::string(word) + status_of(insert_typed_text(editor, c, word));
      },
      [&c](PageEditor& editor, std::mt19937&) {
        auto typed = insert_typed_text(editor, c, "www.example.org/s");
        if (typed) typed = insert_typed_text(editor, c, " ");
        return "an address and a space " + status_of(typed);
      },
      [&c](PageEditor& editor, std::mt19937&) { return "a space " + status_of(insert_typed_text(editor, c, " ")); },
      [&c](PageEditor& editor, std::mt19937& random) {
        return "delete " + status_of(delete_character(editor, c, random() % 2 == 0));
      },
      [&c](PageEditor& editor, std::mt19937&) {
        auto handled = equation_line_break(editor, c);
        if (handled && *handled) return std::string("Enter in an equation");
        return "Enter " + status_of(split_paragraph(editor, c));
      },
      [&c](PageEditor& editor, std::mt19937& random) {
        return "indent " + status_of(change_indent(editor, c, random() % 2 == 0));
      },
      [&c](PageEditor& editor, std::mt19937& random) {
        return "move paragraphs " + status_of(move_paragraphs(editor, c, random() % 2 == 0));
      },
      [&c](PageEditor& editor, std::mt19937&) { return "an equation " + status_of(insert_equation(editor, c)); },
      [&c](PageEditor& editor, std::mt19937& random) {
        auto changed = set_equation_form(editor, c, random() % 2 == 0 ? EquationForm::Linear : EquationForm::Professional);
        return std::string(changed ? "equation form" : "equation form refused");
      },
      [&c](PageEditor& editor, std::mt19937&) {
        return "a link " + status_of(apply_link(editor, c, "", "https://example.com/l"));
      },
      [&c](PageEditor& editor, std::mt19937&) { return "link removed " + status_of(remove_link(editor, c)); },
      [&c](PageEditor& editor, std::mt19937&) {
        auto undone = undo_edit(editor, c);
        return std::string(undone ? "undo" : "undo refused");
      },
      [&c](PageEditor& editor, std::mt19937&) {
        auto redone = redo_edit(editor, c);
        return std::string(redone ? "redo" : "redo refused");
      },
  };
}

void expect_no_empty_outline(const onestore::Page& page) {
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (outline) {
      EXPECT_FALSE(outline->paragraphs.empty()) << "a stored outline without elements";
    }
  }
}

// Runs the session on the page; false when a check failed (the session stops there).
bool run_session(const std::string& where, onestore::Page stored, std::uint32_t seed, int steps) {
  auto opened_page = open_page(stored, editor_context());
  if (!opened_page) return true;  // pages the editor does not open are tested where they are refused
  PageEditor editor = std::move(*opened_page);
  std::mt19937 random(seed);
  const std::vector<Command> all = commands();
  std::string done;
  for (int step = 0; step < steps; ++step) {
    const Command& command = all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random)];
    done += std::to_string(step) + " " + command(editor, random) + "\n";
    SCOPED_TRACE(where + ", seed " + std::to_string(seed) + ", after:\n" + done);
    stored = resolved(std::move(stored), taken_ops(editor));
    expect_no_empty_outline(stored);
    expect_shows(stored, editor);
    if (::testing::Test::HasFailure()) return false;
  }
  return true;
}

// The pages every session runs over: the sample pages the store opens and one our own writer made and
// read back (nested paragraphs, a table and a second outline).
const std::vector<std::pair<std::string, onestore::Page>>& session_pages() {
  static const std::vector<std::pair<std::string, onestore::Page>> pages = [] {
    std::vector<std::pair<std::string, onestore::Page>> out;
    for_each_sample_page([&](const std::string& where, onestore::Page page) { out.emplace_back(where, std::move(page)); });
    Ids ids;
    std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"First line", "Second"});
    paragraphs.push_back(text_paragraph(ids, "Under the second", 2, paragraphs.back().id));
    paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "Cell one")}, {text_paragraph(ids, "Cell two")}}}));
    paragraphs.push_back(text_paragraph(ids, "After the table"));
    onestore::Page written = page_of({body_outline(ids, std::move(paragraphs)),
                                      text_outline(ids, {"Another outline", "its end"}, 36.0f, 400.0f),
                                      title_object(ids, "Session")});
    std::optional<StoreSection> section = section_of(written);
    if (!section) return out;
    std::optional<onestore::Page> read = page_in(*section);
    if (read) out.emplace_back("a page our writer made", std::move(*read));
    return out;
  }();
  return pages;
}

class PageSession : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(PageSession, AfterEveryCommandTheStoredPageIsThePageTheEditorShows) {
  const auto& pages = session_pages();
  ASSERT_GT(pages.size(), 4u);
  ASSERT_EQ(pages.back().first, "a page our writer made");
  for (const auto& [where, page] : pages) {
    if (!run_session(where, page, GetParam(), 30)) return;
  }
}

// Each seed is a session of its own; every fault one found is mended and kept as a case of
// session_faults_test.
INSTANTIATE_TEST_SUITE_P(Seeds, PageSession, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace page_session_test
}  // namespace
