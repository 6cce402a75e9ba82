#include "quillmere/start/start_failure.hpp"

namespace quillmere {

std::string diagnostic(const StartFailure& failure) {
  return failure.quoted ? "\"" + failure.text + "\"" : failure.text;
}

}  // namespace quillmere
