// The accessibility bridge; see the header.
//
// Index
//   requests and roles
//   the forest and its changes
//   the bus side: paths, references, states
//   the interfaces
//   connecting, the thread
#include "quillmere/desktop/access_bridge.hpp"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace quillmere {

// --- Requests and roles ---

namespace access_bridge_detail {

std::string target_text(AccessTarget target) { return std::to_string(target.tree) + "/" + std::to_string(target.node); }

struct RoleEntry {
  std::uint32_t platform;
  std::string_view name;
};

// Indexed by the toolkit's role code (ui/access/role.hpp).
constexpr std::array<RoleEntry, 42> kRoles{{
    {39, "panel"},          // generic container
    {39, "panel"},          // pane
    {31, "list"},           //
    {33, "menu"},           //
    {2, "alert"},           // alert dialog
    {16, "dialog"},         //
    {87, "form"},           //
    {55, "table"},          // grid
    {99, "grouping"},       // group
    {98, "list box"},       //
    {34, "menu bar"},       //
    {99, "grouping"},       // radio group
    {110, "landmark"},      // region
    {49, "scroll pane"},    //
    {38, "page tab list"},  //
    {63, "tool bar"},       //
    {65, "tree"},           //
    {23, "frame"},          // window
    {79, "entry"},          // text input
    {61, "text"},           // multi-line text input
    {79, "entry"},          // search input
    {11, "combo box"},      //
    {11, "combo box"},      // editable combo box
    {52, "spin button"},    //
    {29, "label"},          //
    {43, "push button"},    // button
    {7, "check box"},       //
    {44, "radio button"},   //
    {37, "page tab"},       // tab
    {35, "menu item"},      //
    {32, "list item"},      // list box option
    {91, "tree item"},      //
    {27, "image"},          //
    {88, "link"},           //
    {64, "tool tip"},       //
    {51, "slider"},         //
    {42, "progress bar"},   //
    {6, "canvas"},          //
    {116, "static"},        // text run
    {83, "heading"},        //
    {8, "check menu item"}, //
    {40, "password text"},  // password input
}};

}  // namespace access_bridge_detail

std::string access_request_text(const AccessRequest &request) {
  using access_bridge_detail::target_text;
  static constexpr std::array<std::string_view, 5> kKinds{"Click", "Focus", "SetValue", "ReplaceSelectedText",
                                                          "SetTextSelection"};
  std::string text(kKinds[static_cast<std::size_t>(request.kind)]);
  text += ' ' + target_text(request.target);
  if (request.text) text += " \"" + *request.text + "\"";
  if (request.selection) {
    const auto &[anchor, focus] = *request.selection;
    text += " " + target_text(anchor.run) + ":" + std::to_string(anchor.index) + " " + target_text(focus.run) + ":" +
            std::to_string(focus.index);
  }
  return text;
}

std::uint32_t access_platform_role(std::uint8_t role) {
  return role < access_bridge_detail::kRoles.size() ? access_bridge_detail::kRoles[role].platform : 0;
}

std::string_view access_role_name(std::uint8_t role) {
  return role < access_bridge_detail::kRoles.size() ? access_bridge_detail::kRoles[role].name : "unknown";
}

// --- The forest and its changes ---

void AccessForest::merge(std::uint64_t tree, const ui::AccessUpdate &update) {
  for (const auto &[id, node] : update.nodes) nodes_[{tree, id}] = node;
  if (update.tree_root) roots_[tree] = *update.tree_root;
  roots_.try_emplace(tree, 0);
  focus_[tree] = update.focus;
  prune();
}

void AccessForest::drop(std::uint64_t tree) {
  std::erase_if(nodes_, [&](const auto &entry) { return entry.first.tree == tree; });
  focus_.erase(tree);
  roots_.erase(tree);
}

const ui::AccessNode *AccessForest::find(AccessTarget target) const {
  const auto found = nodes_.find(target);
  return found == nodes_.end() ? nullptr : &found->second;
}

std::vector<AccessTarget> AccessForest::children(AccessTarget target) const {
  std::vector<AccessTarget> out;
  const ui::AccessNode *node = find(target);
  if (node == nullptr) return out;
  if (node->grafted_tree) {
    const AccessTarget root{(*node->grafted_tree)[0], (*node->grafted_tree)[1]};
    if (root != target && find(root) != nullptr) out.push_back(root);
    return out;
  }
  for (ui::Id child : node->children)
    if (find({target.tree, child}) != nullptr) out.push_back({target.tree, child});
  return out;
}

std::optional<AccessTarget> AccessForest::parent(AccessTarget target) const {
  for (const auto &[node, depth] : walk())
    for (const AccessTarget &child : children(node))
      if (child == target) return node;
  return std::nullopt;
}

std::optional<AccessTarget> AccessForest::focus() const {
  const auto window = focus_.find(0);
  if (window == focus_.end()) return std::nullopt;
  AccessTarget at{0, window->second};
  // A focused grafting node hands the focus to the tree it carries, at most
  // once per tree.
  std::set<std::uint64_t> seen{0};
  for (;;) {
    const ui::AccessNode *node = find(at);
    if (node == nullptr || !node->grafted_tree) break;
    const std::uint64_t tree = (*node->grafted_tree)[0];
    const auto inner = focus_.find(tree);
    if (inner == focus_.end() || !seen.insert(tree).second || find({tree, inner->second}) == nullptr) break;
    at = {tree, inner->second};
  }
  if (find(at) == nullptr) return std::nullopt;
  return at;
}

