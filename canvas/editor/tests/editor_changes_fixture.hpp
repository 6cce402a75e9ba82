// Comparing the page the store keeps with the page the editor shows: paragraph lists with the alignment
// read as the text layout reads it (the first run's, left when unset; a join leaves a left alignment in
// the appended runs, which the store's runs do not carry), equal neighbouring runs merged, and the
// language the store gives every run of a text it makes taken where the editor leaves it open; and texts of
// both for a failure's message. A picture's user-width flag reads as set only when true.
#pragma once

#include <algorithm>
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "canvas/document/document.hpp"
#include "onestore/onestore.hpp"

namespace canvas::testing {

// Every text object of the paragraphs, cells' included, by identity.
inline void texts_by_id(std::span<const PageParagraph> paragraphs,
                        std::map<ExGuid, const onestore::TextObject*>& out) {
  for (const PageParagraph& paragraph : paragraphs) {
    if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) out.emplace(text->id, text);
    if (const auto* table = std::get_if<onestore::Table>(&paragraph.content))
      for (const onestore::TableRow& row : table->rows)
        for (const onestore::TableCell& cell : row.cells) texts_by_id(cell.paragraphs, out);
  }
}

inline FormattedText merged_runs(const FormattedText& text) {
  onestore::PieceBuilder builder;
  std::size_t from = 0;
  for (const onestore::Span& span : text.spans) {
    Format format = span.format;
    if (from > 0 || format.alignment == std::uint8_t{0}) format.alignment.reset();
    builder.add(std::string_view(text.text).substr(from, span.end - from), std::move(format));
    from = span.end;
  }
  return std::move(builder).finish();
}

// The paragraphs as the store keeps them; `kept` is what it holds now, whose runs lend their language to
// the editor's runs that leave it open (the store gives one to every run of a text it makes).
inline std::vector<PageParagraph> as_kept(std::vector<PageParagraph> paragraphs,
                                          std::span<const PageParagraph> kept = {}) {
  std::map<ExGuid, const onestore::TextObject*> stored;
  texts_by_id(kept, stored);
  const auto visit = [&](auto& self, std::vector<PageParagraph>& list) -> void {
    for (PageParagraph& paragraph : list) {
      if (auto* table = std::get_if<onestore::Table>(&paragraph.content)) {
        for (onestore::TableRow& row : table->rows)
          for (onestore::TableCell& cell : row.cells) self(self, cell.paragraphs);
      }
      // A user-width flag counts only when present and true; the store writes false for a new picture.
      if (auto* image = std::get_if<onestore::Image>(&paragraph.content);
          image && image->layout.width_set_by_user == false) {
        image->layout.width_set_by_user.reset();
      }
      auto* text = std::get_if<onestore::TextObject>(&paragraph.content);
      if (!text) continue;
      text->text = merged_runs(text->text);
      const auto found = stored.find(text->id);
      if (found == stored.end()) continue;
      const FormattedText& there = found->second->text;
      if (there.text != text->text.text || there.spans.empty()) continue;
      // Stretch by stretch, so that a run whose borrowed language equals its neighbour's merges with it.
      onestore::PieceBuilder builder;
      const std::string_view all = text->text.text;
      std::uint64_t at = 0;
      std::size_t i = 0;
      std::size_t j = 0;
      while (at < all.size() && i < text->text.spans.size() && j < there.spans.size()) {
        const std::uint64_t end = std::min(text->text.spans[i].end, there.spans[j].end);
        Format format = text->text.spans[i].format;
        if (!format.language) format.language = there.spans[j].format.language;
        if (end > at) builder.add(all.substr(at, end - at), std::move(format));
        at = std::max(at, end);
        if (text->text.spans[i].end == end) ++i;
        if (there.spans[j].end == end) ++j;
      }
      if (all.empty()) {
        auto& language = text->text.spans.front().format.language;
        if (!language) language = there.spans.front().format.language;
      } else {
        text->text = std::move(builder).finish();
      }
      text->text = merged_runs(text->text);
    }
  };
  visit(visit, paragraphs);
  return paragraphs;
}

inline std::string texts_of(std::span<const PageParagraph> paragraphs) {
  std::string out;
  for (const PageParagraph& p : paragraphs) {
    out += std::string(p.level, '>') + " #" + std::to_string(p.id.n);
    if (p.parent) out += " under #" + std::to_string(p.parent->n);
    out += " ";
    if (const auto* text = text_object(p)) out += "\"" + text->text.text + "\"";
    else if (std::holds_alternative<onestore::Table>(p.content)) out += "[table]";
    else out += "[object]";
    out += "\n";
  }
  return out;
}

