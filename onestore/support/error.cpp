#include "onestore/support/error.hpp"

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace onestore {

static_assert(std::endian::native == std::endian::little, "store integers are read as host integers");

void end_on_broken(const char* what_broke, const char* detail) {
  std::fprintf(stderr, "onestore: %s broken: %s\n", what_broke, detail);
  std::abort();
}

void fmt_store_error(const Error& error, std::ostream& out) {
  out << error.message << " at byte " << error.offset;
}

std::string to_string(const Error& error) {
  std::ostringstream out;
  fmt_store_error(error, out);
  return out.str();
}

std::string debug_string(const Error& error) {
  std::ostringstream out;
  out << "Error { offset: " << error.offset << ", message: \"" << error.message << "\" }";
  return out.str();
}

}  // namespace onestore
