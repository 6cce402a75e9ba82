#include "quillmere/app/state/section_view.hpp"


namespace quillmere {

std::string loaded_section_key(const LoadedSection& loaded) {
  const std::string_view section =
      loaded.index < loaded.entries.size() ? std::string_view(loaded.entries[loaded.index].path) : std::string_view{};
  // A library never changes its path, so reading it needs no lock.
  return loaded.library ? compose_key(*loaded.library, section) : std::string("\n") + std::string(section);
}

}  // namespace quillmere
