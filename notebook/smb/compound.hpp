// Several requests that concern one share, sent as one compound exchange with one result per request.
//
// A compound whose first request is a CREATE is related: every later request works on the file that
// CREATE opens (their file id is all ones). Any other compound is a chain of independent requests.
#pragma once

#include <cstdint>
#include <vector>

#include "notebook/errors/error.hpp"
#include "notebook/smb/connection.hpp"
#include "notebook/smb/wire.hpp"

namespace notebook::smb {

struct CompoundRequest {
  std::uint16_t command = 0;
  Bytes body;                      // the request structure after the 64-byte header
  std::uint16_t credit_charge = 1;  // READs of more than 64 KiB charge more
};

// One entry per request, in request order: the answer's body, or its failure (smb_response_for).
IoResult<std::vector<IoResult<Bytes>>> smb_compound(ShareConnection& connection,
                                                    std::vector<CompoundRequest> requests);

}  // namespace notebook::smb
