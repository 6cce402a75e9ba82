#include "quillmere/app/jobs/section_view.hpp"

#include "quillmere/app/library/open_sections.hpp"

namespace quillmere {

std::string loaded_section_key(const LoadedSection& loaded) {
  const std::string_view section = loaded.index < loaded.entries.size() ? loaded.entries[loaded.index].path : "";
  return compose_key(loaded.library_path, section);
}

}  // namespace quillmere
