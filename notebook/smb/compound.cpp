// One compound exchange on a share's tree, with one result per request.
#include "notebook/smb/compound.hpp"

#include "notebook/smb/files.hpp"

namespace notebook::smb {

IoResult<std::vector<IoResult<Bytes>>> smb_compound(ShareConnection& connection,
                                                    std::vector<CompoundRequest> requests) {
  bool related = !requests.empty() && requests.front().command == command::Create;
  std::vector<SmbRequest> messages;
  messages.reserve(requests.size());
  std::vector<std::uint16_t> commands;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    commands.push_back(requests[i].command);
    messages.push_back(
        SmbRequest{requests[i].command, std::move(requests[i].body), 0, requests[i].credit_charge, related && i > 0});
  }
  auto answers = detail::exchange_on(connection, std::move(messages));
  if (!answers) return std::unexpected(answers.error());
  std::vector<IoResult<Bytes>> entries;
  entries.reserve(answers->size());
  for (std::size_t i = 0; i < answers->size() && i < commands.size(); ++i) {
    auto body = smb_response_for(connection, commands[i], (*answers)[i]);
    if (!body) {
      entries.push_back(std::unexpected(body.error()));
    } else {
      entries.push_back(Bytes(body->begin(), body->end()));
    }
  }
  return entries;
}

}  // namespace notebook::smb
