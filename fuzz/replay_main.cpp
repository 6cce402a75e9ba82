// The test build's main for a fuzz harness: every file of the folders (or the files) given on the command
// line is fed to LLVMFuzzerTestOneInput once, in name order, as libFuzzer feeds a corpus, so the inputs the
// fuzzers found keep being read by `make test`. An input that crashes or trips a sanitizer ends the run
// with its file named; a folder that is missing or holds nothing is an error, so a moved corpus is noticed.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define QUILLMERE_SANITIZER_CALLBACK 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Defined by the harnesses that make their images once per process.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The input being read, named by the failure handlers (which may only write).
char current[4096] = "";

void name_current() {
  const char before[] = "fuzz replay: the input that failed: ";
  (void)!::write(2, before, sizeof before - 1);
  (void)!::write(2, current, std::strlen(current));
  (void)!::write(2, "\n", 1);
}

void on_signal(int signal) {
  name_current();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path given(argv[i]);
    std::error_code error;
    if (fs::is_regular_file(given, error)) {
      inputs.push_back(given);
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(given, error))
      if (entry.is_regular_file()) files.push_back(entry.path());
    if (error || files.empty()) {
      std::fprintf(stderr, "fuzz replay: no inputs in %s\n", argv[i]);
      return 2;
    }
    std::ranges::sort(files);
    inputs.insert(inputs.end(), files.begin(), files.end());
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s FOLDER|FILE...\n", argv[0]);
    return 2;
  }
#ifdef QUILLMERE_SANITIZER_CALLBACK
  __sanitizer_set_death_callback(name_current);
#endif
  ::signal(SIGABRT, on_signal);
  ::signal(SIGSEGV, on_signal);
  for (const fs::path& input : inputs) {
    std::snprintf(current, sizeof current, "%s", input.c_str());
    std::ifstream in(input, std::ios::binary);
    // Its own allocation of the input's size, so that a read past the end is one the sanitizer sees.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "fuzz replay: cannot read %s\n", input.c_str());
      return 2;
    }
    (void)LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("fuzz replay: %zu inputs read\n", inputs.size());
  return 0;
}
