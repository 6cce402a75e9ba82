// Encoders and decoders of the SMB2/3 messages; the layouts are in wire.hpp.
#include "notebook/smb/wire.hpp"

#include <cstring>

#include "onestore/read/files.hpp"

namespace notebook::smb {

void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put64(Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t get64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}
namespace {
void set16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void set64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_bytes(Bytes& out, ByteSpan bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Checks a body's StructureSize and minimum length.
bool fixed_part(ByteSpan body, std::uint16_t structure_size, std::size_t fixed) {
  return body.size() >= fixed && get16(body.data()) == structure_size;
}
// A buffer named by an offset from the header and a length, inside the body.
std::optional<ByteSpan> buffer_at(ByteSpan body, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return ByteSpan{};
  if (offset < kHeaderSize) return std::nullopt;
  std::uint64_t start = offset - kHeaderSize;
  if (start > body.size() || length > body.size() - start) return std::nullopt;
  return body.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}
}  // namespace

std::unexpected<IoError> malformed(std::string_view what) {
  return io_fail(IoErrorKind::InvalidData, "Malformed " + std::string(what) + " answer");
}

void encode_header(const Header& h, std::uint8_t* out) {
  std::memset(out, 0, kHeaderSize);
  out[0] = 0xFE;
  out[1] = 'S';
  out[2] = 'M';
  out[3] = 'B';
  set16(out + 4, 64);
  set16(out + 6, h.credit_charge);
  set32(out + 8, h.status);
  set16(out + 12, h.command);
  set16(out + 14, h.credits);
  set32(out + 16, h.flags);
  set32(out + 20, h.next_command);
  set64(out + 24, h.message_id);
  if (h.flags & flag::AsyncCommand) {
    set64(out + 32, h.async_id);
  } else {
    set32(out + 36, h.tree_id);
  }
  set64(out + 40, h.session_id);
  std::memcpy(out + 48, h.signature.data(), 16);
}

Header decode_header(const std::uint8_t* in) {
  Header h;
  h.credit_charge = get16(in + 6);
  h.status = get32(in + 8);
  h.command = get16(in + 12);
  h.credits = get16(in + 14);
  h.flags = get32(in + 16);
  h.next_command = get32(in + 20);
  h.message_id = get64(in + 24);
  if (h.flags & flag::AsyncCommand) {
    h.async_id = get64(in + 32);
  } else {
    h.tree_id = get32(in + 36);
  }
  h.session_id = get64(in + 40);
  std::memcpy(h.signature.data(), in + 48, 16);
  return h;
}

bool is_smb2_message(ByteSpan b) {
  return b.size() >= kHeaderSize && b[0] == 0xFE && b[1] == 'S' && b[2] == 'M' && b[3] == 'B' && get16(&b[4]) == 64;
}

std::optional<Bytes> utf16le(std::string_view text, std::uint32_t (*map)(std::uint32_t)) {
  Bytes out;
  out.reserve(text.size() * 2);
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<std::uint8_t>(text[i]);
    std::uint32_t cp = 0;
    std::size_t extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return std::nullopt;
    }
    if (i + extra >= text.size() && extra > 0) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto n = static_cast<std::uint8_t>(text[i + k]);
      if ((n & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (n & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += extra + 1;
    if (map) cp = map(cp);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put16(out, static_cast<std::uint16_t>(0xD800 | (cp >> 10)));
      put16(out, static_cast<std::uint16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      put16(out, static_cast<std::uint16_t>(cp));
    }
  }
  return out;
}

std::optional<std::size_t> utf16_units(std::string_view text) {
  auto encoded = utf16le(text);
  if (!encoded) return std::nullopt;
  return encoded->size() / 2;
}

std::optional<std::string> from_utf16le(ByteSpan bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  auto units = onestore::utf16_units_le(bytes);
  return onestore::utf16_to_utf8(units);
}

// --- NEGOTIATE ---

Bytes encode_negotiate(const NegotiateRequest& r) {
  Bytes out;
  put16(out, 36);
  put16(out, static_cast<std::uint16_t>(std::size(kDialects)));
  put16(out, r.security_mode);
  put16(out, 0);
  put32(out, r.capabilities);
  put_bytes(out, r.client_guid);
  std::size_t context_offset_at = out.size();
  put32(out, 0);  // NegotiateContextOffset, set below
  put16(out, 3);
  put16(out, 0);
  for (auto d : kDialects) put16(out, d);
  // Contexts start 8-aligned counted from the header.
  while ((kHeaderSize + out.size()) % 8 != 0) out.push_back(0);
  set32(out.data() + context_offset_at, static_cast<std::uint32_t>(kHeaderSize + out.size()));
  auto context = [&](std::uint16_t type, const Bytes& data, bool last) {
    put16(out, type);
    put16(out, static_cast<std::uint16_t>(data.size()));
    put32(out, 0);
    put_bytes(out, data);
    if (!last) {
      while ((kHeaderSize + out.size()) % 8 != 0) out.push_back(0);
    }
  };
  Bytes preauth;
  put16(preauth, 1);
  put16(preauth, static_cast<std::uint16_t>(r.salt.size()));
  put16(preauth, 1);  // SHA-512
  put_bytes(preauth, r.salt);
  Bytes encryption;
  put16(encryption, 4);
  for (auto c : {cipher_id::Aes128Gcm, cipher_id::Aes128Ccm, cipher_id::Aes256Gcm, cipher_id::Aes256Ccm}) {
    put16(encryption, c);
  }
  Bytes signing;
  put16(signing, 3);
  for (auto s : {signing_id::AesGmac, signing_id::AesCmac, signing_id::HmacSha256}) put16(signing, s);
  context(1, preauth, false);
  context(2, encryption, false);
  context(8, signing, true);
  return out;
}

IoResult<NegotiateResponse> decode_negotiate(ByteSpan body) {
  if (!fixed_part(body, 65, 64)) return malformed("NEGOTIATE");
  const std::uint8_t* p = body.data();
  NegotiateResponse r;
  r.security_mode = get16(p + 2);
  r.dialect = get16(p + 4);
  std::uint16_t context_count = get16(p + 6);
  std::memcpy(r.server_guid.data(), p + 8, 16);
  r.capabilities = get32(p + 24);
  r.max_transact = get32(p + 28);
  r.max_read = get32(p + 32);
  r.max_write = get32(p + 36);
  std::uint16_t blob_offset = get16(p + 56);
  std::uint16_t blob_length = get16(p + 58);
  if (!buffer_at(body, blob_offset, blob_length)) return malformed("NEGOTIATE");
  if (r.dialect != 0x0311) return r;
  std::uint32_t context_offset = get32(p + 60);
  if (context_offset < kHeaderSize || context_offset % 8 != 0) return malformed("NEGOTIATE");
  std::size_t at = context_offset - kHeaderSize;
  for (std::uint16_t i = 0; i < context_count; ++i) {
    if (at > body.size() || body.size() - at < 8) return malformed("NEGOTIATE");
    std::uint16_t type = get16(&body[at]);
    std::uint16_t length = get16(&body[at + 2]);
    if (body.size() - at - 8 < length) return malformed("NEGOTIATE");
    ByteSpan data = body.subspan(at + 8, length);
    // Each selection context names exactly one choice.
    auto single = [&](std::size_t header) -> std::optional<std::uint16_t> {
      if (data.size() < header + 2 || get16(data.data()) != 1) return std::nullopt;
      return get16(data.data() + header);
    };
    switch (type) {
      case 1: {
        auto hash = single(4);
        if (!hash || r.preauth_hash) return malformed("NEGOTIATE");
        r.preauth_hash = hash;
        break;
      }
      case 2: {
        auto cipher = single(2);
        if (!cipher || r.cipher) return malformed("NEGOTIATE");
        r.cipher = cipher;
        break;
      }
      case 8: {
        auto signing = single(2);
        if (!signing || r.signing) return malformed("NEGOTIATE");
        r.signing = signing;
        break;
      }
      case 3: r.compression = true; break;
      default: break;
    }
    at += 8 + length;
    at = (at + 7) & ~std::size_t{7};
  }
  return r;
}

// --- SESSION_SETUP, TREE_CONNECT ---

Bytes encode_session_setup(ByteSpan blob) {
  Bytes out;
  put16(out, 25);
  out.push_back(0);  // Flags
  out.push_back(2);  // SecurityMode: signing required, so that the server holds the session to it
  put32(out, 0);     // Capabilities
  put32(out, 0);     // Channel
  put16(out, static_cast<std::uint16_t>(kHeaderSize + 24));
  put16(out, static_cast<std::uint16_t>(blob.size()));
  put64(out, 0);
  put_bytes(out, blob);
  if (blob.empty()) out.push_back(0);
  return out;
}

IoResult<SessionSetupResponse> decode_session_setup(ByteSpan body) {
  if (!fixed_part(body, 9, 8)) return malformed("SESSION_SETUP");
  SessionSetupResponse r;
  r.session_flags = get16(&body[2]);
  auto blob = buffer_at(body, get16(&body[4]), get16(&body[6]));
  if (!blob) return malformed("SESSION_SETUP");
  r.security_blob.assign(blob->begin(), blob->end());
  return r;
}

Bytes encode_reserved4() {
  Bytes out;
  put16(out, 4);
  put16(out, 0);
  return out;
}

IoResult<void> decode_reserved4(ByteSpan body, std::string_view what) {
  if (!fixed_part(body, 4, 4)) return malformed(what);
  return {};
}

IoResult<Bytes> encode_tree_connect(std::string_view unc_path) {
  auto path = utf16le(unc_path);
  if (!path || path->size() > 0xFFFF) return io_fail(IoErrorKind::InvalidInput, "The share path is not valid");
  Bytes out;
  put16(out, 9);
  put16(out, 0);
  put16(out, static_cast<std::uint16_t>(kHeaderSize + 8));
  put16(out, static_cast<std::uint16_t>(path->size()));
  put_bytes(out, *path);
  return out;
}

IoResult<TreeConnectResponse> decode_tree_connect(ByteSpan body) {
  if (!fixed_part(body, 16, 16)) return malformed("TREE_CONNECT");
  TreeConnectResponse r;
  r.share_type = body[2];
  r.share_flags = get32(&body[4]);
  r.capabilities = get32(&body[8]);
  r.maximal_access = get32(&body[12]);
  return r;
}

// --- Files ---

Bytes encode_create(const CreateRequest& r) {
  Bytes out;
  out.reserve(56 + r.name.size() + 8);
  put16(out, 57);
  out.push_back(0);  // SecurityFlags
  out.push_back(0);  // RequestedOplockLevel: none
  put32(out, r.impersonation);
  put64(out, 0);
  put64(out, 0);
  put32(out, r.desired_access);
  put32(out, 0);  // FileAttributes
  put32(out, r.share_access);
  put32(out, r.disposition);
  put32(out, r.options);
  put16(out, static_cast<std::uint16_t>(kHeaderSize + 56));
  put16(out, static_cast<std::uint16_t>(r.name.size()));
  put32(out, 0);
  put32(out, 0);
  put_bytes(out, r.name);
  if (r.name.empty()) out.push_back(0);
  return out;
}

IoResult<CreateResponse> decode_create(ByteSpan body) {
  if (!fixed_part(body, 89, 88)) return malformed("CREATE");
  const std::uint8_t* p = body.data();
  CreateResponse r;
  r.oplock_level = p[2];
  r.create_action = get32(p + 4);
  r.creation_time = get64(p + 8);
  r.last_access_time = get64(p + 16);
  r.last_write_time = get64(p + 24);
  r.change_time = get64(p + 32);
  r.allocation_size = get64(p + 40);
  r.end_of_file = get64(p + 48);
  r.attributes = get32(p + 56);
  std::memcpy(r.file_id.data(), p + 64, 16);
  if (!buffer_at(body, get32(p + 80), get32(p + 84))) return malformed("CREATE");
  return r;
}

Bytes encode_close(const FileId& file) {
  Bytes out;
  put16(out, 24);
  put16(out, 0);
  put32(out, 0);
  put_bytes(out, file);
  return out;
}

IoResult<void> decode_close(ByteSpan body) {
  if (!fixed_part(body, 60, 60)) return malformed("CLOSE");
  return {};
}

Bytes encode_flush(const FileId& file) {
  Bytes out;
  put16(out, 24);
  put16(out, 0);
  put32(out, 0);
  put_bytes(out, file);
  return out;
}

Bytes encode_read(const ReadRequest& r) {
  Bytes out;
  put16(out, 49);
  out.push_back(0);  // Padding
  out.push_back(0);  // Flags
  put32(out, r.length);
  put64(out, r.offset);
  put_bytes(out, r.file);
  put32(out, r.minimum);
  put32(out, 0);  // Channel
  put32(out, 0);  // RemainingBytes
  put16(out, 0);
  put16(out, 0);
  out.push_back(0);
  return out;
}

IoResult<ByteSpan> decode_read(ByteSpan body) {
  if (!fixed_part(body, 17, 16)) return malformed("READ");
  auto data = buffer_at(body, body[2], get32(&body[4]));
  if (!data) return malformed("READ");
  return *data;
}

Bytes encode_write(const FileId& file, std::uint64_t offset, ByteSpan data) {
  Bytes out;
  out.reserve(48 + data.size() + 8);
  put16(out, 49);
  put16(out, static_cast<std::uint16_t>(kHeaderSize + 48));
  put32(out, static_cast<std::uint32_t>(data.size()));
  put64(out, offset);
  put_bytes(out, file);
  put32(out, 0);  // Channel
  put32(out, 0);  // RemainingBytes
  put16(out, 0);
  put16(out, 0);
  put32(out, 0);  // Flags
  put_bytes(out, data);
  if (data.empty()) out.push_back(0);
  return out;
}

IoResult<std::uint32_t> decode_write(ByteSpan body) {
  if (!fixed_part(body, 17, 16)) return malformed("WRITE");
  return get32(&body[4]);
}

Bytes encode_lock(const FileId& file, std::span<const LockElement> locks) {
  Bytes out;
  put16(out, 48);
  put16(out, static_cast<std::uint16_t>(locks.size()));
  put32(out, 0);  // LockSequence
  put_bytes(out, file);
  for (const auto& l : locks) {
    put64(out, l.offset);
    put64(out, l.length);
    put32(out, l.flags);
    put32(out, 0);
  }
  return out;
}

Bytes encode_ioctl(std::uint32_t code, const FileId& file, ByteSpan input, std::uint32_t max_output) {
  Bytes out;
  put16(out, 57);
  put16(out, 0);
  put32(out, code);
  put_bytes(out, file);
  put32(out, input.empty() ? 0 : static_cast<std::uint32_t>(kHeaderSize + 56));
  put32(out, static_cast<std::uint32_t>(input.size()));
  put32(out, 0);  // MaxInputResponse
  put32(out, 0);  // OutputOffset
  put32(out, 0);  // OutputCount
  put32(out, max_output);
  put32(out, 1);  // a file system control
  put32(out, 0);
  put_bytes(out, input);
  if (input.empty()) out.push_back(0);
  return out;
}

IoResult<IoctlResponse> decode_ioctl(ByteSpan body) {
  if (!fixed_part(body, 49, 48)) return malformed("IOCTL");
  IoctlResponse r;
  r.code = get32(&body[4]);
  auto output = buffer_at(body, get32(&body[32]), get32(&body[36]));
  if (!output) return malformed("IOCTL");
  r.output = *output;
  return r;
}

Bytes encode_query_directory(const FileId& file, std::uint8_t info_class, std::uint8_t flags, ByteSpan pattern,
                             std::uint32_t output_length) {
  Bytes out;
  put16(out, 33);
  out.push_back(info_class);
  out.push_back(flags);
  put32(out, 0);  // FileIndex
  put_bytes(out, file);
  put16(out, static_cast<std::uint16_t>(kHeaderSize + 32));
  put16(out, static_cast<std::uint16_t>(pattern.size()));
  put32(out, output_length);
  put_bytes(out, pattern);
  if (pattern.empty()) out.push_back(0);
  return out;
}

Bytes encode_change_notify(const FileId& file, std::uint16_t flags, std::uint32_t output_length, std::uint32_t filter) {
  Bytes out;
  put16(out, 32);
  put16(out, flags);
  put32(out, output_length);
  put_bytes(out, file);
  put32(out, filter);
  put32(out, 0);
  return out;
}

Bytes encode_query_info(const FileId& file, std::uint8_t info_type, std::uint8_t info_class,
                        std::uint32_t output_length) {
  Bytes out;
  put16(out, 41);
  out.push_back(info_type);
  out.push_back(info_class);
  put32(out, output_length);
  put16(out, 0);  // InputBufferOffset
  put16(out, 0);
  put32(out, 0);  // InputBufferLength
  put32(out, 0);  // AdditionalInformation
  put32(out, 0);  // Flags
  put_bytes(out, file);
  out.push_back(0);
  return out;
}

IoResult<ByteSpan> decode_output_buffer(ByteSpan body, std::string_view what) {
  if (!fixed_part(body, 9, 8)) return malformed(what);
  auto buffer = buffer_at(body, get16(&body[2]), get32(&body[4]));
  if (!buffer) return malformed(what);
  return *buffer;
}

Bytes encode_set_info(const FileId& file, std::uint8_t info_type, std::uint8_t info_class, ByteSpan buffer) {
  Bytes out;
  put16(out, 33);
  out.push_back(info_type);
  out.push_back(info_class);
  put32(out, static_cast<std::uint32_t>(buffer.size()));
  put16(out, static_cast<std::uint16_t>(kHeaderSize + 32));
  put16(out, 0);
  put32(out, 0);  // AdditionalInformation
  put_bytes(out, file);
  put_bytes(out, buffer);
  if (buffer.empty()) out.push_back(0);
  return out;
}

IoResult<void> decode_set_info(ByteSpan body) {
  if (!fixed_part(body, 2, 2)) return malformed("SET_INFO");
  return {};
}

}  // namespace notebook::smb