std::vector<std::pair<AccessTarget, int>> AccessForest::walk() const {
  std::vector<std::pair<AccessTarget, int>> out;
  const auto root = roots_.find(0);
  const AccessTarget start{0, root == roots_.end() ? 0 : root->second};
  if (find(start) == nullptr) return out;
  std::set<AccessTarget> seen;
  std::vector<std::pair<AccessTarget, int>> stack{{start, 0}};
  while (!stack.empty()) {
    const auto [at, depth] = stack.back();
    stack.pop_back();
    if (!seen.insert(at).second) continue;
    out.emplace_back(at, depth);
    const std::vector<AccessTarget> kids = children(at);
    for (auto child = kids.rbegin(); child != kids.rend(); ++child) stack.emplace_back(*child, depth + 1);
  }
  return out;
}

void AccessForest::prune() {
  std::set<AccessTarget> reachable;
  for (const auto &[at, depth] : walk()) reachable.insert(at);
  // Grafted trees may arrive before the node that carries them: keep their
  // nodes until then.
  std::erase_if(nodes_, [&](const auto &entry) { return entry.first.tree == 0 && !reachable.contains(entry.first); });
}

namespace access_bridge_detail {

void push_state(std::vector<AccessChange> &out, AccessTarget at, const char *detail, bool on) {
  out.push_back({at, "StateChanged", detail, on ? 1 : 0, std::nullopt, std::nullopt});
}

void push_property(std::vector<AccessChange> &out, AccessTarget at, const char *detail,
                   const std::optional<std::string> &before, const std::optional<std::string> &after) {
  if (before != after) out.push_back({at, "PropertyChange", detail, 0, std::nullopt, after.value_or("")});
}

}  // namespace access_bridge_detail

std::vector<AccessChange> access_changes(const AccessForest &before, const AccessForest &after) {
  using namespace access_bridge_detail;
  std::vector<AccessChange> out;
  for (const auto &[at, depth] : after.walk()) {
    const ui::AccessNode *old = before.find(at);
    const ui::AccessNode *now = after.find(at);
    if (old == nullptr) continue;  // announced by its parent
    const std::vector<AccessTarget> was = before.children(at), is = after.children(at);
    for (std::size_t i = 0; i < was.size(); ++i)
      if (std::find(is.begin(), is.end(), was[i]) == is.end())
        out.push_back({at, "ChildrenChanged", "remove", static_cast<int>(i), was[i], std::nullopt});
    for (std::size_t i = 0; i < is.size(); ++i)
      if (std::find(was.begin(), was.end(), is[i]) == was.end())
        out.push_back({at, "ChildrenChanged", "add", static_cast<int>(i), is[i], std::nullopt});
    push_property(out, at, "accessible-name", old->label, now->label);
    push_property(out, at, "accessible-description", old->description, now->description);
    push_property(out, at, "accessible-value", old->value, now->value);
    if (old->toggled.value_or(false) != now->toggled.value_or(false))
      push_state(out, at, "checked", now->toggled.value_or(false));
    if (old->expanded.value_or(false) != now->expanded.value_or(false))
      push_state(out, at, "expanded", now->expanded.value_or(false));
    if (old->selected.value_or(false) != now->selected.value_or(false))
      push_state(out, at, "selected", now->selected.value_or(false));
    if (old->disabled != now->disabled) {
      push_state(out, at, "enabled", !now->disabled);
      push_state(out, at, "sensitive", !now->disabled);
    }
  }
  const std::optional<AccessTarget> was = before.focus(), is = after.focus();
  if (was != is) {
    if (was && after.find(*was) != nullptr) push_state(out, *was, "focused", false);
    if (is) {
      push_state(out, *is, "focused", true);
      out.push_back({*is, "Focus", "", 0, std::nullopt, std::nullopt});
    }
  }
  return out;
}

// --- The bus side: paths, references, states ---

