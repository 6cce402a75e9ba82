// Reading from a share with the SMB client, measured against smbclient on the same server in the same
// run, signed and encrypted.
//
// SmbReadFile reads a 64 MiB section file whole with smb_read_file (several READs in flight, up to 1 MiB
// each); SmbclientGet fetches the same file with smbclient's `get`, timed as the `get` of the file less
// a `get` of an empty file, so that smbclient's start-up, sign-in and tree connection are subtracted.
// The file is a new section whose header's expected length says 64 MiB, padded with zeros to that
// length: the reads take the path of a large section while parsing it stays negligible.
// FetchHeader is smb_fetch_header (CREATE, READ of 1024 bytes and CLOSE in one compound) against Echo,
// one ECHO exchange on the same connection. The ratios are printed after the runs: the read rate over
// smbclient's should be at least 0.5, the header fetch's time over the ECHO's at most 1.5. Beside them,
// OpenClose (the same CREATE with a CLOSE, no READ) and ReadOpen (a READ of 1024 bytes from a file
// opened once) show where the fetch's time goes: each costs the client one exchange like the ECHO, so
// what they cost beyond it is the server's. With smbd on loopback the fetch costs about what OpenClose
// does: the server's opening and closing of the file, not the client, is what keeps it above 1.5.
//
// ReadFileLimited reads the same 64 MiB file with smb_read_file_limited, the whole-file read of any file
// (several READs as large as the session allows in flight); its baseline in the same run, ReadAtLarge,
// opens the file and reads it with smb_read_at into fresh memory, 1 MiB asked at a time (the largest READ
// the client sends), one in flight, until a READ finds the end. Their ratio, the limited
// read's rate over the baseline's, should be at least 1.
//
// The benchmark starts its own smbd like the tests do, which needs root; elsewhere it says so and
// reports nothing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "notebook/smb/compound.hpp"
#include "notebook/smb/files.hpp"
#include "notebook/smb/snapshot.hpp"
#include "notebook/smb/tests/test_server.hpp"
#include "onestore/read/header.hpp"
#include "onestore/write/create.hpp"

