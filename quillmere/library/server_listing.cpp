#include "quillmere/library/server_listing.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "onestore/onestore.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

namespace {

constexpr std::string_view kRecycleBinFolder = "OneNote_RecycleBin";

// The text after the name's last ".", empty without one.
std::string_view extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

std::expected<ServerFolder, notebook::IoError> list_share_folder_of(const ServerLogin& login) {
  if (auto folder = notebook::share_folder_base(login.location.path); !folder) return std::unexpected(folder.error());
  auto connection = connect_server_share(login);
  if (!connection) return std::unexpected(connection.error());
  auto root = notebook::share_folder(std::move(*connection), login.location.path);
  if (!root) return std::unexpected(root.error());
  auto entries = notebook::list_share_folder(*root, "", kServerFolderLimit);
  if (!entries) return std::unexpected(entries.error());
  return server_folder_listing(*entries);
}

std::expected<ServerFolder, notebook::IoError> list_shares_of(const ServerLogin& login) {
  // The address is checked as a connection's is, so a decoded service name cannot lead elsewhere.
  auto server = server_share_of(login);
  if (!server) return std::unexpected(server.error());
  auto address = notebook::server_address(*server);
  if (!address) return std::unexpected(address.error());
  const notebook::smb::SmbCredentials credentials{server->user, server->password, server->domain};
  auto shares = notebook::smb::smb_list_shares(*address, credentials, server->timeout);
  if (!shares) return std::unexpected(shares.error());
  ServerFolder listed;
  listed.shares = std::move(*shares);
  sort_by_lower_case(listed.shares);
  return listed;
}

std::expected<ServerFolder, notebook::IoError> reach_host_of(const ServerLogin& login) {
  auto server = server_share_of(login);
  if (!server) return std::unexpected(server.error());
  auto address = notebook::server_address(*server);
  if (!address) return std::unexpected(address.error());
  if (auto reached = notebook::smb::reach_server(*address, server->timeout); !reached)
    return std::unexpected(reached.error());
  return ServerFolder{};
}

}  // namespace

void sort_by_lower_case(std::vector<std::string>& names) {
  std::ranges::stable_sort(names, notebook::compare_names_lowercase);
}

ServerFolder server_folder_listing(std::span<const notebook::FolderEntry> entries) {
  ServerFolder listed;
  for (const notebook::FolderEntry& entry : entries) {
    if (onestore::ascii_iequal(extension_of(entry.name), "onetoc2")) listed.notebook = true;
    if (entry.name.starts_with('.') || entry.name == kRecycleBinFolder) continue;
    if (entry.kind == notebook::EntryKind::Folder) {
      listed.folders.push_back(entry.name);
    } else if (entry.kind == notebook::EntryKind::File && onestore::ascii_iequal(extension_of(entry.name), "one")) {
      listed.sections.push_back(entry.name);
    }
  }
  sort_by_lower_case(listed.folders);
  sort_by_lower_case(listed.sections);
  return listed;
}

ServerListing list_server_folder(const ServerRequest& request) {
  const ServerLogin& login = request.login;
  if (request.reach) return ServerListing{login.location, request.number, reach_host_of(login)};
  return ServerListing{login.location, request.number,
                       login.location.share.empty() ? list_shares_of(login) : list_share_folder_of(login)};
}

void browse_server(ServerRequest request, const notebook::FifoSender<ServerListing>& answers,
                   const std::function<void()>& wake) {
  browse_server(std::move(request), list_server_folder, answers, wake);
}

void browse_server(ServerRequest request, const ServerLister& lister, const notebook::FifoSender<ServerListing>& answers,
                   const std::function<void()>& wake) {
  // A form closed meanwhile has no use for the answer.
  (void)answers.send(lister(request));
  if (wake) wake();
}

void start_browse_server(ServerRequest request, notebook::FifoSender<ServerListing> answers,
                         std::function<void()> wake) {
  start_browse_server(std::move(request), list_server_folder, std::move(answers), std::move(wake));
}

void start_browse_server(ServerRequest request, ServerLister lister, notebook::FifoSender<ServerListing> answers,
                         std::function<void()> wake) {
  spawn_detached([request = std::move(request), lister = std::move(lister), answers = std::move(answers),
                  wake = std::move(wake)]() mutable { browse_server(std::move(request), lister, answers, wake); });
}

}  // namespace quillmere
