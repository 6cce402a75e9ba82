#include "quillmere/app/services/profile.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quillmere {

bool profiling() {
  static const bool on = std::getenv("QUILLMERE_PROFILE") != nullptr;
  return on;
}

void profile_log(std::string_view label, Instant start) {
  if (!profiling()) return;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  std::fprintf(stderr, "profile\t%.*s\t%lld\n", static_cast<int>(label.size()), label.data(),
               static_cast<long long>(micros));
}

}  // namespace quillmere
