#include "quillmere/window/x11_selection.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <cstring>

namespace quillmere::clipboard_detail {

struct X11Selection::Connection {
  Display* display = nullptr;
  ::Window window = 0;
  Atom clipboard = 0, targets = 0, incr = 0, property = 0;

  ~Connection() {
    if (display == nullptr) return;
    if (window != 0) XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
};

namespace x11_selection_detail {

constexpr auto kPatience = std::chrono::seconds(1);

struct Property {
  Atom type = 0;
  int format = 0;
  std::vector<std::uint8_t> bytes;  // as Xlib returns them: format 32 items are longs
};

// The next event of our window that `wanted` accepts; the others are dropped.
template <class Wanted>
std::expected<XEvent, std::string> wait_for(X11Selection::Connection& c, const std::function<void()>& pump,
                                            Wanted wanted) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    while (XPending(c.display) > 0) {
      XEvent event;
      XNextEvent(c.display, &event);
      if (wanted(event)) return event;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return std::unexpected(std::string("The clipboard's owner did not answer in time"));
    if (pump) pump();
    pollfd ready{.fd = ConnectionNumber(c.display), .events = POLLIN, .revents = 0};
    (void)::poll(&ready, 1, 5);
  }
}

// Takes the whole property and deletes it, which asks an INCR sender for its next chunk.
std::expected<Property, std::string> take_property(X11Selection::Connection& c) {
  Property got;
  long offset = 0;
  for (;;) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c.display, c.window, c.property, offset, 1L << 20, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success)
      return std::unexpected(std::string("Cannot read the clipboard's answer"));
    const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    if (data != nullptr) {
      got.bytes.insert(got.bytes.end(), data, data + items * unit);
      XFree(data);
    }
    got.type = type;
    got.format = format;
    offset += static_cast<long>(items * static_cast<unsigned long>(format) / 32);
    if (got.bytes.size() > kMaxSelectionBytes) {
      XDeleteProperty(c.display, c.window, c.property);
      return std::unexpected(std::string("The clipboard's content is larger than 256 MiB"));
    }
    if (after == 0 || items == 0) break;
  }
  XDeleteProperty(c.display, c.window, c.property);
  XFlush(c.display);
  return got;
}

// Asks for the selection as `target` and takes the answer whole, in chunks when the owner sends it so.
std::expected<Property, std::string> convert(X11Selection::Connection& c, Atom target,
                                             const std::function<void()>& pump) {
  // A late answer to an earlier read must not be taken for this one's.
  XDeleteProperty(c.display, c.window, c.property);
  XSync(c.display, False);
  while (XPending(c.display) > 0) {
    XEvent stale;
    XNextEvent(c.display, &stale);
  }
  XConvertSelection(c.display, c.clipboard, target, c.property, c.window, CurrentTime);
  XFlush(c.display);
  auto answered = wait_for(c, pump, [&](const XEvent& e) {
    return e.type == SelectionNotify && e.xselection.requestor == c.window && e.xselection.selection == c.clipboard &&
           e.xselection.target == target;
  });
  if (!answered) return std::unexpected(answered.error());
  if (answered->xselection.property == None) return Property{};
  auto first = take_property(c);
  if (!first || first->type != c.incr) return first;

  Property whole;
  for (;;) {
    auto chunk_ready = wait_for(c, pump, [&](const XEvent& e) {
      return e.type == PropertyNotify && e.xproperty.window == c.window && e.xproperty.atom == c.property &&
             e.xproperty.state == PropertyNewValue;
    });
    if (!chunk_ready) return std::unexpected(chunk_ready.error());
    auto chunk = take_property(c);
    if (!chunk) return chunk;
    if (chunk->bytes.empty()) return whole;
    whole.type = chunk->type;
    whole.format = chunk->format;
    whole.bytes.insert(whole.bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
    if (whole.bytes.size() > kMaxSelectionBytes)
      return std::unexpected(std::string("The clipboard's content is larger than 256 MiB"));
  }
}

Atom atom(X11Selection::Connection& c, std::string_view name) {
  return XInternAtom(c.display, std::string(name).c_str(), False);
}

}  // namespace x11_selection_detail

std::string display_name(void* display) { return DisplayString(static_cast<Display*>(display)); }

X11Selection::X11Selection(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}
X11Selection::~X11Selection() = default;

std::expected<std::unique_ptr<X11Selection>, std::string> X11Selection::open(const std::string& display_name) {
  auto c = std::make_unique<Connection>();
  c->display = XOpenDisplay(display_name.c_str());
  if (c->display == nullptr)
    return std::unexpected("Cannot open the system clipboard: no connection to the X display \"" + display_name +
                           "\"");
  c->window = XCreateSimpleWindow(c->display, DefaultRootWindow(c->display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(c->display, c->window, PropertyChangeMask);
  c->clipboard = x11_selection_detail::atom(*c, "CLIPBOARD");
  c->targets = x11_selection_detail::atom(*c, "TARGETS");
  c->incr = x11_selection_detail::atom(*c, "INCR");
  c->property = x11_selection_detail::atom(*c, "QUILLMERE_CLIPBOARD");
  return std::unique_ptr<X11Selection>(new X11Selection(std::move(c)));
}

std::expected<std::vector<std::string_view>, std::string> X11Selection::offered(
    std::span<const std::string_view> wanted, const std::function<void()>& pump) {
  if (XGetSelectionOwner(c_->display, c_->clipboard) == None) return std::vector<std::string_view>{};
  auto answer = x11_selection_detail::convert(*c_, c_->targets, pump);
  if (!answer) return std::unexpected(answer.error());
  std::vector<Atom> listed;
  if (answer->format == 32) {
    listed.resize(answer->bytes.size() / sizeof(long));
    std::memcpy(listed.data(), answer->bytes.data(), listed.size() * sizeof(long));
  }
  // Atoms are compared, never named: a bad atom from the owner would be an X error, which ends a client.
  std::vector<std::string_view> found;
  for (const std::string_view name : wanted) {
    const Atom one = x11_selection_detail::atom(*c_, name);
    for (const Atom a : listed)
      if (a == one) {
        found.push_back(name);
        break;
      }
  }
  return found;
}

std::expected<std::vector<std::uint8_t>, std::string> X11Selection::read(std::string_view target,
                                                                         const std::function<void()>& pump) {
  auto answer = x11_selection_detail::convert(*c_, x11_selection_detail::atom(*c_, target), pump);
  if (!answer) return std::unexpected(answer.error());
  return std::move(answer->bytes);
}

}  // namespace quillmere::clipboard_detail
