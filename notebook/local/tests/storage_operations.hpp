// What the tests of every NotebookStorage share: the outcome of an operation as short text, and every
// operation that takes a path as a table, so that one list of cases runs against each storage.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/notebook_storage.hpp"
#include "notebook/local/tests/local_support.hpp"

namespace notebook::testing {

// "ok", the I/O kind's text of an Io failure, or "Remote <state> <kind text>".
template <class T>
inline std::string outcome(const NotebookResult<T>& result) {
  if (result) return "ok";
  const NotebookError& error = result.error();
  if (const auto* remote = std::get_if<notebook_error::Remote>(&error.value)) {
    return std::string("Remote ") + commit_state_name(remote->state) + " " +
           std::string(io_error_kind_text(remote->error.kind));
  }
  if (const auto* io = error.io()) return std::string(io_error_kind_text(io->kind));
  return to_string(error);
}

// A change appended to the section and stamped into its header, as a commit writes one.
inline onestore::Transaction appended_change(const Bytes& section) {
  onestore::Transaction t;
  t.base.assign(section.begin(), section.begin() + 1024);
  t.length = section.size();
  t.append = Bytes(300, 0xAB);
  t.patches = {{2048, {1, 2, 3, 4}}};
  t.header = t.base;
  t.header[150] ^= 0x11;
  return t;
}

// Relative paths that every operation refuses with InvalidInput before it touches anything.
inline std::vector<std::string_view> bad_relative_paths() {
  return {"..", "../a.one", "group/../a.one", "./a.one", "group//a.one", "/a.one", "group/", "group\\a.one",
          std::string_view("a\0b", 3)};
}

// Every operation that takes a path, with the paths given; each must refuse what the case refuses.
struct Operation {
  const char* name;
  std::function<std::string(NotebookStorage&, std::string_view, std::string_view)> run;
};

inline std::vector<Operation> operations(const onestore::Transaction& transaction, const EditSnapshot& snapshot) {
  onestore::Guid ancestor;
  ancestor.bytes.fill(1);
  return {
      {"exists", [](NotebookStorage& s, auto p, auto) { return outcome(s.exists(p)); }},
      {"read", [](NotebookStorage& s, auto p, auto) { return outcome(s.read(p)); }},
      {"read_section", [](NotebookStorage& s, auto p, auto) { return outcome(s.read_section(p)); }},
      {"read_limited", [](NotebookStorage& s, auto p, auto) { return outcome(s.read_limited(p, 1 << 20)); }},
      {"create_new", [](NotebookStorage& s, auto p, auto) { return outcome(s.create_new(p, Bytes(10, 1))); }},
      {"create_folder", [](NotebookStorage& s, auto p, auto) { return outcome(s.create_folder(p)); }},
      {"hide", [](NotebookStorage& s, auto p, auto) { return outcome(s.hide(p)); }},
      {"rename from", [](NotebookStorage& s, auto p, auto q) { return outcome(s.rename(p, q)); }},
      {"rename to", [](NotebookStorage& s, auto p, auto q) { return outcome(s.rename(q, p)); }},
      {"rename_replacing from", [](NotebookStorage& s, auto p, auto q) { return outcome(s.rename_replacing(p, q)); }},
      {"rename_replacing to", [](NotebookStorage& s, auto p, auto q) { return outcome(s.rename_replacing(q, p)); }},
      {"remove", [](NotebookStorage& s, auto p, auto) { return outcome(s.remove(p)); }},
      {"set_ancestor", [ancestor](NotebookStorage& s, auto p, auto) { return outcome(s.set_ancestor(p, ancestor, "x")); }},
      {"commit", [transaction](NotebookStorage& s, auto p, auto) { return outcome(s.commit(p, transaction)); }},
      {"replace target", [snapshot](NotebookStorage& s, auto p, auto q) { return outcome(s.replace(p, snapshot, q)); }},
      {"replace with", [snapshot](NotebookStorage& s, auto p, auto q) { return outcome(s.replace(q, snapshot, p)); }},
  };
}

}  // namespace notebook::testing
