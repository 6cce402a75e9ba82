// The running program's benchmarks on the long page: a replay sandbox with the long section written into
// it.
#pragma once

#include <string>

#include "bench/long_section.hpp"
#include "bench/program_run.hpp"

namespace bench_support {

struct LongPageReplay {
  onestore::bench::ReplaySetup replay;
  std::string section;  // the section file's path
};

// The sandbox of `who` with the replay script `text` named `name`, and the long section beside it.
inline LongPageReplay long_page_replay(const char* who, const std::string& name, const std::string& text) {
  LongPageReplay made{onestore::bench::ReplaySetup::make(who, name, text), {}};
  made.section = write_long_section(made.replay.sandbox.folder);
  return made;
}

}  // namespace bench_support
