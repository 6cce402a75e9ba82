// The page model of a page as an open section holds it now, and of one of its versions: the section
// layer finds the one-space document and the stored objects, the page model is built from both (the
// stored objects give the title's date and time texts their roles).
#pragma once

#include <cstdint>
#include <optional>

#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// The page model of the page space's one page, its working content when it has one. Failures: those of
// page_document ("Object space has no active default revision", "Choose an object space containing one
// active page", the decoder's) and of page_model, unchanged.
Result<Page> open_page_model(const OpenSection& section, const ExGuid& page);

// The same with the time the page last changed: the latest last-modified time (Time32) of its content's
// objects, none when none stores one. The model records only when the page was made.
struct DatedPage {
  Page page;
  std::optional<std::uint32_t> modified;
  friend bool operator==(const DatedPage&, const DatedPage&) = default;
};
Result<DatedPage> open_dated_page_model(const OpenSection& section, const ExGuid& page);

// The page model of the page as one of its versions holds it. Failures: those of page_version_document
// and of page_model, unchanged.
Result<Page> open_page_version(const OpenSection& section, const ExGuid& page, const ExGuid& version);

}  // namespace onestore
