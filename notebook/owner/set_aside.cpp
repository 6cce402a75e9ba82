// The names and words of edits set aside.
#include "notebook/owner/set_aside.hpp"

namespace notebook {

namespace {

std::string page_name(const SetAsidePage& page) {
  return page.title.empty() ? std::string("an untitled page") : "\"" + page.title + "\"";
}

}  // namespace

std::string set_aside_archive_path(std::string_view cache_path, std::uint64_t at) {
  return std::string(cache_path) + ".conflict-recovery-" + std::to_string(at);
}

std::string set_aside_text(const SetAside& set_aside, bool titles) {
  const std::size_t count = set_aside.pages.size();
  std::string text = "Your changes to ";
  if (!titles) {
    text += count == 1 ? std::string("a page") : std::to_string(count) + " pages";
    text += " of this protected section";
  } else if (count == 1) {
    const SetAsidePage& page = set_aside.pages.front();
    text += page.title.empty() ? "an untitled page" : "the page " + page_name(page);
  } else {
    text += std::to_string(count) + " pages (";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += ", ";
      text += page_name(set_aside.pages[i]);
    }
    text += ")";
  }
  text += count == 1 ? " could not be merged with the changes made to it elsewhere, and no copy of the page could hold them."
                     : " could not be merged with the changes made to them elsewhere, and no copy of those pages could "
                       "hold them.";
  text += " They are kept in the recovery archive \"" + set_aside.archive + "\".";
  return text;
}

}  // namespace notebook