namespace access_bridge_detail {

constexpr const char *kPrefix = "/org/a11y/atspi/accessible";
constexpr const char *kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char *kRegistry = "org.a11y.atspi.Registry";
constexpr char kAccessible[] = "org.a11y.atspi.Accessible";
constexpr char kApplication[] = "org.a11y.atspi.Application";
constexpr char kComponent[] = "org.a11y.atspi.Component";
constexpr char kAction[] = "org.a11y.atspi.Action";
constexpr char kText[] = "org.a11y.atspi.Text";
constexpr char kEditableText[] = "org.a11y.atspi.EditableText";

std::string node_path(AccessTarget at) {
  return std::string(kPrefix) + "/" + std::to_string(at.tree) + "_" + std::to_string(at.node);
}

// The application root is none; anything that is not a node path is none too.
std::optional<AccessTarget> parse_path(std::string_view path) {
  const std::string_view prefix = kPrefix;
  if (!path.starts_with(kPrefix) || path.size() <= prefix.size() + 1 || path[prefix.size()] != '/') return std::nullopt;
  const std::string_view rest = path.substr(prefix.size() + 1);
  const std::size_t mark = rest.find('_');
  if (mark == std::string_view::npos) return std::nullopt;
  AccessTarget at;
  const auto tree = std::from_chars(rest.data(), rest.data() + mark, at.tree);
  const auto node = std::from_chars(rest.data() + mark + 1, rest.data() + rest.size(), at.node);
  if (tree.ec != std::errc() || tree.ptr != rest.data() + mark || node.ec != std::errc() ||
      node.ptr != rest.data() + rest.size())
    return std::nullopt;
  return at;
}

bool is_text_node(const ui::AccessNode &node) {
  return ui::is_text_entry_role(node.role) || node.role == ui::access_role::TextRun;
}

std::array<std::uint32_t, 2> state_words(const ui::AccessNode &node, bool focused, bool window) {
  std::array<std::uint32_t, 2> words{0, 0};
  const auto set = [&](int bit) { words[static_cast<std::size_t>(bit / 32)] |= 1u << (bit % 32); };
  if (!node.disabled) {
    set(8);   // enabled
    set(24);  // sensitive
  }
  if (node.bounds) {
    set(25);  // showing
    set(30);  // visible
  }
  if (window) set(1);  // active
  if ((node.actions & ui::kAccessFocus) != 0) set(11);
  if (focused) set(12);
  if (node.toggled) {
    set(41);  // checkable
    if (*node.toggled) set(4);
  }
  if (node.expanded) {
    set(9);
    if (*node.expanded) set(10);
  }
  if (node.selected) {
    set(22);
    if (*node.selected) set(23);
  }
  if (node.has_popup_menu) set(42);
  if (ui::is_text_entry_role(node.role)) {
    set(node.read_only ? 43 : 7);
    set(node.role == ui::access_role::MultilineTextInput ? 17 : 26);
  }
  return words;
}

struct ActionEntry {
  const char *name;
  AccessRequestKind kind;
};

std::vector<ActionEntry> actions_of(const ui::AccessNode &node) {
  std::vector<ActionEntry> out;
  if ((node.actions & ui::kAccessClick) != 0) out.push_back({"click", AccessRequestKind::Click});
  if ((node.actions & ui::kAccessFocus) != 0) out.push_back({"focus", AccessRequestKind::Focus});
  return out;
}

// Character counts and byte offsets of UTF-8 text.
std::size_t character_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
std::size_t byte_offset(std::string_view text, std::int64_t characters) {
  if (characters <= 0) return 0;
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == characters) return i;
      ++seen;
    }
  }
  return text.size();
}

}  // namespace access_bridge_detail

struct AccessBridge::Impl {
  sd_bus *bus = nullptr;
  std::string name;
  std::string unique_name;
  RequestSink sink;
  mutable std::mutex mutex;
  AccessForest forest;
  std::vector<AccessChange> pending;
  std::int32_t application_id = 0;
  std::atomic<bool> stop{false};
  std::thread thread;

  ~Impl() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
  }

  // A reference (bus name, path) appended to a message.
  int append_reference(sd_bus_message *m, std::optional<AccessTarget> at) const {
    if (!at) return sd_bus_message_append(m, "(so)", access_bridge_detail::kRegistry, access_bridge_detail::kRootPath);
    return sd_bus_message_append(m, "(so)", unique_name.c_str(), access_bridge_detail::node_path(*at).c_str());
  }
  int append_root(sd_bus_message *m) const {
    return sd_bus_message_append(m, "(so)", unique_name.c_str(), access_bridge_detail::kRootPath);
  }
  // The root's children: the window; a node's parent: the root when it is the
  // window.
  std::optional<AccessTarget> window() const {
    const auto walked = forest.walk();
    if (walked.empty()) return std::nullopt;
    return walked.front().first;
  }

  void serve() {
    while (!stop) {
      std::vector<AccessChange> emits;
      {
        const std::lock_guard lock(mutex);
        emits.swap(pending);
      }
      for (const AccessChange &change : emits) emit(change);
      while (sd_bus_process(bus, nullptr) > 0) {
      }
      sd_bus_wait(bus, 20'000);
    }
    (void)sd_bus_flush(bus);
  }

  void emit(const AccessChange &change) {
    using namespace access_bridge_detail;
    const std::string path = node_path(change.target);
    const bool focus = change.signal == "Focus";
    sd_bus_message *m = nullptr;
    if (sd_bus_message_new_signal(bus, &m, path.c_str(),
                                  focus ? "org.a11y.atspi.Event.Focus" : "org.a11y.atspi.Event.Object",
                                  change.signal.c_str()) < 0)
      return;
    int r = sd_bus_message_append(m, "sii", change.detail.c_str(), change.number, 0);
    if (r >= 0) {
      if (change.child) {
        r = sd_bus_message_append(m, "v", "(so)", unique_name.c_str(), node_path(*change.child).c_str());
      } else if (change.text) {
        r = sd_bus_message_append(m, "v", "s", change.text->c_str());
      } else {
        r = sd_bus_message_append(m, "v", "i", 0);
      }
    }
    if (r >= 0) r = sd_bus_message_append(m, "a{sv}", 0);
    if (r >= 0) (void)sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
  }

  void request(AccessRequest r) const {
    if (sink) sink(std::move(r));
  }
};

