// A file fetched from a web address, whole, into memory. Only the schemes the caller allows are
// followed, also through redirects, and the transfer stops at the first of: the byte cap, the time cap,
// the redirect cap. The addresses come from outside the program (pasted HTML, a release manifest), so
// nothing about them is trusted: a refused one is an error value, never a partial body.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct DownloadLimits {
  std::uint64_t max_bytes = 32ull << 20;
  std::chrono::milliseconds max_time{30'000};
  // The time to set up the connection (name, TCP and TLS); zero leaves it to the whole transfer's cap.
  std::chrono::milliseconds connect_time{0};
  long max_redirects = 10;
  bool allow_http = true;  // false: HTTPS only
  // Certificates to trust instead of the system's (a PEM file); tests trust their own.
  std::optional<std::string> trusted_certificates;
};

enum class DownloadErrorKind : std::uint8_t {
  Scheme,         // not an address of an allowed scheme, here or in a redirect
  TooLarge,       // past the byte cap
  TimedOut,       // past the time cap
  TooManyRedirects,
  Refused,        // the server answered with an error status
  Unreachable,    // no connection, a failed TLS check, a broken transfer
};

struct DownloadError {
  DownloadErrorKind kind;
  std::string text;
};

[[nodiscard]] std::expected<std::vector<std::uint8_t>, DownloadError> download(std::string_view address,
                                                                             const DownloadLimits& limits);

// The address's scheme, lower case ("https"), or empty when it has none.
[[nodiscard]] std::string address_scheme(std::string_view address);

}  // namespace quillmere
