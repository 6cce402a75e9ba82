// The desktop's keyring daemon, started by a test on its private session bus (PrivateBus): its login
// keyring made in the bus's folder and unlocked with a test password given on its standard input, ready
// once it owns the Secret Service's name; stopped by its process id.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/desktop/session_bus.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"

namespace quillmere::desktop_testing {

class KeyringDaemon {
 public:
  static bool available() {
    return find_program("gnome-keyring-daemon").has_value() && find_program("secret-tool").has_value() &&
           find_program("dbus-daemon").has_value();
  }
  explicit KeyringDaemon(const desktop_testing::PrivateBus& bus) {
    const std::filesystem::path home = bus.folder();
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = spawn_child({find_program("gnome-keyring-daemon")->string(), "--foreground", "--unlock",
                        "--components=secrets"},
                       {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "HOME=" + home.string(),
                        "XDG_DATA_HOME=" + (home / "data").string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                        "XDG_RUNTIME_DIR=" + home.string(), "PATH=/usr/bin:/bin"},
                       input[0], true);
    ::close(input[0]);
    if (pid_ <= 0) {
      ::close(input[1]);
      throw std::runtime_error("gnome-keyring-daemon did not start");
    }
    const std::string unlock_password = "keyring test password";
    if (::write(input[1], unlock_password.data(), unlock_password.size()) < 0) {
      ::close(input[1]);
      throw std::runtime_error("the keyring daemon took no password");
    }
    ::close(input[1]);
    auto session = SessionBus::open(bus.env(), std::chrono::milliseconds(1000));
    if (!session) throw std::runtime_error(session.error());
    for (int i = 0; i < 200; ++i) {
      if (bus_name_has_owner(*session, "org.freedesktop.secrets")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    stop();
    throw std::runtime_error("the keyring daemon never took its name");
  }
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;
  ~KeyringDaemon() { stop(); }

 private:
  void stop() { stop_child(pid_); }
  pid_t pid_ = 0;
};

}  // namespace quillmere::desktop_testing
