// Share enumeration: which shares a server offers, asked over the srvsvc named pipe of its IPC$ share.
//
// RPC over the pipe (connection-oriented PDUs, little-endian; "NDR" is the transfer syntax):
//   PDU header (16 bytes): rpc_vers 5, rpc_vers_minor 0, PTYPE (0 request, 2 response, 3 fault, 11 bind,
//     12 bind_ack, 13 bind_nak), pfc_flags (0x1 first fragment, 0x2 last), data representation 10 00 00 00,
//     frag_length u16 (the whole fragment), auth_length u16 (0), call_id u32.
//   bind: max_xmit_frag u16, max_recv_frag u16, assoc_group_id u32, one context: n_context_elem u8 (1),
//     3 reserved bytes, p_cont_id u16 (0), n_transfer_syn u8 (1), reserved u8, the abstract syntax (interface
//     UUID, 16 bytes, its first three fields little-endian; version major u16, minor u16) and the transfer
//     syntax (UUID, version u32).
//   bind_ack: max_xmit_frag u16, max_recv_frag u16, assoc_group_id u32, secondary address (length u16 and
//     that many bytes), padding to 4 from the PDU's start, n_results u8, 3 reserved bytes, then per result
//     result u16 (0 accepted), reason u16 and the transfer syntax (20 bytes).
//   request: alloc_hint u32, p_cont_id u16, opnum u16, stub. response: alloc_hint u32, p_cont_id u16,
//     cancel_count u8, reserved u8, stub; the stubs of a response's fragments join into one.
// NetrShareEnum (operation 15) stub, NDR with 4-byte alignment from the stub's start:
//   request: ServerName (a unique pointer: referent id u32, then the string: max_count u32, offset u32,
//     actual_count u32 and the UTF-16LE units with their terminating zero), the info structure (Level u32,
//     the union's discriminant u32, a unique pointer to the level-1 container, whose EntriesRead u32 is 0 and
//     whose Buffer pointer is null), PreferedMaximumLength u32, ResumeHandle (a null unique pointer).
//   answer: Level u32, discriminant u32, container pointer u32, EntriesRead u32, Buffer pointer u32; when
//     the buffer is there: max_count u32 and per share shi1_netname pointer u32, shi1_type u32, shi1_remark
//     pointer u32, then each share's name and remark strings in order (as above; null pointers have none);
//     then TotalEntries u32, the ResumeHandle pointer u32 (and its value when not null), the WERROR u32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/error.hpp"
#include "notebook/smb/connection.hpp"
#include "notebook/smb/wire.hpp"

namespace notebook::smb {

struct ShareInfo {
  std::string name;
  std::string comment;
  std::uint32_t type = 0;  // low 16 bits 0: a disk tree; 0x80000000 special, 0x40000000 temporary
  friend bool operator==(const ShareInfo&, const ShareInfo&) = default;
};

// The names of the server's plain disk shares (not special, not ending in "$"), in the server's order.
// Blocks for at most about `timeout`; every call makes and ends its own runtime, connection and session.
IoResult<std::vector<std::string>> smb_list_shares(std::string_view address, const SmbCredentials& credentials,
                                                   Timeout timeout);

// The parts of the exchange, for their tests.
Bytes encode_srvsvc_bind();
IoResult<void> decode_bind_ack(ByteSpan pdu);
Bytes encode_share_enum_request(std::string_view server_name);
// The joined stub of the response fragments, or a fault.
IoResult<Bytes> response_stub(ByteSpan fragments, bool& complete);
IoResult<std::vector<ShareInfo>> decode_share_enum(ByteSpan stub);
// Disk trees that are not special and whose names do not end in "$".
std::vector<std::string> listed_shares(const std::vector<ShareInfo>& shares);

}  // namespace notebook::smb
