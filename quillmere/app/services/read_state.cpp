#include "quillmere/app/services/read_state.hpp"

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "notebook/notebook.hpp"
#include "quillmere/start/settings.hpp"
#include "quillmere/watch/replace_file.hpp"

namespace quillmere::read_state_detail {

// The file's root record.
struct Reads {
  std::map<std::string, ReadNotebook> notebooks;
};

// The unread pages: an array of identity texts, held as a set.
struct UnreadSet {
  using Type = std::set<onestore::ExGuid>;
  static bool parse(onestore::json::TextReader& in, Type& out) {
    std::vector<onestore::ExGuid> pages;
    if (!onestore::json::List<onestore::json::ExGuidText>::parse(in, pages)) return false;
    out = Type(pages.begin(), pages.end());
    return true;
  }
  static void emit(const Type& pages, onestore::json::TextWriter& out) {
    onestore::json::List<onestore::json::ExGuidText>::emit({pages.begin(), pages.end()}, out);
  }
};

}  // namespace quillmere::read_state_detail

namespace onestore::json {

template <>
struct Fields<quillmere::ReadSection> {
  static constexpr std::string_view name = "Kept";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.required("read", r.read, U32{});
    v.required("unread", r.unread, quillmere::read_state_detail::UnreadSet{});
  }
};

template <>
struct Fields<quillmere::ReadNotebook> {
  static constexpr std::string_view name = "Section";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.defaulted("hidden", r.hidden, Bool{});
    v.required("sections", r.sections, TextMap<Record<quillmere::ReadSection>>{});
  }
};

template <>
struct Fields<quillmere::read_state_detail::Reads> {
  static constexpr std::string_view name = "Reads";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.required("notebooks", r.notebooks, TextMap<Record<quillmere::ReadNotebook>>{});
  }
};

}  // namespace onestore::json

namespace quillmere {

using read_state_detail::Reads;

std::expected<std::map<std::string, ReadNotebook>, std::string> parse_read_state(std::string_view text) {
  onestore::json::TextReader in(text, true);
  Reads reads;
  if (!onestore::json::Record<Reads>::parse(in, reads) || !in.finish())
    return std::unexpected(onestore::json::to_string(in.take_error()));
  return std::move(reads.notebooks);
}

ReadState load_read_state(const std::filesystem::path& cache_dir) {
  ReadState state;
  state.path = cache_dir / "read.json";
  std::ifstream in(state.path, std::ios::binary);
  if (!in) return state;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return state;
  auto notebooks = parse_read_state(text);
  if (notebooks) {
    state.notebooks = std::move(*notebooks);
    return state;
  }
  // Quietly empty, but what the file held is kept aside before the next write replaces it.
  (void)replace_file(refused_file_path(state.path), text, 0600);
  return state;
}

std::string read_state_json(const ReadState& state) {
  Reads reads;
  for (const auto& [path, notebook] : state.notebooks) {
    std::string key = path;
    replace_invalid_utf8(key);
    reads.notebooks[std::move(key)] = notebook;
  }
  onestore::json::WriteFault fault;
  onestore::json::TextWriter out(fault);
  onestore::json::Record<Reads>::emit(reads, out);
  return std::move(out.text());
}

void write_read_state(const ReadState& state) {
  if (state.path.empty()) return;
  if (auto replaced = replace_file(state.path, read_state_json(state), 0600); !replaced)
    std::fprintf(stderr, "Keeping what was read failed: %s\n", replaced.error().c_str());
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

std::string read_section_key_text(const ReadSectionKey& key) { return notebook::hex_lower(key); }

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

bool page_is_unread(const ReadSection& section, const onestore::ExGuid& page) { return section.unread.contains(page); }

bool mark_page_unread(ReadSection& section, const onestore::ExGuid& page) { return section.unread.insert(page).second; }

bool mark_page_read(ReadSection& section, const onestore::ExGuid& page) { return section.unread.erase(page) > 0; }

std::set<onestore::ExGuid> unread_page_set(const ReadSection& section) { return section.unread; }

}  // namespace quillmere