// Which fields of two paragraph lists differ, for a failure's message.
// The names of the format fields in which two formats differ.
inline std::string format_differences(const Format& a, const Format& b) {
  std::string out;
  const auto note = [&](bool same, const char* field) {
    if (!same) out += std::string("  format field ") + field + " differs\n";
  };
  note(a.bold == b.bold, "bold");
  note(a.italic == b.italic, "italic");
  note(a.underline == b.underline, "underline");
  note(a.strike == b.strike, "strike");
  note(a.superscript == b.superscript, "superscript");
  note(a.subscript == b.subscript, "subscript");
  note(a.hidden == b.hidden, "hidden");
  note(a.hyperlink == b.hyperlink, "hyperlink");
  note(a.hyperlink_label == b.hyperlink_label, "hyperlink_label");
  note(a.math == b.math, "math");
  note(a.embedded_object == b.embedded_object, "embedded_object");
  note(a.font == b.font, "font");
  note(a.font_size == b.font_size, "font_size");
  note(a.color == b.color, "color");
  note(a.highlight == b.highlight, "highlight");
  note(a.language == b.language, "language");
  note(a.alignment == b.alignment, "alignment");
  note(a.rtl == b.rtl, "rtl");
  note(a.space_before == b.space_before, "space_before");
  note(a.space_after == b.space_after, "space_after");
  note(a.line_spacing == b.line_spacing, "line_spacing");
  note(a.list_spacing == b.list_spacing, "list_spacing");
  note(a.math_object == b.math_object, "math_object");
  return out;
}

inline std::string differences(std::span<const PageParagraph> a, std::span<const PageParagraph> b) {
  if (a.size() != b.size()) return "lengths differ\n";
  std::string out;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto note = [&](bool same, const char* field) {
      if (!same) out += "paragraph " + std::to_string(i) + ": " + field + "\n";
    };
    note(a[i].id == b[i].id, "id");
    note(a[i].parent == b[i].parent, "parent");
    note(a[i].level == b[i].level, "level");
    note(a[i].style == b[i].style, "style");
    note(a[i].format == b[i].format, "format");
    note(a[i].lists == b[i].lists, "lists");
    note(a[i].tags == b[i].tags, "tags");
    note(a[i].media == b[i].media, "media");
    note(a[i].collapsed == b[i].collapsed, "collapsed");
    const auto* ta = text_object(a[i]);
    const auto* tb = text_object(b[i]);
    if (ta && tb) {
      note(ta->id == tb->id, "text id");
      note(ta->text.text == tb->text.text, "text");
      if (ta->text.spans != tb->text.spans) {
        out += "paragraph " + std::to_string(i) + ": runs ends";
        for (const auto& span : ta->text.spans) out += " " + std::to_string(span.end);
        out += " against";
        for (const auto& span : tb->text.spans) out += " " + std::to_string(span.end);
        out += "\n";
        for (std::size_t r = 0; r < std::min(ta->text.spans.size(), tb->text.spans.size()); ++r) {
          out += format_differences(ta->text.spans[r].format, tb->text.spans[r].format);
        }
      }
      note(ta->tags == tb->tags, "text tags");
    } else if (const auto* ia = std::get_if<onestore::Image>(&a[i].content)) {
      const auto& ib = std::get<onestore::Image>(b[i].content);
      note(ia->id == ib.id, "picture id");
      if (!(ia->layout == ib.layout)) {
        const auto f = [](const std::optional<float>& v) { return v ? std::to_string(*v) : std::string("-"); };
        const auto l = [&](const onestore::Layout& x) {
          return f(x.x) + "," + f(x.y) + " w" + f(x.max_width) + " h" + f(x.max_height) + " r" + f(x.reserved_width) +
                 " u" + (x.width_set_by_user ? std::to_string(*x.width_set_by_user) : std::string("-"));
        };
        out += "paragraph " + std::to_string(i) + ": picture layout " + l(ia->layout) + " against " + l(ib.layout) + "\n";
      }
      note(ia->size == ib.size, "picture size");
      note(ia->bytes == ib.bytes, "picture bytes");
      note(ia->display == ib.display, "picture display");
      note(ia->alt == ib.alt, "picture alt");
      note(ia->tags == ib.tags, "picture tags");
      note(ia->printout == ib.printout && ia->link == ib.link && ia->text == ib.text &&
               ia->background == ib.background, "picture extras");
    } else {
      note(a[i].content == b[i].content, "content");
    }
  }
  return out;
}

}  // namespace canvas::testing
