#include "quillmere/net/download.hpp"

// libcurl's header gives the types and option numbers; the library itself is opened on the first
// download, so a start of the program (most never download) does not load it and the score of
// libraries it brings with it.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace quillmere {

namespace download_detail {

// The Debian library's run-time name (libcurl4's soname).
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The entries of libcurl a download calls, taken from the library once it is open.
struct Curl {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
};

template <typename F>
bool take(void* library, const char* name, F& entry) {
  entry = reinterpret_cast<F>(::dlsym(library, name));
  return entry != nullptr;
}

// libcurl opened and set up on the first call (never closed: its global state lives to the end); null
// when it is not installed or lacks an entry.
const Curl* curl() {
  static const std::optional<Curl> opened = []() -> std::optional<Curl> {
    void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    Curl c;
    const bool complete = take(library, "curl_global_init", c.global_init) &&
                          take(library, "curl_easy_init", c.easy_init) &&
                          take(library, "curl_easy_setopt", c.easy_setopt) &&
                          take(library, "curl_easy_perform", c.easy_perform) &&
                          take(library, "curl_easy_cleanup", c.easy_cleanup) &&
                          take(library, "curl_easy_strerror", c.easy_strerror);
    if (!complete || c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
    return c;
  }();
  return opened ? &*opened : nullptr;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl()->easy_cleanup(easy); }
};

struct Sink {
  std::vector<std::uint8_t> bytes;
  std::uint64_t cap = 0;
  bool over = false;
};

std::size_t take_bytes(char* data, std::size_t size, std::size_t count, void* opaque) {
  auto& sink = *static_cast<Sink*>(opaque);
  const std::size_t length = size * count;
  if (sink.bytes.size() + length > sink.cap) {
    sink.over = true;
    return 0;  // a short write ends the transfer
  }
  sink.bytes.insert(sink.bytes.end(), data, data + length);
  return length;
}

DownloadError failure(DownloadErrorKind kind, std::string text) { return DownloadError{kind, std::move(text)}; }

}  // namespace download_detail

using namespace download_detail;

std::string address_scheme(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(address.substr(0, colon));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!allowed) return {};
  }
  return scheme;
}

std::expected<std::vector<std::uint8_t>, DownloadError> download(std::string_view address, const DownloadLimits& limits) {
  const std::string scheme = address_scheme(address);
  if (scheme != "https" && !(limits.allow_http && scheme == "http"))
    return std::unexpected(failure(DownloadErrorKind::Scheme, "Only web addresses are fetched"));
  const Curl* library = curl();
  if (library == nullptr)
    return std::unexpected(failure(DownloadErrorKind::Unreachable,
                                   std::string("The download could not start: ") + kCurlLibrary + " is not installed"));
  std::unique_ptr<CURL, EasyDeleter> easy(library->easy_init());
  if (!easy) return std::unexpected(failure(DownloadErrorKind::Unreachable, "The download could not start"));
  const std::string url(address);
  const char* protocols = limits.allow_http ? "http,https" : "https";
  Sink sink;
  sink.cap = limits.max_bytes;
  char message[CURL_ERROR_SIZE] = {};
  CURL* c = easy.get();
  library->easy_setopt(c, CURLOPT_URL, url.c_str());
  library->easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  library->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  library->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  library->easy_setopt(c, CURLOPT_MAXREDIRS, limits.max_redirects);
  library->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.max_time.count()));
  if (limits.connect_time.count() > 0)
    library->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_time.count()));
  library->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  library->easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  library->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name lookups
  library->easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  library->easy_setopt(c, CURLOPT_WRITEFUNCTION, &take_bytes);
  library->easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  if (limits.trusted_certificates) library->easy_setopt(c, CURLOPT_CAINFO, limits.trusted_certificates->c_str());
  const CURLcode done = library->easy_perform(c);
  if (done == CURLE_OK) return std::move(sink.bytes);
  const std::string said = message[0] != 0 ? std::string(message) : std::string(library->easy_strerror(done));
  switch (done) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return std::unexpected(failure(DownloadErrorKind::Scheme, "Only web addresses are fetched: " + said));
    case CURLE_FILESIZE_EXCEEDED:
      return std::unexpected(failure(DownloadErrorKind::TooLarge, "The file is too large to fetch"));
    case CURLE_WRITE_ERROR:
      if (sink.over) return std::unexpected(failure(DownloadErrorKind::TooLarge, "The file is too large to fetch"));
      break;
    case CURLE_OPERATION_TIMEDOUT:
      return std::unexpected(failure(DownloadErrorKind::TimedOut, "The download took too long"));
    case CURLE_TOO_MANY_REDIRECTS:
      return std::unexpected(failure(DownloadErrorKind::TooManyRedirects, "The address redirects too often"));
    case CURLE_HTTP_RETURNED_ERROR:
      return std::unexpected(failure(DownloadErrorKind::Refused, "The server refused the download: " + said));
    default:
      break;
  }
  return std::unexpected(failure(DownloadErrorKind::Unreachable, "The download failed: " + said));
}

}  // namespace quillmere