// --- The interfaces ---

namespace access_bridge_detail {

using Impl = AccessBridge::Impl;

Impl &impl_of(void *userdata) { return *static_cast<Impl *>(userdata); }

bool is_root(const char *path) { return std::strcmp(path, kRootPath) == 0; }

// The object a call is for: the root (no target) or a known node; false for
// anything else.
bool resolve(const Impl &impl, const char *path, std::optional<AccessTarget> &at) {
  if (is_root(path)) {
    at.reset();
    return true;
  }
  at = parse_path(path);
  return at && impl.forest.find(*at) != nullptr;
}

int no_object(sd_bus_error *error) {
  return sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownObject", "No such accessible");
}

// Which node paths carry which interface; the caller holds the lock.
bool has_interface(const Impl &impl, const char *path, const char *interface) {
  std::optional<AccessTarget> at;
  if (!resolve(impl, path, at)) return false;
  bool has = false;
  if (std::strcmp(interface, kAccessible) == 0) {
    has = true;
  } else if (std::strcmp(interface, kApplication) == 0) {
    has = !at;
  } else if (at) {
    const ui::AccessNode &node = *impl.forest.find(*at);
    if (std::strcmp(interface, kComponent) == 0) has = true;
    if (std::strcmp(interface, kAction) == 0) has = !actions_of(node).empty();
    if (std::strcmp(interface, kText) == 0) has = is_text_node(node);
    if (std::strcmp(interface, kEditableText) == 0)
      has = ui::is_text_entry_role(node.role) && !node.read_only && (node.actions & ui::kAccessSetValue) != 0;
  }
  return has;
}

template <const char *Interface>
int find_with(sd_bus *, const char *path, const char *, void *userdata, void **found, sd_bus_error *) {
  Impl &impl = impl_of(userdata);
  const std::lock_guard lock(impl.mutex);
  if (!has_interface(impl, path, Interface)) return 0;
  *found = userdata;
  return 1;
}

std::vector<std::optional<AccessTarget>> children_of(const Impl &impl, const std::optional<AccessTarget> &at) {
  std::vector<std::optional<AccessTarget>> out;
  if (!at) {
    if (const auto window = impl.window()) out.emplace_back(*window);
    return out;
  }
  for (const AccessTarget &child : impl.forest.children(*at)) out.emplace_back(child);
  return out;
}

// The parent reference: the registry's desktop for the root, the root for the
// window.
int append_parent(const Impl &impl, sd_bus_message *m, const std::optional<AccessTarget> &at) {
  if (!at) return impl.append_reference(m, std::nullopt);
  const std::optional<AccessTarget> parent = impl.forest.parent(*at);
  if (!parent) return impl.append_root(m);
  return impl.append_reference(m, parent);
}

// Properties of Accessible.
int get_property(sd_bus *, const char *path, const char *, const char *property, sd_bus_message *reply, void *userdata,
                 sd_bus_error *error) {
  Impl &impl = impl_of(userdata);
  const std::lock_guard lock(impl.mutex);
  std::optional<AccessTarget> at;
  if (!resolve(impl, path, at)) return no_object(error);
  const ui::AccessNode *node = at ? impl.forest.find(*at) : nullptr;
  if (std::strcmp(property, "Name") == 0)
    return sd_bus_message_append(reply, "s", node ? node->label.value_or("").c_str() : impl.name.c_str());
  if (std::strcmp(property, "Description") == 0)
    return sd_bus_message_append(reply, "s", node ? node->description.value_or("").c_str() : "");
  if (std::strcmp(property, "Parent") == 0) return append_parent(impl, reply, at);
  if (std::strcmp(property, "ChildCount") == 0)
    return sd_bus_message_append(reply, "i", static_cast<std::int32_t>(children_of(impl, at).size()));
  if (std::strcmp(property, "Locale") == 0) return sd_bus_message_append(reply, "s", "");
  if (std::strcmp(property, "AccessibleId") == 0)
    return sd_bus_message_append(reply, "s", at ? target_text(*at).c_str() : "");
  return sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownProperty", property);
}

// Methods of Accessible, told apart by member.
int accessible_method(sd_bus_message *call, void *userdata, sd_bus_error *error) {
  Impl &impl = impl_of(userdata);
  const std::lock_guard lock(impl.mutex);
  std::optional<AccessTarget> at;
  if (!resolve(impl, sd_bus_message_get_path(call), at)) return no_object(error);
  const ui::AccessNode *node = at ? impl.forest.find(*at) : nullptr;
  const std::string_view member = sd_bus_message_get_member(call);
  sd_bus_message *reply = nullptr;
  int r = sd_bus_message_new_method_return(call, &reply);
  if (r < 0) return r;
  if (member == "GetChildAtIndex") {
    std::int32_t index = 0;
    r = sd_bus_message_read(call, "i", &index);
    const auto kids = children_of(impl, at);
    if (r >= 0) {
      if (index >= 0 && static_cast<std::size_t>(index) < kids.size())
        r = impl.append_reference(reply, kids[static_cast<std::size_t>(index)]);
      else
        r = sd_bus_message_append(reply, "(so)", "", "/org/a11y/atspi/null");
    }
  } else if (member == "GetChildren") {
    r = sd_bus_message_open_container(reply, 'a', "(so)");
    for (const auto &child : children_of(impl, at))
      if (r >= 0) r = impl.append_reference(reply, child);
    if (r >= 0) r = sd_bus_message_close_container(reply);
  } else if (member == "GetIndexInParent") {
    std::int32_t index = 0;
    if (at) {
      const std::optional<AccessTarget> parent = impl.forest.parent(*at);
      const auto kids = children_of(impl, parent);
      const auto found = std::find(kids.begin(), kids.end(), at);
      index = found == kids.end() ? -1 : static_cast<std::int32_t>(found - kids.begin());
    } else {
      index = -1;
    }
    r = sd_bus_message_append(reply, "i", index);
  } else if (member == "GetRelationSet") {
    r = sd_bus_message_append(reply, "a(ua(so))", 0);
  } else if (member == "GetRole") {
    r = sd_bus_message_append(reply, "u", node ? access_platform_role(node->role) : 75u);
  } else if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
    r = sd_bus_message_append(reply, "s", node ? std::string(access_role_name(node->role)).c_str() : "application");
  } else if (member == "GetState") {
    std::array<std::uint32_t, 2> words{0, 0};
    if (node) words = state_words(*node, impl.forest.focus() == at, impl.window() == at);
    r = sd_bus_message_append(reply, "au", 2, words[0], words[1]);
  } else if (member == "GetAttributes") {
    // A tree item's nesting goes out as the "level" attribute screen readers announce, a shortcut as
    // "keyshortcuts", an entry's hint as "placeholder-text".
    std::vector<std::pair<const char *, std::string>> attributes{{"toolkit", "Quillmere"}};
    if (node && node->level) attributes.emplace_back("level", std::to_string(*node->level));
    if (node && node->keyboard_shortcut) attributes.emplace_back("keyshortcuts", *node->keyboard_shortcut);
    if (node && node->placeholder) attributes.emplace_back("placeholder-text", *node->placeholder);
    r = sd_bus_message_open_container(reply, 'a', "{ss}");
    for (const auto &[key, value] : attributes)
      if (r >= 0) r = sd_bus_message_append(reply, "{ss}", key, value.c_str());
    if (r >= 0) r = sd_bus_message_close_container(reply);
  } else if (member == "GetApplication") {
    r = impl.append_root(reply);
  } else if (member == "GetInterfaces") {
    r = sd_bus_message_open_container(reply, 'a', "s");
    for (const char *interface : {kAccessible, kApplication, kComponent, kAction, kText, kEditableText}) {
      if (r >= 0 && has_interface(impl, sd_bus_message_get_path(call), interface))
        r = sd_bus_message_append(reply, "s", interface);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
  }
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

int get_application(sd_bus *, const char *, const char *, const char *property, sd_bus_message *reply, void *userdata,
                    sd_bus_error *) {
  Impl &impl = impl_of(userdata);
  if (std::strcmp(property, "ToolkitName") == 0) return sd_bus_message_append(reply, "s", "Quillmere");
  if (std::strcmp(property, "Version") == 0) return sd_bus_message_append(reply, "s", "1");
  if (std::strcmp(property, "AtspiVersion") == 0) return sd_bus_message_append(reply, "s", "2.1");
  const std::lock_guard lock(impl.mutex);
  return sd_bus_message_append(reply, "i", impl.application_id);
}

int set_application_id(sd_bus *, const char *, const char *, const char *, sd_bus_message *value, void *userdata,
                       sd_bus_error *) {
  Impl &impl = impl_of(userdata);
  std::int32_t id = 0;
  const int r = sd_bus_message_read(value, "i", &id);
  if (r < 0) return r;
  const std::lock_guard lock(impl.mutex);
  impl.application_id = id;
  return 1;
}

// The node of a call on a node-only interface, read under the lock; the lock is
// the caller's.
const ui::AccessNode *call_node(Impl &impl, sd_bus_message *call, AccessTarget &at) {
  const std::optional<AccessTarget> parsed = parse_path(sd_bus_message_get_path(call));
  if (!parsed) return nullptr;
  at = *parsed;
  return impl.forest.find(at);
}

// A call on a node's own interface: `body` answers into the reply under the
// lock and may name a request, which the sink gets after the lock is let go
// (the sink may hand the bridge a new tree).
template <typename Body>
int answer_node_call(sd_bus_message *call, void *userdata, sd_bus_error *error, Body body) {
  Impl &impl = impl_of(userdata);
  std::optional<AccessRequest> request;
  sd_bus_message *reply = nullptr;
  int r = 0;
  {
    const std::lock_guard lock(impl.mutex);
    AccessTarget at;
    const ui::AccessNode *node = call_node(impl, call, at);
    if (node == nullptr) return no_object(error);
    r = sd_bus_message_new_method_return(call, &reply);
    if (r < 0) return r;
    r = body(impl, at, *node, std::string_view(sd_bus_message_get_member(call)), reply, request);
  }
  if (request) impl.request(std::move(*request));
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

std::array<std::int32_t, 4> extents_of(const ui::AccessNode &node) {
  if (!node.bounds) return {0, 0, 0, 0};
  const auto &b = *node.bounds;
  const auto x0 = static_cast<std::int32_t>(std::lround(b[0])), y0 = static_cast<std::int32_t>(std::lround(b[1]));
  return {x0, y0, static_cast<std::int32_t>(std::lround(b[2])) - x0, static_cast<std::int32_t>(std::lround(b[3])) - y0};
}

int component_method(sd_bus_message *call, void *userdata, sd_bus_error *error) {
  return answer_node_call(call, userdata, error,
                          [&](Impl &impl, AccessTarget at, const ui::AccessNode &node, std::string_view member,
                              sd_bus_message *reply, std::optional<AccessRequest> &request) {
                            (void)impl;
                            int r = 0;
                            const std::array<std::int32_t, 4> e = extents_of(node);
                            if (member == "GetExtents") {
                              r = sd_bus_message_append(reply, "(iiii)", e[0], e[1], e[2], e[3]);
                            } else if (member == "GetPosition") {
                              r = sd_bus_message_append(reply, "ii", e[0], e[1]);
                            } else if (member == "GetSize") {
                              r = sd_bus_message_append(reply, "ii", e[2], e[3]);
                            } else if (member == "Contains") {
                              std::int32_t x = 0, y = 0;
                              std::uint32_t kind = 0;
                              r = sd_bus_message_read(call, "iiu", &x, &y, &kind);
                              const bool inside = x >= e[0] && y >= e[1] && x < e[0] + e[2] && y < e[1] + e[3];
                              if (r >= 0) r = sd_bus_message_append(reply, "b", inside);
                            } else if (member == "GetLayer") {
                              r = sd_bus_message_append(reply, "u", 3u);  // a widget
                            } else if (member == "GetMDIZOrder") {
                              r = sd_bus_message_append(reply, "n", static_cast<std::int16_t>(0));
                            } else if (member == "GetAlpha") {
                              r = sd_bus_message_append(reply, "d", 1.0);
                            } else if (member == "GrabFocus") {
                              const bool can = (node.actions & ui::kAccessFocus) != 0;
                              if (can)
                                request = AccessRequest{at, AccessRequestKind::Focus, std::nullopt, std::nullopt};
                              r = sd_bus_message_append(reply, "b", can);
                            }
                            return r;
                          });
}

int get_action_count(sd_bus *, const char *path, const char *, const char *, sd_bus_message *reply, void *userdata,
                     sd_bus_error *error) {
  Impl &impl = impl_of(userdata);
  const std::lock_guard lock(impl.mutex);
  std::optional<AccessTarget> at;
  if (!resolve(impl, path, at) || !at) return no_object(error);
  return sd_bus_message_append(reply, "i", static_cast<std::int32_t>(actions_of(*impl.forest.find(*at)).size()));
}

int action_method(sd_bus_message *call, void *userdata, sd_bus_error *error) {
  return answer_node_call(
      call, userdata, error,
      [&](Impl &impl, AccessTarget at, const ui::AccessNode &node, std::string_view member, sd_bus_message *reply,
          std::optional<AccessRequest> &request) {
        (void)impl;
        int r = 0;
        const std::vector<ActionEntry> actions = actions_of(node);
        if (member == "GetActions") {
          r = sd_bus_message_open_container(reply, 'a', "(sss)");
          for (const ActionEntry &a : actions)
            if (r >= 0) {
              const bool bound = &a == &actions.front() && node.keyboard_shortcut;
              r = sd_bus_message_append(reply, "(sss)", a.name, a.name, bound ? node.keyboard_shortcut->c_str() : "");
            }
          if (r >= 0) r = sd_bus_message_close_container(reply);
        } else {
          std::int32_t index = 0;
          r = sd_bus_message_read(call, "i", &index);
          const bool valid = index >= 0 && static_cast<std::size_t>(index) < actions.size();
          const char *name = valid ? actions[static_cast<std::size_t>(index)].name : "";
          if (r < 0) {
          } else if (member == "DoAction") {
            if (valid)
              request = AccessRequest{at, actions[static_cast<std::size_t>(index)].kind, std::nullopt, std::nullopt};
            r = sd_bus_message_append(reply, "b", valid);
          } else if (member == "GetKeyBinding") {
            // The node's shortcut does what its first action does.
            const bool bound = valid && index == 0 && node.keyboard_shortcut;
            r = sd_bus_message_append(reply, "s", bound ? node.keyboard_shortcut->c_str() : "");
          } else {  // GetName, GetLocalizedName, GetDescription
            r = sd_bus_message_append(reply, "s", name);
          }
        }
        return r;
      });
}

int get_text_property(sd_bus *, const char *path, const char *, const char *property, sd_bus_message *reply,
                      void *userdata, sd_bus_error *error) {
  Impl &impl = impl_of(userdata);
  const std::lock_guard lock(impl.mutex);
  std::optional<AccessTarget> at;
  if (!resolve(impl, path, at) || !at) return no_object(error);
  const ui::AccessNode &node = *impl.forest.find(*at);
  if (std::strcmp(property, "CharacterCount") == 0)
    return sd_bus_message_append(reply, "i", static_cast<std::int32_t>(character_count(node.value.value_or(""))));
  // The caret: the focus end of the entry's selection, in the text run it lies
  // in.
  std::int32_t caret = -1;
  const std::optional<AccessTarget> parent = impl.forest.parent(*at);
  for (const ui::AccessNode *holder : {&node, parent ? impl.forest.find(*parent) : nullptr})
    if (holder && holder->text_selection && holder->text_selection->focus_node == at->node)
      caret = static_cast<std::int32_t>(holder->text_selection->focus_character);
  return sd_bus_message_append(reply, "i", caret);
}

int text_method(sd_bus_message *call, void *userdata, sd_bus_error *error) {
  return answer_node_call(
      call, userdata, error,
      [&](Impl &impl, AccessTarget at, const ui::AccessNode &node, std::string_view member, sd_bus_message *reply,
          std::optional<AccessRequest> &request) {
        (void)impl;
        int r = 0;
        const std::string value = node.value.value_or("");
        if (member == "GetText") {
          std::int32_t start = 0, end = 0;
          r = sd_bus_message_read(call, "ii", &start, &end);
          const std::size_t from = byte_offset(value, start);
          const std::size_t to = end < 0 ? value.size() : std::max(from, byte_offset(value, end));
          if (r >= 0) r = sd_bus_message_append(reply, "s", value.substr(from, to - from).c_str());
        } else if (member == "SetTextContents") {
          const char *text = nullptr;
          r = sd_bus_message_read(call, "s", &text);
          if (r >= 0) {
            request = AccessRequest{at, AccessRequestKind::SetValue, std::string(text), std::nullopt};
            r = sd_bus_message_append(reply, "b", true);
          }
        } else if (member == "InsertText") {
          // Typed at the caret: the selection's replacement.
          std::int32_t position = 0, length = 0;
          const char *text = nullptr;
          r = sd_bus_message_read(call, "isi", &position, &text, &length);
          if (r >= 0) {
            request = AccessRequest{at, AccessRequestKind::ReplaceSelectedText, std::string(text), std::nullopt};
            r = sd_bus_message_append(reply, "b", true);
          }
        } else if (member == "SetSelection") {
          std::int32_t number = 0, start = 0, end = 0;
          r = sd_bus_message_read(call, "iii", &number, &start, &end);
          if (r >= 0) {
            request = AccessRequest{at, AccessRequestKind::SetTextSelection, std::nullopt,
                                    std::pair{AccessSelectionEnd{at, static_cast<std::uint64_t>(std::max(start, 0))},
                                              AccessSelectionEnd{at, static_cast<std::uint64_t>(std::max(end, 0))}}};
            r = sd_bus_message_append(reply, "b", true);
          }
        }
        return r;
      });
}

// libatspi asks for the cache first; the items are fetched one by one instead.
int cache_items(sd_bus_message *call, void *, sd_bus_error *) {
  return sd_bus_reply_method_return(call, "a((so)(so)(so)iiassusau)", 0);
}

constexpr sd_bus_vtable kAccessibleVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("Description", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", get_property, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", get_property, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", get_property, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", get_property, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", accessible_method, 0),
    SD_BUS_METHOD("GetChildren", "", "a(so)", accessible_method, 0),
    SD_BUS_METHOD("GetIndexInParent", "", "i", accessible_method, 0),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", accessible_method, 0),
    SD_BUS_METHOD("GetRole", "", "u", accessible_method, 0),
    SD_BUS_METHOD("GetRoleName", "", "s", accessible_method, 0),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", accessible_method, 0),
    SD_BUS_METHOD("GetState", "", "au", accessible_method, 0),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", accessible_method, 0),
    SD_BUS_METHOD("GetApplication", "", "(so)", accessible_method, 0),
    SD_BUS_METHOD("GetInterfaces", "", "as", accessible_method, 0),
    SD_BUS_VTABLE_END,
};

constexpr sd_bus_vtable kApplicationVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", get_application, 0, 0),
    SD_BUS_PROPERTY("Version", "s", get_application, 0, 0),
    SD_BUS_PROPERTY("AtspiVersion", "s", get_application, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", get_application, set_application_id, 0, 0),
    SD_BUS_VTABLE_END,
};

constexpr sd_bus_vtable kComponentVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Contains", "iiu", "b", component_method, 0),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", component_method, 0),
    SD_BUS_METHOD("GetPosition", "u", "ii", component_method, 0),
    SD_BUS_METHOD("GetSize", "", "ii", component_method, 0),
    SD_BUS_METHOD("GetLayer", "", "u", component_method, 0),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", component_method, 0),
    SD_BUS_METHOD("GrabFocus", "", "b", component_method, 0),
    SD_BUS_METHOD("GetAlpha", "", "d", component_method, 0),
    SD_BUS_VTABLE_END,
};

constexpr sd_bus_vtable kActionVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", get_action_count, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", action_method, 0),
    SD_BUS_METHOD("GetName", "i", "s", action_method, 0),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", action_method, 0),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", action_method, 0),
    SD_BUS_METHOD("GetActions", "", "a(sss)", action_method, 0),
    SD_BUS_METHOD("DoAction", "i", "b", action_method, 0),
    SD_BUS_VTABLE_END,
};

