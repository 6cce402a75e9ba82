#include "quillmere/library/guide.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "notebook/notebook.hpp"

namespace quillmere {

namespace guide_detail {

using Failure = std::unexpected<GuideError>;

Failure failed(std::string message) { return std::unexpected(GuideError{std::move(message)}); }
Failure store_failed(std::string_view step, const onestore::Error& error) {
  return failed(std::string(step) + ": " + onestore::to_string(error));
}

const GuideSection kSections[] = {
    {"Getting Started.one",
     "{1DCD3CB4-B6F1-4290-AD7E-98FCEC598BED}",
     {"Welcome to Quillmere", "Keyboard shortcuts", "How notebooks work"}},
    {"Writing & Formatting.one",
     "{341099F2-0E43-4CE9-8711-7DDC693CB74A}",
     {"Typing and formatting", "Tables", "Page backgrounds", "Equations"}},
    {"Tags & Search.one",
     "{D88F6EC7-740A-4BC7-9317-DFE0F5C43513}",
     {"Tags and to-do lists", "Your own tag art", "Searching your notes"}},
    {"Drawing & Recording.one",
     "{9B61B423-98D6-4FAD-B351-EEA01550B919}",
     {"Drawing and handwriting", "Recording audio and video", "Pictures and files"}},
    {"Sharing & Sync.one",
     "{B3D355AC-A754-4E3B-91A2-5616DB10B2DF}",
     {"Using Quillmere with other notebook apps", "Sharing a notebook", "iCloud Drive and iPhone"}},
};

// The words of each page, in the order of the sections' pages.
const std::vector<std::vector<std::string_view>> kBodies = {
    {"Quillmere keeps your notes in notebooks: sections of pages that you can write, draw and record on.",
     "Click anywhere on a page and start typing. Everything you write is saved as you go."},
    {"Ctrl+N makes a new page, Ctrl+Z and Ctrl+Y undo and redo, and Ctrl+F searches the open section.",
     "Ctrl+K adds a link, Ctrl+1 to Ctrl+9 put the first tags on a paragraph."},
    {"A notebook is a folder. Each section is a file in it, and section groups are folders inside it.",
     "Pages belong to sections; a page may have subpages under it."},
    {"Select text and choose bold, italic, a font or a colour from the Home tab.",
     "Headings and lists come from the styles and list buttons."},
    {"Insert a table from the Insert tab; Tab moves to the next cell and adds a row at the end."},
    {"The View tab sets a page colour and rule lines, and templates give a page a designed background."},
    {"Insert an equation and type it in the linear form, such as a^2+b^2=c^2; it is built up as you type."},
    {"Tags mark paragraphs as to-do items, questions or ideas. A to-do tag has a box you can tick."},
    {"A tag can use a picture of your own: this guide carries one as an example."},
    {"Search finds words in titles and pages of the section, the notebook or every open notebook."},
    {"The Draw tab holds pens and highlighters; a pen tablet's pressure shapes your strokes."},
    {"Record audio or video onto a page; the recording plays back from where it sits."},
    {"Paste or drop pictures and files onto a page; files stay attached to the notebook."},
    {"Quillmere reads and writes the same notebook files as other notebook apps, so you can use both."},
    {"A notebook in a shared folder or on a server can be opened by everyone who can reach it."},
    {"Notebooks kept in iCloud Drive sync with other devices through the folder iCloud keeps."},
};

constexpr std::string_view kTagSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"#2E7D32\"/>"
    "<path d=\"M8 3.5a1.25 1.25 0 1 1 0 2.5a1.25 1.25 0 0 1 0-2.5zM6.75 7h2.5v5.5h-2.5z\" fill=\"#FFFFFF\"/>"
    "</svg>";

// 1 January 2026, 00:00 UTC: the guide's pages are dated alike in every copy.
constexpr std::uint64_t kGuideFiletime = 134'116'992'000'000'000ull;
constexpr std::uint32_t kGuideTime32 = 1'451'692'800;  // the same moment, seconds since 1980

// The identities a page's records are numbered from: the section's GUID with its last two bytes marking
// the page and the record.
onestore::Guid derived(const onestore::Guid& section, std::size_t page, std::uint8_t record) {
  onestore::Guid made = section;
  made.bytes[14] = static_cast<std::uint8_t>(made.bytes[14] ^ record);
  made.bytes[15] = static_cast<std::uint8_t>(made.bytes[15] ^ (page + 1));
  return made;
}
constexpr std::uint8_t kPageRecord = 0x50;
constexpr std::uint8_t kSeriesRecord = 0x60;
constexpr std::uint8_t kContentRecord = 0x70;

// A random source whose first GUID is fixed: a header's guidFile drawn first.
onestore::RandomSource first_then_random(const onestore::Guid& first) {
  auto given = std::make_shared<bool>(false);
  return [given, first]() -> onestore::Result<onestore::Guid> {
    if (!*given) {
      *given = true;
      return first;
    }
    return onestore::random_guid();
  };
}

struct PageAt {
  std::size_t section = 0;
  std::size_t page = 0;
};

// The page after `at` across the whole guide, the last leading back to the first.
PageAt next_page(PageAt at) {
  const std::span<const GuideSection> sections = guide_sections();
  if (at.page + 1 < sections[at.section].pages.size()) return {at.section, at.page + 1};
  return {(at.section + 1) % sections.size(), 0};
}

std::size_t body_index(PageAt at) {
  std::size_t index = 0;
  for (std::size_t s = 0; s < at.section; ++s) index += guide_sections()[s].pages.size();
  return index + at.page;
}

onestore::PageParagraph text_paragraph(onestore::ExGuid id, onestore::ExGuid text, std::string_view words) {
  onestore::PageParagraph paragraph;
  paragraph.id = id;
  paragraph.level = 1;
  onestore::Format format;
  format.font = "Calibri";
  format.font_size = 11.0f;
  paragraph.content = onestore::TextObject{text, std::nullopt, onestore::rich_text_with_format(std::string(words), format), {}};
  return paragraph;
}

// The body outline of a page and the link of its last line to the next page of the guide.
std::vector<onestore::PageOp> page_body(PageAt at, const onestore::Guid& content) {
  const std::span<const GuideSection> sections = guide_sections();
  onestore::Outline outline;
  outline.id = onestore::ExGuid{content, 1};
  outline.layout.x = 36.0f;
  outline.layout.y = 86.4f;
  outline.layout.max_width = 480.0f;
  std::uint32_t n = 2;
  for (const std::string_view words : kBodies[body_index(at)]) {
    outline.paragraphs.push_back(text_paragraph({content, n}, {content, n + 1}, words));
    n += 2;
  }
  const PageAt next = next_page(at);
  const GuideSection& to = sections[next.section];
  const std::string_view title = to.pages[next.page];
  const std::string line = "Next: " + std::string(title);
  const onestore::ExGuid link_text{content, n + 1};
  outline.paragraphs.push_back(text_paragraph({content, n}, link_text, line));

  const onestore::Guid to_section = onestore::guid_constant(to.identity);
  const onestore::ExGuid to_page{derived(to_section, next.page, kPageRecord), 0};
  const std::string target = onestore::page_link(onestore::ExGuid{to_section, 0}, to.file,
                                                 onestore::link_target::Page{to_page, std::string(title)});
  const auto start = static_cast<std::uint32_t>(std::string_view("Next: ").size());
  const auto end = static_cast<std::uint32_t>(onestore::utf16_length(line));
  return {onestore::page_op::Add{std::move(outline), std::nullopt},
          onestore::page_op::Link{link_text, {start, end}, target}};
}

std::expected<void, GuideError> apply(onestore::OpenSection& section, std::string_view author,
                                      std::vector<onestore::Op> ops) {
  onestore::Edit edit;
  edit.at = kGuideFiletime;
  edit.ops = std::move(ops);
  auto applied = onestore::apply_ops(section, author, edit);
  if (!applied) return failed("Couldn't write a guide page: " + onestore::to_string(applied.error()));
  return {};
}

std::expected<GuideFile, GuideError> section_file(std::size_t index, std::string_view author,
                                                  const onestore::Guid& toc) {
  const GuideSection& entry = guide_sections()[index];
  const onestore::Guid identity = onestore::guid_constant(entry.identity);
  auto image = onestore::create_section_image(entry.file, notebook::palette_color(index));
  if (!image) return store_failed("Couldn't make a guide section", image.error());
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(*image));
  if (!section) return store_failed("Couldn't open a guide section", section.error());
  for (std::size_t p = 0; p < entry.pages.size(); ++p) {
    onestore::PageCreation creation;
    creation.guid = derived(identity, p, kPageRecord);
    creation.series_guid = derived(identity, p, kSeriesRecord);
    creation.title = std::string(entry.pages[p]);
    creation.author = std::string(author);
    creation.created = kGuideTime32;
    creation.title_font = "Calibri";
    if (auto made = apply(*section, author, {onestore::op::Section{onestore::section_op::Create{creation}}}); !made)
      return std::unexpected(made.error());
    auto pages = onestore::list_pages(*section);
    if (!pages) return store_failed("Couldn't list a guide section", pages.error());
    if (pages->size() != p + 1) return failed("Couldn't write a guide page: it is not listed");
    std::vector<onestore::Op> body;
    for (onestore::PageOp& op : page_body({index, p}, derived(identity, p, kContentRecord)))
      body.emplace_back(onestore::op::Page{pages->back().page, std::move(op)});
    if (auto written = apply(*section, author, std::move(body)); !written) return std::unexpected(written.error());
  }
  if (auto committed = onestore::commit_section(*section); !committed)
    return store_failed("Couldn't finish a guide section", committed.error());
  std::vector<std::uint8_t> bytes = onestore::current_image(*section);
  if (auto renewed = onestore::renew_file_identity(bytes, first_then_random(identity)); !renewed)
    return store_failed("Couldn't name a guide section", renewed.error());
  if (auto stamped = onestore::set_header_ancestor(bytes, onestore::Ancestor{toc, entry.file}); !stamped)
    return store_failed("Couldn't name a guide section", stamped.error());
  return GuideFile{std::string(entry.file), std::move(bytes)};
}

std::expected<void, GuideError> write_whole(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return failed("Couldn't write " + file.string());
  return {};
}

std::expected<void, GuideError> write_into(const std::filesystem::path& staging, std::string_view author) {
  auto files = guide_files(author);
  if (!files) return std::unexpected(files.error());
  for (const GuideFile& file : *files)
    if (auto written = write_whole(staging / file.name, file.bytes); !written) return written;
  notebook::LocalFolder storage(staging.string());
  const std::span<const std::uint8_t> picture(reinterpret_cast<const std::uint8_t*>(kTagSvg.data()), kTagSvg.size());
  if (auto kept = notebook::set_tag_art(storage, kGuideTagLabel, kGuideTagShape, picture, "svg"); !kept)
    return failed("Couldn't keep the guide's tag picture: " + notebook::to_string(kept.error()));
  return {};
}

}  // namespace guide_detail

