#include "quillmere/app/read_state.hpp"

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "onestore/onestore.hpp"

namespace quillmere {

namespace read_state_detail {

using Json = nlohmann::json;

const Json* field(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::optional<ReadSection> section_of(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* read = field(value, "read");
  const Json* unread = field(value, "unread");
  if (read == nullptr || unread == nullptr || !read->is_number_unsigned() || !unread->is_array()) return std::nullopt;
  if (read->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  ReadSection section{static_cast<std::uint32_t>(read->get<std::uint64_t>()), {}};
  for (const Json& page : *unread) {
    if (!page.is_string() || !onestore::parse_ex_guid(page.get<std::string>())) return std::nullopt;
    section.unread.insert(page.get<std::string>());
  }
  return section;
}

std::optional<ReadNotebook> notebook_of(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* hidden = field(value, "hidden");
  const Json* sections = field(value, "sections");
  if (sections == nullptr || !sections->is_object() || (hidden != nullptr && !hidden->is_boolean())) return std::nullopt;
  ReadNotebook notebook{hidden != nullptr && hidden->get<bool>(), {}};
  for (const auto& [key, entry] : sections->items()) {
    std::optional<ReadSection> section = section_of(entry);
    if (!section) return std::nullopt;
    notebook.sections.emplace(key, std::move(*section));
  }
  return notebook;
}

std::optional<std::map<std::string, ReadNotebook>> notebooks_of(const std::string& text) {
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) return std::nullopt;
  if (root.is_array() && root.size() == 1) root = std::move(root[0]);
  if (!root.is_object()) return std::nullopt;
  const Json* notebooks = field(root, "notebooks");
  if (notebooks == nullptr || !notebooks->is_object()) return std::nullopt;
  std::map<std::string, ReadNotebook> read;
  for (const auto& [path, entry] : notebooks->items()) {
    std::optional<ReadNotebook> notebook = notebook_of(entry);
    if (!notebook) return std::nullopt;
    read.emplace(path, std::move(*notebook));
  }
  return read;
}

}  // namespace read_state_detail

ReadState load_read_state(const std::filesystem::path& cache_dir) {
  ReadState state;
  state.path = cache_dir / "read.json";
  std::ifstream in(state.path, std::ios::binary);
  if (!in) return state;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return state;
  if (auto notebooks = read_state_detail::notebooks_of(text)) state.notebooks = std::move(*notebooks);
  return state;
}

std::string read_state_json(const ReadState& state) {
  using read_state_detail::Json;
  Json notebooks = Json::object();
  for (const auto& [path, notebook] : state.notebooks) {
    Json sections = Json::object();
    for (const auto& [key, section] : notebook.sections) {
      Json unread = Json::array();
      for (const std::string& page : section.unread) unread.push_back(page);
      sections[key] = Json{{"read", section.read}, {"unread", std::move(unread)}};
    }
    notebooks[path] = Json{{"hidden", notebook.hidden}, {"sections", std::move(sections)}};
  }
  // A path that is not UTF-8 is written with U+FFFD in its place rather than refused.
  return Json{{"notebooks", std::move(notebooks)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void write_read_state(const ReadState& state) {
  if (state.path.empty()) return;
  std::filesystem::path partial = state.path;
  partial.replace_extension("partial");
  const std::string text = read_state_json(state);
  std::error_code error;
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) error = std::make_error_code(std::errc::io_error);
  }
  if (!error) std::filesystem::rename(partial, state.path, error);
  if (error) std::fprintf(stderr, "Keeping what was read failed: %s\n", error.message().c_str());
}

bool shows_unread(const ReadState& state, std::string_view notebook) {
  const auto found = state.notebooks.find(std::string(notebook));
  return found == state.notebooks.end() || !found->second.hidden;
}

void toggle_show_unread(ReadState& state, const std::string& notebook) {
  ReadNotebook& entry = state.notebooks[notebook];  // a new entry shows them: flipped, it hides them
  entry.hidden = !entry.hidden;
  write_read_state(state);
}

// --- Lookups ---

std::uint32_t time32_of_unix(std::int64_t unix_seconds) {
  constexpr std::int64_t kFrom1970To1980 = 315532800;
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(unix_seconds - kFrom1970To1980, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t time32_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return time32_of_unix(std::chrono::floor<std::chrono::seconds>(since).count());
}

std::string read_section_key_text(const ReadSectionKey& key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * key.size());
  for (const std::uint8_t byte : key) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

const ReadSection* notebook_read_state(const ReadState& state, std::string_view notebook,
                                       const ReadSectionKey& section) {
  const auto entry = state.notebooks.find(std::string(notebook));
  if (entry == state.notebooks.end() || entry->second.hidden) return nullptr;
  const auto found = entry->second.sections.find(read_section_key_text(section));
  return found == entry->second.sections.end() ? nullptr : &found->second;
}

ReadSection& section_read_state_mut(ReadState& state, const std::string& notebook, const ReadSectionKey& section,
                                    std::uint32_t now, bool* created) {
  auto [found, made] = state.notebooks[notebook].sections.try_emplace(read_section_key_text(section));
  if (made) found->second.read = now;
  if (created != nullptr) *created = made;
  return found->second;
}

namespace read_state_detail {

bool names(const std::string& text, const onestore::ExGuid& page) {
  const auto parsed = onestore::parse_ex_guid(text);
  return parsed && *parsed == page;
}

}  // namespace read_state_detail

bool page_is_unread(const ReadSection& section, const onestore::ExGuid& page) {
  if (section.unread.contains(onestore::ex_guid_text(page))) return true;
  return std::ranges::any_of(section.unread, [&](const std::string& text) { return read_state_detail::names(text, page); });
}

bool mark_page_unread(ReadSection& section, const onestore::ExGuid& page) {
  if (page_is_unread(section, page)) return false;
  section.unread.insert(onestore::ex_guid_text(page));
  return true;
}

bool mark_page_read(ReadSection& section, const onestore::ExGuid& page) {
  return std::erase_if(section.unread, [&](const std::string& text) { return read_state_detail::names(text, page); }) > 0;
}

std::set<onestore::ExGuid> unread_page_set(const ReadSection& section) {
  std::set<onestore::ExGuid> pages;
  for (const std::string& text : section.unread)
    if (const auto parsed = onestore::parse_ex_guid(text)) pages.insert(*parsed);
  return pages;
}

}  // namespace quillmere
