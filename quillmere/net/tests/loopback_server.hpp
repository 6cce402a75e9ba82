// A web server on loopback for tests: HTTPS with a throw-away authority and certificate made by openssl,
// and plain HTTP, both serving the files of a folder and a few misbehaving addresses (picture_server.py
// lists them).
// The server ends with the object.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace quillmere::testing {

class LoopbackServer {
 public:
  // Serves `folder`, which also takes the certificate and its key. Check `started()`.
  explicit LoopbackServer(std::filesystem::path folder) : folder_(std::move(folder)) {
    // An authority of the test's own, and the server's certificate signed by it.
    const std::string ca = certificates(), ca_key = (folder_ / "ca-key.pem").string();
    const std::string key = (folder_ / "key.pem").string(), request = (folder_ / "server.csr").string();
    const std::string extensions = (folder_ / "server.ext").string();
    std::FILE* ext = std::fopen(extensions.c_str(), "w");
    if (ext == nullptr) return;
    std::fputs("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n", ext);
    std::fclose(ext);
    const std::vector<std::string> curve = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    const int made =
        run(with({"openssl", "req", "-x509"}, with(curve, {"-subj", "/CN=Quillmere test authority", "-addext",
                                                           "basicConstraints=critical,CA:TRUE", "-addext",
                                                           "keyUsage=critical,keyCertSign,cRLSign", "-days", "2",
                                                           "-keyout", ca_key, "-out", ca}))) != 0 ||
                    run(with({"openssl", "req"}, with(curve, {"-subj", "/CN=127.0.0.1", "-keyout", key, "-out", request}))) !=
                        0 ||
                    run({"openssl", "x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
                         "-days", "2", "-extfile", extensions, "-out", (folder_ / "server.pem").string()}) != 0
            ? 1
            : 0;
    if (made != 0) return;
    int to_server[2], from_server[2];
    if (::pipe(to_server) != 0) return;
    if (::pipe(from_server) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_server[1]);
    posix_spawn_file_actions_addclose(&actions, from_server[0]);
    std::vector<std::string> argv = {"python3", QUILLMERE_PICTURE_SERVER, folder_.string(),
                                     (folder_ / "server.pem").string(), key};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const int spawned = posix_spawnp(&server_, "python3", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_server[0]);
    ::close(from_server[1]);
    server_stdin_ = to_server[1];
    FILE* said = ::fdopen(from_server[0], "r");
    if (spawned != 0 || said == nullptr) return;
    if (std::fscanf(said, "PORTS %d %d", &https_port_, &http_port_) != 2) https_port_ = 0;
    std::fclose(said);
  }
  ~LoopbackServer() {
    if (server_stdin_ >= 0) ::close(server_stdin_);  // the server ends on end of input
    if (server_ > 0) ::waitpid(server_, nullptr, 0);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  [[nodiscard]] bool started() const { return https_port_ > 0; }
  [[nodiscard]] std::string secure(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(https_port_) + std::string(path);
  }
  [[nodiscard]] std::string plain(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(http_port_) + std::string(path);
  }
  // The PEM file a client trusts to reach the HTTPS side: the test's own authority.
  [[nodiscard]] std::string certificates() const { return (folder_ / "ca.pem").string(); }

  static int run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::filesystem::path folder_;
  pid_t server_ = 0;
  int server_stdin_ = -1;
  int https_port_ = 0, http_port_ = 0;
};

}  // namespace quillmere::testing
