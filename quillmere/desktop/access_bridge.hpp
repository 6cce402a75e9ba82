// The window's accessibility tree served to assistive technology over the
// accessibility bus (AT-SPI), in a small layer of our own over sd-bus.
//
// The bridge knows nothing of notebooks. It is handed trees of the toolkit's
// node records: tree 0 the window's (its node 0 the window), and further trees
// that a node of another tree grafts in (its `grafted_tree` names the tree and
// that tree's root, which becomes the node's one child). It keeps a copy under
// a mutex, answers the bus from its own thread (Accessible, Application,
// Component, Action, EditableText for text entries, and the Cache object
// clients ask for first), and emits the changes of every new version: children
// added and removed, names, descriptions and values, and the states that flip
// (the focus among them).
//
// An action a client asks for is handed to the request sink on the bridge's
// thread; the sink posts it to the UI thread. Extents are window coordinates in
// device pixels (the window's place on the screen is not known on every
// desktop), for screen and window requests alike.
//
// The bridge runs when the accessibility bus is reachable: the session bus's
// org.a11y.Bus answers with an address and that bus accepts the connection. The
// registry's own state (IsEnabled) is not asked: a reader started after the
// program still finds it. Without a bus `connect` fails after one short wait.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/desktop/session_bus.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// A node: the tree it lies in and its id there.
struct AccessTarget {
  std::uint64_t tree = 0;
  std::uint64_t node = 0;
  friend auto operator<=>(const AccessTarget &, const AccessTarget &) = default;
};

// What a client asks of a node. Click and Focus carry nothing, SetValue and
// ReplaceSelectedText a text, SetTextSelection the anchor and focus as (text
// run, character index).
enum class AccessRequestKind : std::uint8_t { Click, Focus, SetValue, ReplaceSelectedText, SetTextSelection };

struct AccessSelectionEnd {
  AccessTarget run;
  std::uint64_t index = 0;
  friend bool operator==(const AccessSelectionEnd &, const AccessSelectionEnd &) = default;
};

struct AccessRequest {
  AccessTarget target;
  AccessRequestKind kind = AccessRequestKind::Click;
  std::optional<std::string> text;
  std::optional<std::pair<AccessSelectionEnd, AccessSelectionEnd>> selection;  // anchor, focus
  friend bool operator==(const AccessRequest &, const AccessRequest &) = default;
};

// "Click 0/12" and the like: the kind, the node, and the data when there is
// some.
std::string access_request_text(const AccessRequest &request);

// The platform's role of a toolkit role, and its name as clients spell it
// ("push button").
std::uint32_t access_platform_role(std::uint8_t role);
std::string_view access_role_name(std::uint8_t role);

// The trees as last handed over, merged: an update replaces the nodes it
// carries, and nodes that can no longer be reached from the window are dropped.
class AccessForest {
 public:
  void merge(std::uint64_t tree, const ui::AccessUpdate &update);
  // Forgets a tree (and the nodes that lie in it).
  void drop(std::uint64_t tree);

  const ui::AccessNode *find(AccessTarget target) const;
  // The node's children, a grafted tree's root in place of the grafting node's
  // own.
  std::vector<AccessTarget> children(AccessTarget target) const;
  std::optional<AccessTarget> parent(AccessTarget target) const;
  // The focus: the window tree's, handed on into the tree a focused grafting
  // node carries.
  std::optional<AccessTarget> focus() const;
  // Every reachable node, depth first from the window, parent before children,
  // with its depth.
  std::vector<std::pair<AccessTarget, int>> walk() const;

  friend bool operator==(const AccessForest &, const AccessForest &) = default;

 private:
  void prune();
  std::map<AccessTarget, ui::AccessNode> nodes_;
  std::map<std::uint64_t, std::uint64_t> focus_;  // tree → node
  std::map<std::uint64_t, std::uint64_t> roots_;  // tree → root node
};

// The platform events that turn `before` into `after`, as (node, event name,
// detail, number) — for instance ({0, 7}, "StateChanged", "focused", 1) — in a
// stable order. Exposed for the tests.
struct AccessChange {
  AccessTarget target;
  std::string signal;
  std::string detail;
  int number = 0;
  std::optional<AccessTarget> child;  // ChildrenChanged
  std::optional<std::string> text;    // PropertyChange
  friend bool operator==(const AccessChange &, const AccessChange &) = default;
};
std::vector<AccessChange> access_changes(const AccessForest &before, const AccessForest &after);

class AccessBridge {
 public:
  using RequestSink = std::function<void(AccessRequest)>;

  // Finds the accessibility bus through the session bus, connects, registers
  // the application and embeds its root in the registry's desktop. `name` is
  // the application's name as clients list it.
  [[nodiscard]] static std::expected<std::unique_ptr<AccessBridge>, std::string> connect(
      const EnvLookup &env, std::string name, RequestSink sink,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(250));
  AccessBridge(const AccessBridge &) = delete;
  AccessBridge &operator=(const AccessBridge &) = delete;
  ~AccessBridge();

  // A new version of a tree (0 the window's); its changes are emitted within
  // the bridge's next turn.
  void update(std::uint64_t tree, const ui::AccessUpdate &update);
  void drop(std::uint64_t tree);
  AccessForest snapshot() const;

  struct Impl;

 private:
  explicit AccessBridge(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillmere
