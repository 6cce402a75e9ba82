// The release public key's text, as release-key.pub held it when the program was built (its own source
// file, so that a new key rebuilds this one file).
#include "quillmere/app/services/update/release.hpp"

#ifndef QUILLMERE_RELEASE_KEY
#define QUILLMERE_RELEASE_KEY ""
#endif

namespace quillmere {

std::string_view built_in_release_key_text() { return QUILLMERE_RELEASE_KEY; }

}  // namespace quillmere
