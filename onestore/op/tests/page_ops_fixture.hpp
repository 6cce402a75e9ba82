// What the tests of the structural page operations share: new identities no fixture table holds, new text
// paragraphs, paragraphs laid out on the shared writer-made page, and that page opened for operations.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/op/tests/op_failure.hpp"
#include "onestore/op/levels.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore::testing {

// An identity of a GUID no table of the fixture holds.
inline ExGuid new_identity(std::uint32_t n) {
  Guid g = fixture_guid(1);
  g.bytes[2] = 0x77;
  return ExGuid{g, n};
}

// A new text paragraph new_identity(n), its text new_identity(n + 100).
inline PageParagraph new_text_paragraph(std::uint32_t n, std::uint32_t level, std::optional<ExGuid> parent = std::nullopt) {
  PageParagraph p;
  p.id = new_identity(n);
  p.parent = parent;
  p.level = level;
  const std::string text = "line " + std::to_string(n);
  p.content = TextObject{new_identity(n + 100), std::nullopt, Paragraph{text, {Span{text.size(), Format{}}}}, {}};
  return p;
}

// A paragraph holding a rich text of `text` in the page's first style, not yet in any child list.
inline ExGuid lay_out_paragraph(TextPage& page, const char* text) {
  const ExGuid rich = page.layout.add(kRichTextJcid, {text_of(kTextUnicodePid, text), refs(kTextRunFormattingPid, {page.style_a})});
  return page.layout.add(kParagraphJcid, {refs(kContentsPid, {rich})});
}

// The shared page with a second paragraph after its first, holding a table of one cell (child level 1)
// with two paragraphs (one with `lone`).
struct CellPage {
  TextPage page;
  ExGuid table, row, cell, first, second;
  explicit CellPage(bool lone = false) {
    first = lay_out_paragraph(page, "x");
    if (!lone) second = lay_out_paragraph(page, "y");
    cell = page.layout.add(kCellJcid, {lone ? refs(kChildrenPid, {first}) : refs(kChildrenPid, {first, second}),
                                       PropertyUpdate{kLevelPid, {1}}});
    row = page.layout.add(kRowJcid, {refs(kChildrenPid, {cell})});
    table = page.layout.add(kTableJcid, {refs(kChildrenPid, {row}), u32_of(kRowCountPid, 1),
                                         u32_of(kColumnCountPid, 1)});
    const ExGuid holder = page.layout.add(kParagraphJcid, {refs(kContentsPid, {table})});
    page.layout.set(page.outline, refs(kChildrenPid, {page.paragraph, holder}));
  }
};


// A laid-out page opened for page operations.
struct OpenedPage {
  std::unique_ptr<EditSection> s;

  PageOpContext context() { return PageOpContext{s->section, "Ann", PageLayout::space()}; }
  WorkingRevision& working() {
    auto w = working_revision(s->section, PageLayout::space());
    EXPECT_TRUE(w);
    return **w;
  }
  const DocumentObject& object(const ExGuid& id) { return working().view.decoded.objects.at(id); }
  std::uint32_t level(const ExGuid& id) {
    auto l = content_level(context(), id);
    EXPECT_TRUE(l) << message_of(l.error());
    return l ? *l : 0;
  }
  std::optional<StoredProperty> property(const ExGuid& id, std::uint32_t pid) {
    const auto& plain = std::get<object_data::Plain>(working().objects.revision.objects.at(id).data);
    return property_in(plain.bytes, pid);
  }
  // One operation applied by itself, at the fixture's edit time.
  OpResult apply(const PageOp& op) {
    ScopedEditTimeOverride time(kEditFiletime);
    return apply_page_op(context(), op);
  }
  // One operation as an edit of its own, all or nothing.
  Expected<void, PageEditError> apply_edit(PageOp op) {
    return apply_ops(s->section, "Ann", Edit{kEditFiletime, {op::Page{PageLayout::space(), std::move(op)}}});
  }
  // The stored bytes of every object, the working revision obtained anew (an edit taken back replaces it).
  std::map<ExGuid, std::vector<std::uint8_t>> stored_bytes() {
    s->working = &working();
    return s->stored_bytes();
  }
};

}  // namespace onestore::testing