using namespace guide_detail;

std::span<const GuideSection> guide_sections() { return kSections; }

std::string_view guide_tag_svg() { return kTagSvg; }

std::expected<std::vector<GuideFile>, GuideError> guide_files(std::string_view author) {
  const onestore::Guid toc_identity = onestore::guid_constant(kGuideTocIdentity);
  std::vector<GuideFile> files;
  std::vector<onestore::NewTocEntry> entries;
  for (const GuideSection& section : guide_sections())
    entries.push_back({std::string(section.file), onestore::guid_constant(section.identity)});
  auto toc = onestore::create_toc_image(kGuideTocName, entries);
  if (!toc) return store_failed("Couldn't make the guide's table of contents", toc.error());
  if (auto renewed = onestore::renew_file_identity(*toc, first_then_random(toc_identity)); !renewed)
    return store_failed("Couldn't name the guide's table of contents", renewed.error());
  files.push_back({std::string(kGuideTocName), std::move(*toc)});
  for (std::size_t i = 0; i < guide_sections().size(); ++i) {
    auto section = section_file(i, author, toc_identity);
    if (!section) return std::unexpected(section.error());
    files.push_back(std::move(*section));
  }
  return files;
}

std::expected<void, GuideError> write_guide_notebook(const std::filesystem::path& folder, std::string_view author) {
  std::filesystem::path staging = folder;
  staging += std::string(kGuideStagingSuffix);
  std::error_code error;
  // Left by an interrupted run: replaced, not merged. A link there is removed, not followed.
  std::filesystem::remove_all(staging, error);
  if (error) return failed("Couldn't clear " + staging.string() + ": " + error.message());
  std::filesystem::create_directories(staging, error);
  if (error) return failed("Couldn't create " + staging.string() + ": " + error.message());
  if (auto written = write_into(staging, author); !written) {
    std::filesystem::remove_all(staging, error);
    return written;
  }
  // Never over anything the user has there, not even an empty folder.
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0) {
    const int code = errno;
    std::filesystem::remove_all(staging, error);
    return failed("Couldn't put the guide in " + folder.string() + ": " + std::strerror(code));
  }
  return {};
}

}  // namespace quillmere
