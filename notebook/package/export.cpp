// Packages, section copies and one-page sections (export.hpp).
#include "notebook/package/export.hpp"

#include <zlib.h>

#include <algorithm>
#include <chrono>

#include "notebook/cache/schema.hpp"
#include "notebook/cache/section_services.hpp"
#include "notebook/package/cab/schema.hpp"
#include "notebook/package/cab/writer.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/support/arena.hpp"
#include "onestore/write/commit.hpp"
#include "onestore/write/create.hpp"
#include "onestore/write/header_identity.hpp"

namespace notebook {

namespace {

cab::FileEntry file_entry(const PackageEntry& entry, cab::DosTime when) {
  cab::FileEntry file;
  file.name = entry.name;
  std::replace(file.name.begin(), file.name.end(), '/', '\\');
  file.size = entry.data.size();
  file.date = when.date;
  file.time = when.time;
  const bool ascii = std::all_of(file.name.begin(), file.name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  file.attributes = static_cast<std::uint16_t>(cab::kAttributeArchive | (ascii ? 0 : cab::kAttributeNameIsUtf8));
  return file;
}

std::int64_t now_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string package_entry_name(std::string_view folder, std::string_view file_name) {
  if (folder.empty()) return std::string(file_name);
  std::string name(folder);
  name += '/';
  name += file_name;
  return name;
}

NotebookResult<std::vector<std::uint8_t>> build_package(std::vector<PackageEntry> entries) {
  return build_package(std::move(entries), Z_DEFAULT_COMPRESSION);
}

NotebookResult<std::vector<std::uint8_t>> build_package(std::vector<PackageEntry> entries, int level) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const PackageEntry& entry : entries) names.push_back(entry.name);
  if (auto checked = check_package_names(names); !checked) return std::unexpected(std::move(checked.error()));

  std::vector<cab::FileEntry> files;
  files.reserve(entries.size());
  for (const PackageEntry& entry : entries) files.push_back(file_entry(entry, cab::dos_time(now_seconds())));
  auto writer = cab::Writer::begin(files, level);
  if (!writer) return notebook_fail(std::move(writer.error()));
  for (PackageEntry& entry : entries) {
    if (auto cleared = onestore::set_header_ancestor(entry.data, std::nullopt); !cleared) {
      return notebook_fail(cleared.error());
    }
    if (auto fed = writer->feed(entry.data); !fed) return notebook_fail(std::move(fed.error()));
    // Each file's bytes go as soon as they are compressed.
    std::vector<std::uint8_t>().swap(entry.data);
  }
  auto image = writer->finish();
  if (!image) return notebook_fail(std::move(image.error()));
  return std::move(*image);
}

NotebookResult<std::vector<std::uint8_t>> copy_section_image(std::vector<std::uint8_t> image) {
  if (auto renewed = onestore::renew_file_identity(image); !renewed) return notebook_fail(renewed.error());
  if (auto cleared = onestore::set_header_ancestor(image, std::nullopt); !cleared) return notebook_fail(cleared.error());
  return image;
}

NotebookResult<std::vector<std::uint8_t>> page_section_image(const onestore::Page& page, std::string_view file_name,
                                                             std::optional<std::uint32_t> color,
                                                             std::string_view author) {
  auto created = onestore::create_section_image(file_name, color);
  if (!created) return notebook_fail(created.error());
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(*created));
  if (!section) return notebook_fail(section.error());
  const std::uint64_t at = next_filetime();
  auto import = import_page_op(page, std::string(author));
  if (!import) return notebook_fail(import.error());
  const onestore::Edit edit{at, {onestore::op::Section{std::move(*import)}}};
  if (auto applied = onestore::apply_ops(*section, author, edit); !applied) return notebook_fail(std::move(applied.error()));
  auto committed = onestore::commit_section(*section);
  if (!committed) return notebook_fail(committed.error());
  // The committed section holds the transaction's result; its image is the new file.
  std::vector<std::uint8_t> image = onestore::current_image(*section);
  if (auto cleared = onestore::set_header_ancestor(image, std::nullopt); !cleared) return notebook_fail(cleared.error());
  return image;
}

}  // namespace notebook