namespace {

using namespace notebook;
using namespace notebook::smb;
using testing::ServerKind;

constexpr std::uint64_t kFileBytes = std::uint64_t{64} << 20;

struct Setup {
  const testing::TestServer* server = nullptr;
  std::shared_ptr<ShareConnection> connection;
};

bool write_files(const testing::TestServer& server) {
  auto image = onestore::create_section_image("Bench.one", std::nullopt);
  if (!image) return false;
  for (int i = 0; i < 8; ++i) {
    (*image)[onestore::header_offset::cbExpectedFileLength + i] = static_cast<std::uint8_t>(kFileBytes >> (8 * i));
  }
  image->resize(kFileBytes, 0);
  std::filesystem::create_directories(server.share_path() + "/bench");
  std::ofstream(server.share_path() + "/bench/big.one", std::ios::binary)
      .write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
  std::ofstream(server.share_path() + "/bench/empty.one", std::ios::binary);
  return true;
}

Setup& setup(ServerKind kind) {
  static std::map<ServerKind, Setup> setups;
  auto [it, fresh] = setups.try_emplace(kind);
  if (fresh) {
    it->second.server = testing::server(kind);
    if (it->second.server && write_files(*it->second.server)) {
      auto c = connect_share(it->second.server->address(), "notes",
                             SmbCredentials{testing::kUser, testing::kPassword, ""}, Timeout{30, 0});
      if (c) it->second.connection = *c;
    }
  }
  return it->second;
}

std::optional<double> smbclient_seconds(const testing::TestServer& server, const char* name) {
  auto start = std::chrono::steady_clock::now();
  auto run = testing::run_program({"smbclient", "-p", std::to_string(server.port), "//127.0.0.1/notes", "-U",
                                   std::string(testing::kUser) + "%" + testing::kPassword, "-m", "SMB3", "-c",
                                   std::string("get bench/") + name + " /dev/null"});
  if (run.status != 0) return std::nullopt;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SmbReadFile(benchmark::State& state, ServerKind kind) {
  Setup& s = setup(kind);
  if (!s.connection) return state.SkipWithError("no connection to the server");
  for (auto _ : state) {
    auto bytes = smb_read_file(*s.connection, "bench/big.one", kFileBytes * 2);
    if (!bytes || bytes->size() != kFileBytes) return state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void ReadFileLimited(benchmark::State& state, ServerKind kind) {
  Setup& s = setup(kind);
  if (!s.connection) return state.SkipWithError("no connection to the server");
  for (auto _ : state) {
    auto bytes = smb_read_file_limited(*s.connection, "bench/big.one", kFileBytes);
    if (!bytes || bytes->size() != kFileBytes) return state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void ReadAtLarge(benchmark::State& state, ServerKind kind) {
  constexpr std::size_t kAsk = std::size_t{1} << 20;
  Setup& s = setup(kind);
  if (!s.connection) return state.SkipWithError("no connection to the server");
  for (auto _ : state) {
    // Fresh memory each time, as a read of the whole file hands back.
    const auto memory = std::make_unique_for_overwrite<std::uint8_t[]>(kFileBytes + kAsk);
    const std::span buffer(memory.get(), kFileBytes + kAsk);
    auto file = smb_open_file(*s.connection, "bench/big.one", access::GenericRead, share_access::Read,
                              disposition::Open, create_option::NonDirectoryFile);
    if (!file) return state.SkipWithError("the CREATE failed");
    std::size_t at = 0;
    for (;;) {
      auto count = smb_read_at(*file, at, std::span(buffer).subspan(at, kAsk));
      if (!count) return state.SkipWithError("the READ failed");
      if (*count == 0) break;
      at += *count;
    }
    if (at != kFileBytes || !close_share_file(std::move(*file))) return state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void SmbclientGet(benchmark::State& state, ServerKind kind) {
  Setup& s = setup(kind);
  if (!s.server) return state.SkipWithError("no server");
  for (auto _ : state) {
    auto full = smbclient_seconds(*s.server, "big.one");
    auto empty = smbclient_seconds(*s.server, "empty.one");
    if (!full || !empty) return state.SkipWithError("smbclient failed");
    state.SetIterationTime(std::max(*full - *empty, 1e-6));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void FetchHeader(benchmark::State& state, ServerKind kind) {
  Setup& s = setup(kind);
  if (!s.connection) return state.SkipWithError("no connection to the server");
  for (auto _ : state) {
    auto header = smb_fetch_header(*s.connection, "bench/big.one");
    if (!header) return state.SkipWithError("the fetch failed");
    benchmark::DoNotOptimize(header->size);
  }
}

void Echo(benchmark::State& state, ServerKind kind) {
  Setup& s = setup(kind);
  if (!s.connection) return state.SkipWithError("no connection to the server");
  for (auto _ : state) {
    auto answer = detail::single_exchange(*s.connection, SmbRequest{command::Echo, encode_reserved4(), 0, 1, false});
    if (!answer) return state.SkipWithError("the ECHO failed");
  }
}

// CREATE and CLOSE of the same file in one compound, with the header fetch's CREATE: the server's
// opening and closing of the file without the READ.
void OpenClose(benchmark::State& state, ServerKind kind) {
  Setup& s = setup(kind);
  if (!s.connection) return state.SkipWithError("no connection to the server");
  CreateRequest create;
  create.name = share_relative_name("bench/big.one");
  create.desired_access = access::GenericRead;
  create.share_access = share_access::All;
  create.disposition = disposition::Open;
  create.options = create_option::NonDirectoryFile;
  for (auto _ : state) {
    std::vector<CompoundRequest> requests;
    requests.push_back(CompoundRequest{command::Create, encode_create(create), 1});
    requests.push_back(CompoundRequest{command::Close, encode_close(kRelatedFileId), 1});
    auto entries = smb_compound(*s.connection, std::move(requests));
    if (!entries || entries->size() != 2 || !(*entries)[0] || !(*entries)[1]) {
      return state.SkipWithError("the CREATE and CLOSE failed");
    }
  }
}

// READ of the header's 1024 bytes from a file opened once: one exchange of the client's whole path,
// signing or encryption included, whose work on the server is a read from its page cache.
void ReadOpen(benchmark::State& state, ServerKind kind) {
  Setup& s = setup(kind);
  if (!s.connection) return state.SkipWithError("no connection to the server");
  auto file = smb_open_file(*s.connection, "bench/big.one", access::GenericRead, share_access::All, disposition::Open,
                            create_option::NonDirectoryFile);
  if (!file) return state.SkipWithError("the CREATE failed");
  std::array<std::uint8_t, 1024> buffer{};
  for (auto _ : state) {
    auto count = smb_read_at(*file, 0, buffer);
    if (!count || *count != buffer.size()) return state.SkipWithError("the READ failed");
  }
  if (!close_share_file(std::move(*file))) state.SkipWithError("the CLOSE failed");
}

BENCHMARK_CAPTURE(SmbReadFile, Signed, ServerKind::Signed)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(SmbclientGet, Signed, ServerKind::Signed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
BENCHMARK_CAPTURE(SmbReadFile, Encrypted, ServerKind::Encrypted)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(SmbclientGet, Encrypted, ServerKind::Encrypted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
// Rates by wall time: the caller mostly waits on the server, which its own CPU time does not show.
BENCHMARK_CAPTURE(ReadFileLimited, Signed, ServerKind::Signed)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(ReadAtLarge, Signed, ServerKind::Signed)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(ReadFileLimited, Encrypted, ServerKind::Encrypted)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(ReadAtLarge, Encrypted, ServerKind::Encrypted)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(FetchHeader, Signed, ServerKind::Signed)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Echo, Signed, ServerKind::Signed)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenClose, Signed, ServerKind::Signed)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReadOpen, Signed, ServerKind::Signed)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FetchHeader, Encrypted, ServerKind::Encrypted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Echo, Encrypted, ServerKind::Encrypted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenClose, Encrypted, ServerKind::Encrypted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReadOpen, Encrypted, ServerKind::Encrypted)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's real time per iteration and byte rate for the ratios, by "<benchmark>/<kind>";
// with repetitions the median counts.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const std::string& name = run.run_name.function_name;
      if (!median && medians_.count(name)) continue;
      if (median) medians_.insert(name);
      times[name] = run.GetAdjustedRealTime();
      if (auto rate = run.counters.find("bytes_per_second"); rate != run.counters.end()) rates[name] = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, double> rates;

 private:
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (auto why = testing::servers_unavailable()) {
    std::printf("smb_read: skipped: %s\n", why->c_str());
    return 0;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto find = [](const std::map<std::string, double>& values, const std::string& name) -> std::optional<double> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
  for (std::string kind : {"Signed", "Encrypted"}) {
    auto read = find(reporter.rates, "SmbReadFile/" + kind);
    auto get = find(reporter.rates, "SmbclientGet/" + kind);
    if (read && get && *get > 0) {
      std::printf("ratio (%s smb_read_file rate / smbclient get rate): %.2f\n", kind.c_str(), *read / *get);
    }
    auto limited = find(reporter.rates, "ReadFileLimited/" + kind);
    auto read_at = find(reporter.rates, "ReadAtLarge/" + kind);
    if (limited && read_at && *read_at > 0) {
      std::printf("ratio (%s smb_read_file_limited rate / smb_read_at 1 MiB loop rate): %.2f\n", kind.c_str(),
                  *limited / *read_at);
    }
    auto fetch = find(reporter.times, "FetchHeader/" + kind);
    auto echo = find(reporter.times, "Echo/" + kind);
    if (fetch && echo && *echo > 0) {
      std::printf("ratio (%s smb_fetch_header time / ECHO time): %.2f\n", kind.c_str(), *fetch / *echo);
    }
    // Where the header fetch's time goes: a READ on an open file costs about an ECHO (the client's path
    // and a trivial answer), so what the fetch costs beyond that is the server opening and closing the file.
    auto open_close = find(reporter.times, "OpenClose/" + kind);
    auto open_read = find(reporter.times, "ReadOpen/" + kind);
    if (open_read && echo && *echo > 0) {
      std::printf("ratio (%s READ of an open file time / ECHO time): %.2f\n", kind.c_str(), *open_read / *echo);
    }
    if (open_close && echo && *echo > 0) {
      std::printf("ratio (%s CREATE and CLOSE time / ECHO time): %.2f\n", kind.c_str(), *open_close / *echo);
    }
    if (fetch && open_close && *open_close > 0) {
      std::printf("ratio (%s smb_fetch_header time / CREATE and CLOSE time): %.2f\n", kind.c_str(),
                  *fetch / *open_close);
    }
  }
  for (const auto& [name, rate] : reporter.rates) std::printf("  rate %s: %.1f MiB/s\n", name.c_str(), rate / (1 << 20));
  testing::stop_servers();
  return 0;
}
