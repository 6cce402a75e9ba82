// A print portal of the tests' own on a private session bus: org.freedesktop.portal.Print's PreparePrint
// and Print, written with sd-bus. PreparePrint is answered on the request path the caller's unique name
// and handle token give, with the code and token the test chose; Print reads the whole file behind the
// descriptor it is handed and keeps its bytes.
#pragma once

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/desktop/print_portal.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"

namespace quillmere::desktop_testing {

struct PrepareCall {
  std::string sender;  // the caller's unique name
  std::string title;
  std::string handle_token;
};

struct PrintCall {
  std::string title;
  std::uint32_t token = 0;
  std::vector<std::uint8_t> bytes;  // read through the descriptor
};

class PrintPortalStandIn {
 public:
  struct Answers {
    std::uint32_t code = 0;       // 0 print, 1 cancelled
    bool give_token = true;       // whether the answer holds "token"
    std::size_t hold_until = 1;   // requests waited for before any is answered, then answered newest first
    std::uint32_t first_token = 100;  // the tokens given, one more for each request
  };

  PrintPortalStandIn(const std::string& address, Answers answers) : answers_(answers) {
    bus_ = connect_service(address, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Print", kVtable, this,
                           {"org.freedesktop.portal.Desktop"});
    thread_ = std::thread([this] { serve(); });
  }
  PrintPortalStandIn(const PrintPortalStandIn&) = delete;
  PrintPortalStandIn& operator=(const PrintPortalStandIn&) = delete;
  ~PrintPortalStandIn() {
    stop_ = true;
    thread_.join();
    sd_bus_flush_close_unref(bus_);
  }

  // What came once `count` calls of the kind came, or what came within ten seconds.
  std::vector<PrepareCall> prepared_when(std::size_t count) {
    std::unique_lock lock(mutex_);
    came_.wait_for(lock, std::chrono::seconds(10), [&] { return prepared_.size() >= count; });
    return prepared_;
  }
  std::vector<PrintCall> printed_when(std::size_t count) {
    std::unique_lock lock(mutex_);
    came_.wait_for(lock, std::chrono::seconds(10), [&] { return printed_.size() >= count; });
    return printed_;
  }

 private:
  static void check(int r, const char* what) {
    if (r < 0) throw std::runtime_error(std::string(what) + " failed");
  }

  // Answers every held request once enough have come, newest first: a caller listening on another
  // request's path would take the wrong answer.
  void answer_held() {
    std::vector<PrepareCall> due;
    {
      const std::lock_guard lock(mutex_);
      if (prepared_.size() < answers_.hold_until || answered_ == prepared_.size()) return;
      due.assign(prepared_.begin() + static_cast<std::ptrdiff_t>(answered_), prepared_.end());
      answered_ = prepared_.size();
    }
    for (std::size_t i = due.size(); i-- > 0;) {
      const PrepareCall& call = due[i];
      const std::string path = portal_request_path(call.sender, call.handle_token);
      const std::uint32_t token = answers_.first_token + static_cast<std::uint32_t>(index_of(call));
      const int r = answers_.give_token
                        ? sd_bus_emit_signal(bus_, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                             "ua{sv}", answers_.code, 1, "token", "u", token)
                        : sd_bus_emit_signal(bus_, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                             "ua{sv}", answers_.code, 0);
      check(r, "emitting Response");
    }
  }

  std::size_t index_of(const PrepareCall& call) {
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < prepared_.size(); ++i)
      if (prepared_[i].handle_token == call.handle_token && prepared_[i].sender == call.sender) return i;
    return 0;
  }

  void serve() {
    while (!stop_) {
      while (sd_bus_process(bus_, nullptr) > 0) {
      }
      answer_held();
      (void)sd_bus_flush(bus_);
      sd_bus_wait(bus_, 10'000);
    }
  }

  static int skip_dictionary(sd_bus_message* m) { return sd_bus_message_skip(m, "a{sv}"); }

  static int prepare_print(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& self = *static_cast<PrintPortalStandIn*>(userdata);
    const char* parent = nullptr;
    const char* title = nullptr;
    int r = sd_bus_message_read(m, "ss", &parent, &title);
    if (r >= 0) r = skip_dictionary(m);
    if (r >= 0) r = skip_dictionary(m);
    if (r < 0) return r;
    PrepareCall call{sd_bus_message_get_sender(m), title, {}};
    if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}")) < 0) return r;
    while ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
      const char* key = nullptr;
      if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
      if (std::string(key) == "handle_token") {
        const char* token = nullptr;
        if ((r = sd_bus_message_read(m, "v", "s", &token)) < 0) return r;
        call.handle_token = token;
      } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
        return r;
      }
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    const std::string path = portal_request_path(call.sender, call.handle_token);
    {
      const std::lock_guard lock(self.mutex_);
      self.prepared_.push_back(std::move(call));
    }
    self.came_.notify_all();
    return sd_bus_reply_method_return(m, "o", path.c_str());
  }

  static int print(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& self = *static_cast<PrintPortalStandIn*>(userdata);
    const char* parent = nullptr;
    const char* title = nullptr;
    int fd = -1;
    int r = sd_bus_message_read(m, "ssh", &parent, &title, &fd);
    if (r < 0) return r;
    PrintCall call{title, 0, {}};
    if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}")) < 0) return r;
    while ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
      const char* key = nullptr;
      if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
      if (std::string(key) == "token") {
        if ((r = sd_bus_message_read(m, "v", "u", &call.token)) < 0) return r;
      } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
        return r;
      }
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    // The descriptor belongs to the message; it is read from its start.
    std::uint8_t chunk[4096];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
      if (got <= 0) break;
      call.bytes.insert(call.bytes.end(), chunk, chunk + got);
      at += got;
    }
    {
      const std::lock_guard lock(self.mutex_);
      self.printed_.push_back(std::move(call));
    }
    self.came_.notify_all();
    return sd_bus_reply_method_return(m, "o", "/org/freedesktop/portal/desktop/request/printed");
  }

  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("PreparePrint", "ssa{sv}a{sv}a{sv}", "o", prepare_print, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Print", "ssha{sv}", "o", print, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };

  Answers answers_;
  sd_bus* bus_ = nullptr;
  std::mutex mutex_;
  std::condition_variable came_;
  std::vector<PrepareCall> prepared_;
  std::vector<PrintCall> printed_;
  std::size_t answered_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace quillmere::desktop_testing
