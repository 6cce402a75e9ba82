// Display texts and causes of NotebookError.
#include "notebook/errors/notebook_error.hpp"

#include <sstream>

namespace notebook {

const IoError* NotebookError::io() const {
  if (const auto* e = std::get_if<notebook_error::Io>(&value)) return &e->error;
  if (const auto* e = std::get_if<notebook_error::RemoteIo>(&value)) return &e->error;
  return nullptr;
}

std::string to_string(const NotebookError& error) {
  struct Visit {
    std::string operator()(const notebook_error::Database& e) const { return to_string(e.error); }
    std::string operator()(const notebook_error::Io& e) const { return to_string(e.error); }
    std::string operator()(const notebook_error::Document& e) const { return onestore::to_string(e.error); }
    std::string operator()(const notebook_error::Remote& e) const {
      return std::string(commit_state_name(e.state)) + ": " + to_string(e.error);
    }
    std::string operator()(const notebook_error::RemoteIo& e) const { return to_string(e.error); }
    std::string operator()(const notebook_error::Discovery& e) const {
      using Form = notebook_error::Discovery::Form;
      switch (e.form) {
        case Form::DirectoryChanged: return "Directory changed during discovery: " + e.detail;
        case Form::InvalidEntry: return "Invalid or unsupported directory entry: " + e.detail;
        case Form::LimitExceeded: return "Discovery limit exceeded at " + e.detail;
        case Form::CannotRead: return "Cannot read " + e.detail + ": " + (e.cause ? to_string(*e.cause) : std::string());
        case Form::InvalidFile:
          return "Invalid notebook file " + e.detail + ": " + (e.store ? onestore::to_string(*e.store) : std::string());
      }
      return e.detail;
    }
    std::string operator()(const notebook_error::Rejected& e) const { return onestore::to_string(e.error); }
    std::string operator()(const notebook_error::AssetChanged&) const {
      return "External payload identity now refers to different bytes";
    }
    std::string operator()(const notebook_error::Protected& e) const { return onestore::to_string(e.error); }
  };
  return std::visit(Visit{}, error.value);
}

std::ostream& operator<<(std::ostream& out, const NotebookError& error) { return out << to_string(error); }

NotebookCause cause(const NotebookError& error) {
  if (const auto* e = std::get_if<notebook_error::Remote>(&error.value)) return &e->error;
  if (const auto* e = std::get_if<notebook_error::Discovery>(&error.value)) {
    if (e->cause) return &*e->cause;
    if (e->store) return &*e->store;
    return std::monostate{};
  }
  if (const auto* e = std::get_if<notebook_error::Protected>(&error.value)) {
    if (e->error.kind == onestore::ProtectionError::Kind::Store) return &e->error.store;
  }
  return std::monostate{};
}

}  // namespace notebook
