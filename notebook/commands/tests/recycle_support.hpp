// What the recycle bin's and the deletions' tests share: sections of dated pages made by the section
// fixture, and a notebook folder whose files and calls are read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "notebook/cache/section_services.hpp"
#include "notebook/commands/recycle.hpp"
#include "notebook/commands/tests/notebook_fixture.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/write/header_identity.hpp"

namespace notebook::testing {

namespace ot = onestore::testing;

inline const std::string kBinToc = std::string(kRecycleBinFolder) + "/" + std::string(kTocFileName);
inline const std::string kDeletedPages = std::string(kRecycleBinFolder) + "/" + std::string(kDeletedPagesFile);

// A section of one-paragraph pages, the first created at `created` (Time32), the others a minute apart,
// under a file identity of its own (the fixture gives every section the same one).
inline Bytes pages_section(const std::vector<std::string>& titles, std::uint32_t created, std::uint64_t seed) {
  ot::SectionSpec spec;
  spec.seed = seed;
  spec.created = created;
  spec.authors = {"Ann"};
  for (const std::string& title : titles) {
    ot::PageSpec page;
    page.title = title;
    ot::ParagraphSpec paragraph;
    paragraph.runs = {{title + " text", {}, std::nullopt}};
    ot::OutlineSpec outline;
    outline.paragraphs = {paragraph};
    page.outlines = {outline};
    spec.pages.push_back(std::move(page));
  }
  Bytes image = ot::build_section(spec).image;
  if (auto renewed = onestore::renew_file_identity(image); !renewed) ADD_FAILURE() << renewed.error();
  return image;
}

inline std::vector<PageSummary> summaries(const Bytes& bytes) {
  auto pages = open_section_snapshot(bytes);
  if (!pages) ADD_FAILURE() << pages.error();
  return pages ? std::move(*pages) : std::vector<PageSummary>{};
}

inline std::vector<onestore::Page> page_models(const Bytes& bytes) {
  std::vector<onestore::Page> out;
  for (PageSummary& page : summaries(bytes)) out.push_back(std::move(page.page));
  return out;
}

class RecycleTest : public NotebookTest {
 protected:
  // The calls that change something, in order.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const std::string& call : hooks_->calls) {
      if (!call.starts_with("exists ") && !call.starts_with("read ") && !call.starts_with("read_section ") &&
          !call.starts_with("read_limited ")) {
        out.push_back(call);
      }
    }
    return out;
  }
  std::vector<onestore::Guid> listed(std::string_view toc) const {
    auto guids = toc_listed_guids(get(toc));
    if (!guids) ADD_FAILURE() << guids.error();
    return guids ? *guids : std::vector<onestore::Guid>{};
  }
  onestore::HeaderAncestor ancestor(std::string_view path) const {
    auto header = onestore::parse_store_header(get(path));
    if (!header) ADD_FAILURE() << header.error();
    return header ? onestore::HeaderAncestor{header->guidAncestor, header->crcName} : onestore::HeaderAncestor{};
  }
  std::vector<std::string> titles(std::string_view path) const {
    std::vector<std::string> out;
    for (const PageSummary& page : summaries(get(path))) out.push_back(page.page.title);
    return out;
  }
  onestore::Guid identity_of(std::string_view path) const { return file_identity(get(path)); }
};

}  // namespace notebook::testing
