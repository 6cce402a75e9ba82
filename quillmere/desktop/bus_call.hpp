// What this layer's sd-bus calls share: the error record, the message built and the reply, freed on
// every path out of a call, and the text a failure is shown with.
#pragma once

#include <systemd/sd-bus.h>

#include <cstring>
#include <string>

namespace quillmere {

// The system's text of a negative errno, as sd-bus returns them.
inline std::string bus_errno_text(int negative_errno) { return std::strerror(-negative_errno); }

struct BusCall {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* message = nullptr;
  sd_bus_message* reply = nullptr;
  BusCall() = default;
  BusCall(const BusCall&) = delete;
  BusCall& operator=(const BusCall&) = delete;
  ~BusCall() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(message);
    sd_bus_message_unref(reply);
  }
  // The bus's message for the failure `r`, else the error's name, else the system's text.
  std::string text(int r) const {
    if (error.message != nullptr) return error.message;
    if (error.name != nullptr) return error.name;
    return bus_errno_text(r);
  }
};

}  // namespace quillmere
