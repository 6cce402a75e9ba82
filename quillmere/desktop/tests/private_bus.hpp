// A session bus of the tests' own (a dbus-daemon on a socket in a temporary folder, stopped by its
// process id), a small desktop portal on it that answers the Settings interface from a table and
// emits its change signals on request, and the accessibility bus launched on it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quillmere/desktop/session_bus.hpp"

namespace quillmere::desktop_testing {

inline std::filesystem::path make_temporary_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-desktop-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// An environment of a few variables.
inline EnvLookup environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// A program a test starts beside a private bus: run from `argv` with only the variables `env`
// ("NAME=value"), its standard input the read end `input` when one is given (else the test's own), its
// output streams thrown away when `quiet`; the process id, or -1 when it did not start.
inline pid_t spawn_child(std::vector<std::string> argv, std::vector<std::string> env, int input = -1,
                         bool quiet = false) {
  std::vector<char*> args, envp;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// Ends a process the test started, by its id, and waits for it; nothing for none.
inline void stop_child(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = 0;
}

class PrivateBus {
 public:
  // Any user may connect (the daemon refuses root otherwise): the socket lies in a folder only this
  // user can enter.
  PrivateBus() : folder_(make_temporary_folder()) {
    std::ofstream(folder_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << (folder_ / "bus").string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/><allow "
           "user=\"*\"/></policy></busconfig>\n";
    const std::string command = "dbus-daemon --config-file=" + (folder_ / "bus.conf").string() +
                                " --fork --nopidfile --print-pid=3 3>" + (folder_ / "pid").string() +
                                " </dev/null >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("dbus-daemon did not start");
    std::ifstream(folder_ / "pid") >> pid_;
    if (pid_ <= 0) throw std::runtime_error("dbus-daemon gave no process id");
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus() {
    ::kill(pid_, SIGTERM);
    // The daemon unlinks its socket as it ends; removing the folder meanwhile would trip over it.
    for (int i = 0; i < 200 && std::filesystem::exists(folder_ / "bus"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string address() const { return "unix:path=" + (folder_ / "bus").string(); }
  EnvLookup env(std::map<std::string, std::string> more = {}) const {
    more["DBUS_SESSION_BUS_ADDRESS"] = address();
    return environment(std::move(more));
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = 0;
};

// The accessibility bus of a private session bus: at-spi-bus-launcher started
// on it (its socket in the bus's folder, as XDG_RUNTIME_DIR says), ready once
// org.a11y.Bus answers with an address; the registry is started on that bus at
// first use. Stopped by its process id, with the daemon it started.
class AccessibilityBus {
 public:
  static constexpr const char *kLauncher = "/usr/libexec/at-spi-bus-launcher";

  static bool available() { return ::access(kLauncher, X_OK) == 0 && ::access("/usr/bin/python3", X_OK) == 0; }

  explicit AccessibilityBus(const PrivateBus &bus) : bus_(bus) {
    pid_ = spawn_child({kLauncher, "--launch-immediately"},
                       {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "XDG_RUNTIME_DIR=" + bus.folder().string(),
                        "HOME=" + bus.folder().string(), "PATH=/usr/bin:/bin"});
    if (pid_ <= 0) throw std::runtime_error("at-spi-bus-launcher did not start");
    auto session = SessionBus::open(bus.env(), std::chrono::milliseconds(1000));
    if (!session) throw std::runtime_error(session.error());
    for (int i = 0; i < 100; ++i) {
      sd_bus_message *reply = nullptr;
      if (sd_bus_call_method(session->get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                             &reply, "") >= 0) {
        const char *address = nullptr;
        if (sd_bus_message_read(reply, "s", &address) >= 0 && address != nullptr) address_ = address;
        sd_bus_message_unref(reply);
        if (!address_.empty()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    throw std::runtime_error("the accessibility bus gave no address");
  }
  AccessibilityBus(const AccessibilityBus &) = delete;
  AccessibilityBus &operator=(const AccessibilityBus &) = delete;
  ~AccessibilityBus() { stop(); }

  const std::string &address() const { return address_; }
  // The variables a client of this bus runs with.
  std::string client_environment() const {
    return "env -i PATH=/usr/bin:/bin HOME=" + bus_.folder().string() + " XDG_RUNTIME_DIR=" + bus_.folder().string() +
           " DBUS_SESSION_BUS_ADDRESS=" + bus_.address() + " ";
  }

 private:
  void stop() { stop_child(pid_); }
  const PrivateBus &bus_;
  pid_t pid_ = 0;
  std::string address_;
};

// A connection of a service the tests stand in for, to the bus at `address`, serving the objects
// `vtable` describes at `path` under `interface` and owning `names`.
inline sd_bus* connect_service(const std::string& address, const char* path, const char* interface,
                               const sd_bus_vtable* vtable, void* userdata, const std::vector<std::string>& names) {
  sd_bus* bus = nullptr;
  const auto check = [](int r, const char* what) {
    if (r < 0) throw std::runtime_error(std::string(what) + " failed");
  };
  check(sd_bus_new(&bus), "sd_bus_new");
  check(sd_bus_set_address(bus, address.c_str()), "sd_bus_set_address");
  check(sd_bus_set_bus_client(bus, 1), "sd_bus_set_bus_client");
  check(sd_bus_start(bus), "sd_bus_start");
  check(sd_bus_add_object_vtable(bus, nullptr, path, interface, vtable, userdata), "sd_bus_add_object_vtable");
  for (const std::string& name : names) check(sd_bus_request_name(bus, name.c_str(), 0), "sd_bus_request_name");
  return bus;
}

struct PortalSetting {
  std::string name_space;
  std::string key;
  PortalValue value;
};

// How the portal answers ReadOne: as a current portal, not at all (an older one, with Read alone), or
// with an error while Read still answers.
enum class ReadOne : std::uint8_t { Answers, Missing, Fails };

// The portal's Settings interface on /org/freedesktop/portal/desktop: ReadOne as `read_one` says, and
// Read with its doubled variant. Also serves KWin's supportInformation on /KWin and the file manager's
// ShowItems on /org/freedesktop/FileManager1, reachable under the names asked for, and emits signals on
// request.
class FakePortal {
 public:
  FakePortal(const std::string& address, std::vector<PortalSetting> settings, ReadOne read_one = ReadOne::Answers,
             std::vector<std::string> names = {"org.freedesktop.portal.Desktop"})
      : settings_(std::move(settings)), read_one_fails_(read_one == ReadOne::Fails) {
    bus_ = connect_service(address, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                           read_one == ReadOne::Missing ? kOldVtable : kVtable, this, names);
    check(sd_bus_add_object_vtable(bus_, nullptr, "/KWin", "org.kde.KWin", kKWinVtable, this), "KWin's object");
    check(sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                                   kFileManagerVtable, this),
          "the file manager's object");
    thread_ = std::thread([this] { serve(); });
  }
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;
  ~FakePortal() {
    stop_ = true;
    thread_.join();
    sd_bus_flush_close_unref(bus_);
  }

  // Emitted by the portal's own thread within its next turn (about 10 ms), in the order asked.
  void emit_setting_changed(const std::string& name_space, const std::string& key, const PortalValue& value) {
    queue([name_space, key, value](sd_bus* bus) {
      if (const auto* number = std::get_if<std::uint32_t>(&value))
        return sd_bus_emit_signal(bus, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                  "SettingChanged", "ssv", name_space.c_str(), key.c_str(), "u", *number);
      return sd_bus_emit_signal(bus, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                "SettingChanged", "ssv", name_space.c_str(), key.c_str(), "s",
                                std::get<std::string>(value).c_str());
    });
  }

  // What ReadOne and Read answer for the setting from now on.
  void set_setting(const std::string& name_space, const std::string& key, const PortalValue& value) {
    const std::lock_guard lock(mutex_);
    for (PortalSetting& setting : settings_)
      if (setting.name_space == name_space && setting.key == key) {
        setting.value = value;
        return;
      }
    settings_.push_back({name_space, key, value});
  }

  // What KWin's supportInformation answers.
  void set_kwin_support(std::string text) {
    const std::lock_guard lock(mutex_);
    kwin_support_ = std::move(text);
  }

  // The URIs and start-up identifiers of every ShowItems call so far.
  std::vector<std::pair<std::vector<std::string>, std::string>> shown_items() {
    const std::lock_guard lock(mutex_);
    return shown_;
  }

  void emit_kwin_reload() {
    queue([](sd_bus* bus) { return sd_bus_emit_signal(bus, "/KWin", "org.kde.KWin", "reloadConfig", ""); });
  }

 private:
  static void check(int r, const char* what) {
    if (r < 0) throw std::runtime_error(std::string(what) + " failed");
  }

  void queue(std::function<int(sd_bus*)> emit) {
    const std::lock_guard lock(mutex_);
    pending_.push_back(std::move(emit));
  }

  // The connection is this thread's alone; other threads hand it signals to send through `pending_`.
  void serve() {
    while (!stop_) {
      std::vector<std::function<int(sd_bus*)>> emits;
      {
        const std::lock_guard lock(mutex_);
        emits.swap(pending_);
      }
      for (const auto& emit : emits) check(emit(bus_), "emitting a signal");
      while (sd_bus_process(bus_, nullptr) > 0) {
      }
      sd_bus_wait(bus_, 10'000);
    }
    (void)sd_bus_flush(bus_);
  }

  std::optional<PortalValue> find(const char* name_space, const char* key) {
    const std::lock_guard lock(mutex_);
    for (const PortalSetting& setting : settings_)
      if (setting.name_space == name_space && setting.key == key) return setting.value;
    return std::nullopt;
  }

  static int append_value(sd_bus_message* reply, const PortalValue& value) {
    if (const auto* number = std::get_if<std::uint32_t>(&value)) return sd_bus_message_append(reply, "v", "u", *number);
    return sd_bus_message_append(reply, "v", "s", std::get<std::string>(value).c_str());
  }

  static int answer(sd_bus_message* call, void* userdata, bool doubled) {
    const char* name_space = nullptr;
    const char* key = nullptr;
    int r = sd_bus_message_read(call, "ss", &name_space, &key);
    if (r < 0) return r;
    const std::optional<PortalValue> setting = static_cast<FakePortal*>(userdata)->find(name_space, key);
    if (!setting)
      return sd_bus_reply_method_errorf(call, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
    sd_bus_message* reply = nullptr;
    if ((r = sd_bus_message_new_method_return(call, &reply)) < 0) return r;
    if (doubled) {
      r = sd_bus_message_open_container(reply, SD_BUS_TYPE_VARIANT, "v");
      if (r >= 0) r = append_value(reply, *setting);
      if (r >= 0) r = sd_bus_message_close_container(reply);
    } else {
      r = append_value(reply, *setting);
    }
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }
  static int read_one(sd_bus_message* call, void* userdata, sd_bus_error*) {
    if (static_cast<FakePortal*>(userdata)->read_one_fails_)
      return sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.Failed", "ReadOne is out of order");
    return answer(call, userdata, false);
  }
  static int read(sd_bus_message* call, void* userdata, sd_bus_error*) { return answer(call, userdata, true); }
  static int support_information(sd_bus_message* call, void* userdata, sd_bus_error*) {
    auto* self = static_cast<FakePortal*>(userdata);
    std::string text;
    {
      const std::lock_guard lock(self->mutex_);
      text = self->kwin_support_;
    }
    return sd_bus_reply_method_return(call, "s", text.c_str());
  }
  static int show_items(sd_bus_message* call, void* userdata, sd_bus_error*) {
    char** uris = nullptr;
    const char* startup = nullptr;
    int r = sd_bus_message_read_strv(call, &uris);
    if (r >= 0) r = sd_bus_message_read(call, "s", &startup);
    std::vector<std::string> list;
    for (char** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
      list.emplace_back(*uri);
      std::free(*uri);
    }
    std::free(uris);
    if (r < 0) return r;
    auto* self = static_cast<FakePortal*>(userdata);
    {
      const std::lock_guard lock(self->mutex_);
      self->shown_.emplace_back(std::move(list), startup);
    }
    return sd_bus_reply_method_return(call, "");
  }

  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("ReadOne", "ss", "v", read_one, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Read", "ss", "v", read, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
      SD_BUS_VTABLE_END,
  };
  static constexpr sd_bus_vtable kKWinVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("supportInformation", "", "s", support_information, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("reloadConfig", "", 0),
      SD_BUS_VTABLE_END,
  };
  static constexpr sd_bus_vtable kFileManagerVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("ShowItems", "ass", "", show_items, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  static constexpr sd_bus_vtable kOldVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Read", "ss", "v", read, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
      SD_BUS_VTABLE_END,
  };

  sd_bus* bus_ = nullptr;
  std::vector<PortalSetting> settings_;
  const bool read_one_fails_;
  std::string kwin_support_;
  std::vector<std::pair<std::vector<std::string>, std::string>> shown_;
  std::mutex mutex_;
  std::vector<std::function<int(sd_bus*)>> pending_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace quillmere::desktop_testing