constexpr sd_bus_vtable kTextVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("CharacterCount", "i", get_text_property, 0, 0),
    SD_BUS_PROPERTY("CaretOffset", "i", get_text_property, 0, 0),
    SD_BUS_METHOD("GetText", "ii", "s", text_method, 0),
    SD_BUS_METHOD("SetSelection", "iii", "b", text_method, 0),
    SD_BUS_VTABLE_END,
};

constexpr sd_bus_vtable kEditableTextVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("SetTextContents", "s", "b", text_method, 0),
    SD_BUS_METHOD("InsertText", "isi", "b", text_method, 0),
    SD_BUS_VTABLE_END,
};

constexpr sd_bus_vtable kCacheVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", cache_items, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace access_bridge_detail

// --- Connecting, the thread ---

AccessBridge::AccessBridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AccessBridge::~AccessBridge() = default;

std::expected<std::unique_ptr<AccessBridge>, std::string> AccessBridge::connect(const EnvLookup &env, std::string name,
                                                                                RequestSink sink,
                                                                                std::chrono::milliseconds timeout) {
  using namespace access_bridge_detail;
  auto session = SessionBus::open(env, timeout);
  if (!session) return std::unexpected(session.error());
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message *answer = nullptr;
  int r = sd_bus_call_method(session->get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", &error,
                             &answer, "");
  if (r < 0) {
    std::string text = error.message ? error.message : "The accessibility bus does not answer";
    sd_bus_error_free(&error);
    return std::unexpected(text);
  }
  const char *address = nullptr;
  r = sd_bus_message_read(answer, "s", &address);
  const std::string a11y_address = r >= 0 && address ? address : "";
  sd_bus_message_unref(answer);
  if (a11y_address.empty()) return std::unexpected(std::string("The accessibility bus gave no address"));

  auto impl = std::make_unique<Impl>();
  impl->name = std::move(name);
  impl->sink = std::move(sink);
  const auto fail = [](const char *what) { return std::unexpected(std::string("Accessibility bus: ") + what); };
  if (sd_bus_new(&impl->bus) < 0) return fail("no connection");
  if (sd_bus_set_address(impl->bus, a11y_address.c_str()) < 0 || sd_bus_set_bus_client(impl->bus, 1) < 0)
    return fail("bad address");
  (void)sd_bus_set_method_call_timeout(impl->bus, static_cast<std::uint64_t>(timeout.count()) * 1000);
  if (sd_bus_start(impl->bus) < 0) return fail("could not connect");
  const char *unique = nullptr;
  if (sd_bus_get_unique_name(impl->bus, &unique) < 0) return fail("no name");
  impl->unique_name = unique;

  void *data = impl.get();
  struct Table {
    const char *interface;
    const sd_bus_vtable *vtable;
    sd_bus_object_find_t find;
  };
  const Table tables[] = {
      {kAccessible, kAccessibleVtable, find_with<kAccessible>},
      {kApplication, kApplicationVtable, find_with<kApplication>},
      {kComponent, kComponentVtable, find_with<kComponent>},
      {kAction, kActionVtable, find_with<kAction>},
      {kText, kTextVtable, find_with<kText>},
      {kEditableText, kEditableTextVtable, find_with<kEditableText>},
  };
  for (const Table &t : tables)
    if (sd_bus_add_fallback_vtable(impl->bus, nullptr, kPrefix, t.interface, t.vtable, t.find, data) < 0)
      return fail("could not serve the tree");
  if (sd_bus_add_object_vtable(impl->bus, nullptr, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", kCacheVtable,
                               data) < 0)
    return fail("could not serve the cache");
  // The registry may ask about the tree while it embeds it: the answer is
  // awaited on the bridge's thread.
  if (sd_bus_call_method_async(impl->bus, nullptr, kRegistry, kRootPath, "org.a11y.atspi.Socket", "Embed", nullptr,
                               nullptr, "(so)", impl->unique_name.c_str(), kRootPath) < 0)
    return fail("could not embed the application");
  Impl *raw = impl.get();
  impl->thread = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<AccessBridge>(new AccessBridge(std::move(impl)));
}

void AccessBridge::update(std::uint64_t tree, const ui::AccessUpdate &update) {
  const std::lock_guard lock(impl_->mutex);
  AccessForest before = impl_->forest;
  impl_->forest.merge(tree, update);
  for (AccessChange &change : access_changes(before, impl_->forest)) impl_->pending.push_back(std::move(change));
}

void AccessBridge::drop(std::uint64_t tree) {
  const std::lock_guard lock(impl_->mutex);
  AccessForest before = impl_->forest;
  impl_->forest.drop(tree);
  for (AccessChange &change : access_changes(before, impl_->forest)) impl_->pending.push_back(std::move(change));
}

AccessForest AccessBridge::snapshot() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->forest;
}

}  // namespace quillmere
