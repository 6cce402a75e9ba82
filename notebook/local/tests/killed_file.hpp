// A file that dies with its process: every call goes to the local file, and the process kills itself
// (SIGKILL) at the write or synchronization numbered `kill_at`, before that call is made.
#pragma once

#include <signal.h>

#include "notebook/local/storage.hpp"

namespace notebook::testing {

class KilledFile final : public SectionFileIo {
 public:
  KilledFile(int fd, int kill_at) : file_(fd), kill_at_(kill_at) {}
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    return file_.read_at(offset, buffer);
  }
  IoResult<std::size_t> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    step();
    return file_.write_at(offset, bytes);
  }
  IoResult<void> sync() override {
    step();
    return file_.sync();
  }

 private:
  void step() {
    if (calls_++ == kill_at_) ::raise(SIGKILL);
  }
  LocalFileIo file_;
  int kill_at_;
  int calls_ = 0;
};

}  // namespace notebook::testing
