// Share enumeration over the srvsvc pipe; the PDU and stub layouts are in shares.hpp.
#include "notebook/smb/shares.hpp"

#include <cstring>

#include "notebook/smb/files.hpp"

namespace notebook::smb {
namespace {

constexpr std::uint8_t kBind = 11, kBindAck = 12, kRequest = 0, kResponse = 2, kFault = 3;
constexpr std::uint16_t kFragment = 4280;
// The server service interface 4b324fc8-1670-01d3-1278-5a47bf6ee188 version 3.0, and NDR
// 8a885d04-1ceb-11c9-9fe8-08002b104860 version 2, in their stored byte order.
constexpr std::uint8_t kSrvsvc[16] = {0xc8, 0x4f, 0x32, 0x4b, 0x70, 0x16, 0xd3, 0x01,
                                      0x12, 0x78, 0x5a, 0x47, 0xbf, 0x6e, 0xe1, 0x88};
constexpr std::uint8_t kNdr[16] = {0x04, 0x5d, 0x88, 0x8a, 0xeb, 0x1c, 0xc9, 0x11,
                                   0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60};
constexpr std::uint32_t kPipeAccess = 0x0012019F;

Bytes pdu_header(std::uint8_t type, std::uint32_t call_id) {
  Bytes out = {5, 0, type, 0x03, 0x10, 0, 0, 0};
  put16(out, 0);  // frag_length, set when the PDU is complete
  put16(out, 0);
  put32(out, call_id);
  return out;
}
void finish_pdu(Bytes& pdu) {
  pdu[8] = static_cast<std::uint8_t>(pdu.size());
  pdu[9] = static_cast<std::uint8_t>(pdu.size() >> 8);
}
void align4(Bytes& out, std::size_t base) {
  while ((out.size() - base) % 4 != 0) out.push_back(0);
}

std::unexpected<IoError> rpc_failure(std::string text) {
  return client_failure(SmbClientFailureKind::MalformedData, std::move(text));
}

// A bounded reader of the answer's stub.
struct StubReader {
  ByteSpan stub;
  std::size_t at = 0;
  bool ok = true;
  std::uint32_t u32() {
    while (at % 4 != 0) ++at;
    if (at + 4 > stub.size()) {
      ok = false;
      return 0;
    }
    std::uint32_t v = get32(stub.data() + at);
    at += 4;
    return v;
  }
  std::string text() {
    std::uint32_t max = u32();
    std::uint32_t offset = u32();
    std::uint32_t actual = u32();
    if (!ok || offset != 0 || actual > max || actual > (stub.size() - at) / 2) {
      ok = false;
      return {};
    }
    ByteSpan units = stub.subspan(at, std::size_t{actual} * 2);
    at += std::size_t{actual} * 2;
    if (!units.empty() && units[units.size() - 1] == 0 && units[units.size() - 2] == 0) {
      units = units.first(units.size() - 2);
    }
    auto decoded = from_utf16le(units);
    if (!decoded) ok = false;
    return decoded.value_or(std::string());
  }
};

}  // namespace

Bytes encode_srvsvc_bind() {
  Bytes pdu = pdu_header(kBind, 1);
  put16(pdu, kFragment);
  put16(pdu, kFragment);
  put32(pdu, 0);
  pdu.insert(pdu.end(), {1, 0, 0, 0});
  put16(pdu, 0);        // p_cont_id
  pdu.insert(pdu.end(), {1, 0});
  pdu.insert(pdu.end(), std::begin(kSrvsvc), std::end(kSrvsvc));
  put16(pdu, 3);
  put16(pdu, 0);
  pdu.insert(pdu.end(), std::begin(kNdr), std::end(kNdr));
  put32(pdu, 2);
  finish_pdu(pdu);
  return pdu;
}

IoResult<void> decode_bind_ack(ByteSpan pdu) {
  if (pdu.size() < 26 || pdu[0] != 5 || get16(&pdu[8]) != pdu.size()) return rpc_failure("The pipe's bind answer is malformed");
  if (pdu[2] != kBindAck) return rpc_failure("The server refused to bind the share service");
  std::size_t at = 24;
  std::uint16_t address = get16(&pdu[at]);
  at += 2 + address;
  while (at % 4 != 0) ++at;
  if (at + 4 + 24 > pdu.size() || pdu[at] < 1) return rpc_failure("The pipe's bind answer is malformed");
  if (get16(&pdu[at + 4]) != 0) return rpc_failure("The server refused the share service's transfer syntax");
  return {};
}

Bytes encode_share_enum_request(std::string_view server_name) {
  Bytes stub;
  auto name = utf16le("\\\\" + std::string(server_name)).value_or(Bytes{});
  std::uint32_t units = static_cast<std::uint32_t>(name.size() / 2 + 1);
  put32(stub, 0x00020000);  // ServerName's referent
  put32(stub, units);
  put32(stub, 0);
  put32(stub, units);
  stub.insert(stub.end(), name.begin(), name.end());
  put16(stub, 0);
  align4(stub, 0);
  put32(stub, 1);           // Level
  put32(stub, 1);           // the union's discriminant
  put32(stub, 0x00020004);  // the level-1 container's referent
  put32(stub, 0);           // EntriesRead
  put32(stub, 0);           // Buffer: null
  put32(stub, 0xFFFFFFFF);  // PreferedMaximumLength
  put32(stub, 0);           // ResumeHandle: null
  Bytes pdu = pdu_header(kRequest, 2);
  put32(pdu, static_cast<std::uint32_t>(stub.size()));
  put16(pdu, 0);
  put16(pdu, 15);
  pdu.insert(pdu.end(), stub.begin(), stub.end());
  finish_pdu(pdu);
  return pdu;
}

IoResult<Bytes> response_stub(ByteSpan fragments, bool& complete) {
  Bytes stub;
  complete = false;
  std::size_t at = 0;
  while (at + 16 <= fragments.size()) {
    const std::uint8_t* f = fragments.data() + at;
    std::uint16_t length = get16(f + 8);
    if (f[0] != 5 || length < 24) return rpc_failure("The share list's answer is malformed");
    if (at + length > fragments.size()) break;  // more to read
    if (f[2] == kFault) return rpc_failure("The server faulted the share list request");
    if (f[2] != kResponse) return rpc_failure("The share list's answer is malformed");
    stub.insert(stub.end(), f + 24, f + length);
    at += length;
    if (f[3] & 0x02) {
      complete = at == fragments.size();
      if (!complete) return rpc_failure("The share list's answer is malformed");
      break;
    }
  }
  return stub;
}

IoResult<std::vector<ShareInfo>> decode_share_enum(ByteSpan stub) {
  StubReader r{stub};
  std::uint32_t level = r.u32();
  std::uint32_t discriminant = r.u32();
  if (!r.ok || level != 1 || discriminant != 1) return rpc_failure("The server answered another information level");
  std::uint32_t container = r.u32();
  std::vector<ShareInfo> shares;
  if (container != 0) {
    std::uint32_t count = r.u32();
    std::uint32_t buffer = r.u32();
    if (buffer != 0) {
      std::uint32_t max = r.u32();
      if (!r.ok || max < count || count > stub.size() / 12) return rpc_failure("The share list is malformed");
      struct Pointers {
        std::uint32_t name, remark;
      };
      std::vector<Pointers> pointers;
      for (std::uint32_t i = 0; i < count; ++i) {
        ShareInfo info;
        Pointers p{};
        p.name = r.u32();
        info.type = r.u32();
        p.remark = r.u32();
        pointers.push_back(p);
        shares.push_back(std::move(info));
      }
      for (std::uint32_t i = 0; i < count; ++i) {
        if (pointers[i].name) shares[i].name = r.text();
        if (pointers[i].remark) shares[i].comment = r.text();
      }
    }
  }
  (void)r.u32();  // TotalEntries
  if (r.u32() != 0) (void)r.u32();  // the resume handle's value
  std::uint32_t werror = r.u32();
  if (!r.ok) return rpc_failure("The share list is malformed");
  if (werror != 0) return rpc_failure("The server refused the share list (error " + hex_text(werror, 8) + ")");
  return shares;
}

std::vector<std::string> listed_shares(const std::vector<ShareInfo>& shares) {
  std::vector<std::string> names;
  for (const auto& s : shares) {
    if ((s.type & 0x8000FFFF) != 0) continue;
    if (!s.name.empty() && s.name.back() == '$') continue;
    names.push_back(s.name);
  }
  return names;
}

namespace {

// One request on the IPC$ tree and its answer, whatever its status.
IoResult<SmbResponse> ask(SmbClient& client, std::uint32_t tree, SmbRequest request, Deadline deadline) {
  request.tree_id = tree;
  std::uint16_t command = request.command;
  std::vector<SmbRequest> requests;
  requests.push_back(std::move(request));
  auto answers = client.exchange(std::move(requests), deadline);
  if (!answers) return std::unexpected(answers.error());
  if (answers->front().header.command != command) {
    return rpc_failure("The server answered another command");
  }
  return std::move(answers->front());
}

IoResult<void> expect_success(const SmbResponse& answer) {
  if (answer.header.status != status::Success) {
    return io_fail(IoError(IoErrorKind::Other, SmbStatusFailure{answer.header.status, answer.header.command}));
  }
  return {};
}

IoResult<void> write_pipe(SmbClient& client, std::uint32_t tree, const FileId& pipe, const Bytes& pdu,
                          Deadline deadline) {
  auto answer = ask(client, tree, SmbRequest{command::Write, encode_write(pipe, 0, pdu), 0, 1, false}, deadline);
  if (!answer) return std::unexpected(answer.error());
  if (auto ok = expect_success(*answer); !ok) return ok;
  auto count = decode_write(answer->body());
  if (!count || *count != pdu.size()) return rpc_failure("The pipe took less than it was given");
  return {};
}

// Reads from the pipe until the bytes hold whole fragments, the last of them marked last.
IoResult<Bytes> read_pipe(SmbClient& client, std::uint32_t tree, const FileId& pipe, Deadline deadline,
                          bool until_last) {
  Bytes bytes;
  for (int reads = 0; reads < 4096; ++reads) {
    ReadRequest read;
    read.length = 65536;
    read.file = pipe;
    read.minimum = 0;
    auto answer = ask(client, tree, SmbRequest{command::Read, encode_read(read), 0, 1, false}, deadline);
    if (!answer) return std::unexpected(answer.error());
    bool overflow = answer->header.status == status::BufferOverflow;
    if (!overflow) {
      if (auto ok = expect_success(*answer); !ok) return std::unexpected(ok.error());
    }
    auto data = decode_read(answer->body());
    if (!data) return rpc_failure("The pipe's READ answer is malformed");
    bytes.insert(bytes.end(), data->begin(), data->end());
    if (overflow) continue;
    if (!until_last) return bytes;
    bool complete = false;
    auto stub = response_stub(bytes, complete);
    if (!stub) return std::unexpected(stub.error());
    if (complete) return bytes;
  }
  return rpc_failure("The share list's answer does not end");
}

IoResult<std::vector<ShareInfo>> enumerate(SmbClient& client, Deadline deadline) {
  auto tree = client.tree_connect("\\\\" + client.server_name() + "\\IPC$", deadline);
  if (!tree) return std::unexpected(tree.error());
  CreateRequest create;
  create.name = *utf16le("srvsvc");
  create.desired_access = kPipeAccess;
  create.share_access = share_access::Read | share_access::Write;
  create.disposition = disposition::Open;
  auto opened = ask(client, tree->tree_id, SmbRequest{command::Create, encode_create(create), 0, 1, false}, deadline);
  if (!opened) return std::unexpected(opened.error());
  if (auto ok = expect_success(*opened); !ok) return std::unexpected(ok.error());
  auto pipe = decode_create(opened->body());
  if (!pipe) return rpc_failure("The pipe's CREATE answer is malformed");

  auto run = [&]() -> IoResult<std::vector<ShareInfo>> {
    if (auto w = write_pipe(client, tree->tree_id, pipe->file_id, encode_srvsvc_bind(), deadline); !w) {
      return std::unexpected(w.error());
    }
    auto ack = read_pipe(client, tree->tree_id, pipe->file_id, deadline, false);
    if (!ack) return std::unexpected(ack.error());
    if (auto bound = decode_bind_ack(*ack); !bound) return std::unexpected(bound.error());
    auto request = encode_share_enum_request(client.server_name());
    if (auto w = write_pipe(client, tree->tree_id, pipe->file_id, request, deadline); !w) {
      return std::unexpected(w.error());
    }
    auto fragments = read_pipe(client, tree->tree_id, pipe->file_id, deadline, true);
    if (!fragments) return std::unexpected(fragments.error());
    bool complete = false;
    auto stub = response_stub(*fragments, complete);
    if (!stub) return std::unexpected(stub.error());
    return decode_share_enum(*stub);
  };
  auto shares = run();
  // Closing down; the list is what counts.
  (void)ask(client, tree->tree_id, SmbRequest{command::Close, encode_close(pipe->file_id), 0, 1, false}, deadline);
  (void)client.tree_disconnect(tree->tree_id, deadline);
  (void)client.logoff(deadline);
  return shares;
}

}  // namespace

IoResult<std::vector<std::string>> smb_list_shares(std::string_view address, const SmbCredentials& credentials,
                                                   Timeout timeout) {
  if (inside_runtime()) return io_fail(IoErrorKind::InvalidInput, "Shares are not listed on a runtime thread");
  if (timeout.is_zero()) return io_fail(IoErrorKind::InvalidInput, "The time-out must not be zero");
  auto runtime = Runtime::current_thread();
  if (!runtime) return std::unexpected(runtime.error());
  Deadline deadline = deadline_after(timeout);
  IoResult<std::vector<ShareInfo>> shares = io_fail(IoErrorKind::Other);
  {
    auto client = smb_connect(**runtime, address, credentials, timeout, deadline);
    if (!client) {
      if (client.error().kind == IoErrorKind::TimedOut || client.error().kind == IoErrorKind::Unsupported) {
        return std::unexpected(client.error());
      }
      IoError wrapped = client.error();
      wrapped.kind = IoErrorKind::Other;
      return std::unexpected(wrapped);
    }
    shares = enumerate(**client, deadline);
    (*client)->close();
  }
  if (!shares) {
    if (shares.error().kind == IoErrorKind::TimedOut) return std::unexpected(shares.error());
    IoError wrapped = shares.error();
    wrapped.kind = IoErrorKind::Other;
    return std::unexpected(wrapped);
  }
  return listed_shares(*shares);
}

}  // namespace notebook::smb
