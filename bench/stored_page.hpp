// A long page as the section fixture writes it, parsed and decoded once, with its page model: outlines of
// 100 paragraphs each (every fifth nested under the one before it), each paragraph a two-run text whose
// first run is bold. The page-model and lowering benchmarks share it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/page/build.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace onestore::bench {

inline constexpr std::size_t kStoredPerOutline = 100;

[[noreturn]] inline void give_up(const char* what, const Error& error) {
  std::fprintf(stderr, "%s: %s\n", what, to_string(error).c_str());
  std::exit(1);
}

struct StoredPage {
  std::vector<std::uint8_t> image;
  RevisionStore store;
  Revisions revisions;
  testing::PageIds ids;
  LoadedRevision loaded;  // the page space's revision
  DecodedRevision decoded;
  Page model;
};

inline testing::SectionSpec long_page_spec(std::size_t paragraphs) {
  testing::SectionSpec spec;
  testing::PageSpec page;
  page.title = "Long page";
  for (std::size_t o = 0; o < paragraphs / kStoredPerOutline; ++o) {
    testing::OutlineSpec outline;
    outline.y = static_cast<float>(o);
    for (std::size_t p = 0; p < kStoredPerOutline; ++p) {
      testing::ParagraphSpec paragraph;
      testing::TextRunSpec first, second;
      first.text = "Paragraph " + std::to_string(o * kStoredPerOutline + p) + " ";
      first.style.bold = true;
      second.text = "with some words of text in it.";
      paragraph.runs = {first, second};
      paragraph.level = p % 5 == 4 ? 2 : 1;
      outline.paragraphs.push_back(paragraph);
    }
    page.outlines.push_back(outline);
  }
  spec.pages.push_back(page);
  return spec;
}

// Ends the process with a message when any step fails.
inline std::unique_ptr<StoredPage> stored_long_page(std::size_t paragraphs) {
  auto s = std::make_unique<StoredPage>();
  testing::SectionStore built = testing::build_section(long_page_spec(paragraphs));
  s->image = std::move(built.image);
  s->ids = built.pages.front();
  auto store = parse_store(s->image);
  if (!store) give_up("parse_store", store.error());
  s->store = std::move(*store);
  auto revisions = read_revisions(s->store);
  if (!revisions) give_up("read_revisions", revisions.error());
  s->revisions = std::move(*revisions);
  auto loaded = load_active_default_revision(s->revisions, s->ids.space);
  if (!loaded) give_up("load_active_default_revision", loaded.error());
  s->loaded = std::move(*loaded);
  auto decoded = decode_revision(s->ids.space, s->loaded, false, PayloadSource::store(s->store));
  if (!decoded) give_up("decode_revision", decoded.error());
  s->decoded = std::move(*decoded);
  auto model = page_model(s->decoded, s->ids.page, &s->loaded.objects);
  if (!model) give_up("page_model", model.error());
  s->model = std::move(*model);
  return s;
}

}  // namespace onestore::bench
