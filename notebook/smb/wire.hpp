// The SMB2/3 messages this client sends and reads, encoded and decoded. All integers are little-endian.
//
// Direct TCP framing: every message (or compound chain, or encrypted envelope) is preceded by four bytes,
// a zero byte and the length of what follows as a 24-bit big-endian number.
//
// Header (64 bytes): 0 ProtocolId FE 'S' 'M' 'B'; 4 StructureSize 64 (u16); 6 CreditCharge (u16); 8 Status
// (u32; ChannelSequence in requests); 12 Command (u16); 14 CreditRequest/CreditResponse (u16); 16 Flags
// (u32: 0x1 answer, 0x2 async, 0x4 related to the previous message of a compound, 0x8 signed);
// 20 NextCommand (u32: offset of the next message of a compound from this header, a multiple of 8, or 0);
// 24 MessageId (u64); 32 sync: Reserved (u32) and TreeId (u32) / async: AsyncId (u64); 40 SessionId
// (u64); 48 Signature (16 bytes, zero while it is computed).
//
// Encrypted envelope (52 bytes, then the encrypted message or chain): 0 ProtocolId FD 'S' 'M' 'B';
// 4 Signature (the 16-byte tag); 20 Nonce (16 bytes; 11 used by CCM, 12 by GCM); 36 OriginalMessageSize
// (u32); 40 Reserved (u16); 42 Flags (u16, 1 encrypted); 44 SessionId (u64). The additional data of the
// encryption is the envelope from its Nonce on (32 bytes).
//
// Bodies (after the header; "offset" fields count from the start of the header; StructureSize counts the
// fixed part plus one byte of a variable buffer where the message has one):
//   NEGOTIATE request (36): DialectCount u16, SecurityMode u16, Reserved u16, Capabilities u32,
//     ClientGuid 16, NegotiateContextOffset u32, NegotiateContextCount u16, Reserved2 u16, Dialects u16[],
//     then (3.1.1 offered) contexts, each 8-aligned: ContextType u16, DataLength u16, Reserved u32, Data.
//     Preauth integrity (1): HashAlgorithmCount u16, SaltLength u16, HashAlgorithms u16[], Salt.
//     Encryption (2): CipherCount u16, Ciphers u16[]. Signing (8): SigningAlgorithmCount u16, algorithms u16[].
//   NEGOTIATE answer (65): SecurityMode u16, DialectRevision u16, NegotiateContextCount u16, ServerGuid 16,
//     Capabilities u32, MaxTransactSize u32, MaxReadSize u32, MaxWriteSize u32, SystemTime u64,
//     ServerStartTime u64, SecurityBufferOffset u16, SecurityBufferLength u16, NegotiateContextOffset u32.
//   SESSION_SETUP request (25): Flags u8, SecurityMode u8, Capabilities u32, Channel u32,
//     SecurityBufferOffset u16, SecurityBufferLength u16, PreviousSessionId u64, buffer.
//   SESSION_SETUP answer (9): SessionFlags u16 (0x1 guest, 0x2 anonymous, 0x4 encrypt data),
//     SecurityBufferOffset u16, SecurityBufferLength u16, buffer.
//   LOGOFF, TREE_DISCONNECT, ECHO, FLUSH answer, LOCK answer (4): Reserved u16.
//   TREE_CONNECT request (9): Flags u16, PathOffset u16, PathLength u16, the UNC path in UTF-16LE.
//   TREE_CONNECT answer (16): ShareType u8, Reserved u8, ShareFlags u32, Capabilities u32, MaximalAccess u32.
//   CREATE request (57): SecurityFlags u8, RequestedOplockLevel u8, ImpersonationLevel u32,
//     SmbCreateFlags u64, Reserved u64, DesiredAccess u32, FileAttributes u32, ShareAccess u32,
//     CreateDisposition u32, CreateOptions u32, NameOffset u16, NameLength u16, CreateContextsOffset u32,
//     CreateContextsLength u32, the name in UTF-16LE (at least one byte of buffer).
//   CREATE answer (89): OplockLevel u8, Flags u8, CreateAction u32, CreationTime, LastAccessTime,
//     LastWriteTime, ChangeTime, AllocationSize, EndOfFile (u64 each), FileAttributes u32, Reserved2 u32,
//     FileId 16 (persistent, volatile), CreateContextsOffset u32, CreateContextsLength u32.
//   CLOSE request (24): Flags u16, Reserved u32, FileId. CLOSE answer (60): Flags u16, Reserved u32,
//     four times, AllocationSize, EndOfFile (u64 each), FileAttributes u32.
//   FLUSH request (24): Reserved1 u16, Reserved2 u32, FileId.
//   READ request (49): Padding u8, Flags u8, Length u32, Offset u64, FileId, MinimumCount u32, Channel u32,
//     RemainingBytes u32, ReadChannelInfoOffset u16, ReadChannelInfoLength u16, one zero byte.
//   READ answer (17): DataOffset u8, Reserved u8, DataLength u32, DataRemaining u32, Reserved2 u32, data.
//   WRITE request (49): DataOffset u16, Length u32, Offset u64, FileId, Channel u32, RemainingBytes u32,
//     WriteChannelInfoOffset u16, WriteChannelInfoLength u16, Flags u32, data.
//   WRITE answer (17): Reserved u16, Count u32, Remaining u32, WriteChannelInfoOffset u16, Length u16.
//   LOCK request (48): LockCount u16, LockSequence u32, FileId, elements of 24 bytes: Offset u64,
//     Length u64, Flags u32 (0x1 shared, 0x2 exclusive, 0x4 unlock, 0x10 fail at once), Reserved u32.
//   IOCTL request (57): Reserved u16, CtlCode u32, FileId, InputOffset u32, InputCount u32,
//     MaxInputResponse u32, OutputOffset u32, OutputCount u32, MaxOutputResponse u32, Flags u32 (1 file
//     system control), Reserved2 u32, input. IOCTL answer (49): Reserved u16, CtlCode u32, FileId,
//     InputOffset u32, InputCount u32, OutputOffset u32, OutputCount u32, Flags u32, Reserved2 u32, buffer.
//   QUERY_DIRECTORY request (33): FileInformationClass u8, Flags u8, FileIndex u32, FileId,
//     FileNameOffset u16, FileNameLength u16, OutputBufferLength u32, the pattern in UTF-16LE.
//   CHANGE_NOTIFY request (32): Flags u16 (1 watch the tree), OutputBufferLength u32, FileId,
//     CompletionFilter u32, Reserved u32.
//   QUERY_INFO request (41): InfoType u8, FileInfoClass u8, OutputBufferLength u32, InputBufferOffset u16,
//     Reserved u16, InputBufferLength u32, AdditionalInformation u32, Flags u32, FileId, input.
//   QUERY_DIRECTORY, CHANGE_NOTIFY and QUERY_INFO answers (9): OutputBufferOffset u16,
//     OutputBufferLength u32, buffer.
//   SET_INFO request (33): InfoType u8, FileInfoClass u8, BufferLength u32, BufferOffset u16, Reserved u16,
//     AdditionalInformation u32, FileId, buffer. SET_INFO answer (2): nothing more.
//   Error answer (9): ErrorContextCount u8, Reserved u8, ByteCount u32, ErrorData.
//
// A decoder takes the body of an answer (the bytes after its header) and checks its StructureSize and
// every offset and length it reads against the body; anything else is a malformed answer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/error.hpp"

namespace notebook::smb {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

namespace command {
inline constexpr std::uint16_t Negotiate = 0, SessionSetup = 1, Logoff = 2, TreeConnect = 3, TreeDisconnect = 4,
                               Create = 5, Close = 6, Flush = 7, Read = 8, Write = 9, Lock = 10, Ioctl = 11,
                               Cancel = 12, Echo = 13, QueryDirectory = 14, ChangeNotify = 15, QueryInfo = 16,
                               SetInfo = 17;
}

namespace status {
inline constexpr std::uint32_t Success = 0, Pending = 0x00000103, NotifyCleanup = 0x0000010B,
                               NotifyEnumDir = 0x0000010C, BufferOverflow = 0x80000005, NoMoreFiles = 0x80000006,
                               NoSuchFile = 0xC000000F, EndOfFile = 0xC0000011,
                               MoreProcessingRequired = 0xC0000016, AccessDenied = 0xC0000022,
                               ObjectNameNotFound = 0xC0000034, ObjectNameCollision = 0xC0000035,
                               ObjectPathNotFound = 0xC000003A, SharingViolation = 0xC0000043,
                               FileLockConflict = 0xC0000054, LockNotGranted = 0xC0000055,
                               DeletePending = 0xC0000056, LogonFailure = 0xC000006D,
                               NotSupported = 0xC00000BB, NotImplemented = 0xC0000002,
                               NetworkNameDeleted = 0xC00000C9, BadNetworkName = 0xC00000CC,
                               InvalidDeviceRequest = 0xC0000010,
                               FileClosed = 0xC0000128, NotADirectory = 0xC0000103, Cancelled = 0xC0000120,
                               UserSessionDeleted = 0xC0000203, NetworkSessionExpired = 0xC000035C,
                               InvalidParameter = 0xC000000D, NoMemory = 0xC0000017,
                               ObjectNameInvalid = 0xC0000033, ObjectPathSyntaxBad = 0xC000003B,
                               QuotaExceeded = 0xC0000044, DiskFull = 0xC000007F,
                               InsufficientResources = 0xC000009A, MediaWriteProtected = 0xC00000A2,
                               IoTimeout = 0xC00000B5, FileIsADirectory = 0xC00000BA,
                               DirectoryNotEmpty = 0xC0000101, NameTooLong = 0xC0000106,
                               CannotDelete = 0xC0000121, FileTooLarge = 0xC0000904;
}

namespace flag {
inline constexpr std::uint32_t ServerToRedir = 0x1, AsyncCommand = 0x2, Related = 0x4, Signed = 0x8;
}

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kTransformSize = 52;

using FileId = std::array<std::uint8_t, 16>;
// The file opened by the previous request of a related compound.
inline constexpr FileId kRelatedFileId = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct Header {
  std::uint16_t credit_charge = 0;
  std::uint32_t status = 0;
  std::uint16_t command = 0;
  std::uint16_t credits = 0;
  std::uint32_t flags = 0;
  std::uint32_t next_command = 0;
  std::uint64_t message_id = 0;
  std::uint64_t async_id = 0;  // async messages only
  std::uint32_t tree_id = 0;   // sync messages only
  std::uint64_t session_id = 0;
  std::array<std::uint8_t, 16> signature{};
};

void encode_header(const Header& header, std::uint8_t* out);
// The 64 bytes at `in`, whose ProtocolId the caller has checked.
Header decode_header(const std::uint8_t* in);
bool is_smb2_message(ByteSpan bytes);

// Little-endian helpers of the encoders.
void put16(Bytes& out, std::uint16_t v);
void put32(Bytes& out, std::uint32_t v);
void put64(Bytes& out, std::uint64_t v);
std::uint16_t get16(const std::uint8_t* p);
std::uint32_t get32(const std::uint8_t* p);
std::uint64_t get64(const std::uint8_t* p);

// UTF-8 to UTF-16LE bytes and back; invalid input gives nothing. `map`, when given, changes each code
// point on the way (upper-casing, for one).
std::optional<Bytes> utf16le(std::string_view text, std::uint32_t (*map)(std::uint32_t) = nullptr);
std::optional<std::string> from_utf16le(ByteSpan bytes);
// The number of UTF-16 code units of valid UTF-8 text.
std::optional<std::size_t> utf16_units(std::string_view text);

std::unexpected<IoError> malformed(std::string_view what);

// --- NEGOTIATE ---
inline constexpr std::uint16_t kDialects[] = {0x0202, 0x0210, 0x0300, 0x0302, 0x0311};
namespace cipher_id {
inline constexpr std::uint16_t Aes128Ccm = 1, Aes128Gcm = 2, Aes256Ccm = 3, Aes256Gcm = 4;
}
namespace signing_id {
inline constexpr std::uint16_t HmacSha256 = 0, AesCmac = 1, AesGmac = 2;
}

struct NegotiateRequest {
  std::uint16_t security_mode = 1;
  std::uint32_t capabilities = 7;
  std::array<std::uint8_t, 16> client_guid{};
  std::array<std::uint8_t, 32> salt{};
};
Bytes encode_negotiate(const NegotiateRequest& request);

struct NegotiateResponse {
  std::uint16_t security_mode = 0;
  std::uint16_t dialect = 0;
  std::array<std::uint8_t, 16> server_guid{};
  std::uint32_t capabilities = 0;
  std::uint32_t max_transact = 0;
  std::uint32_t max_read = 0;
  std::uint32_t max_write = 0;
  // 3.1.1 contexts, when present.
  std::optional<std::uint16_t> preauth_hash;
  std::optional<std::uint16_t> cipher;
  std::optional<std::uint16_t> signing;
  bool compression = false;
};
IoResult<NegotiateResponse> decode_negotiate(ByteSpan body);

// --- SESSION_SETUP, TREE_CONNECT ---
Bytes encode_session_setup(ByteSpan security_blob);
struct SessionSetupResponse {
  std::uint16_t session_flags = 0;
  Bytes security_blob;
};
IoResult<SessionSetupResponse> decode_session_setup(ByteSpan body);
namespace session_flag {
inline constexpr std::uint16_t IsGuest = 0x1, IsNull = 0x2, EncryptData = 0x4;
}

Bytes encode_reserved4();  // LOGOFF, TREE_DISCONNECT, ECHO: StructureSize 4 and a reserved word
IoResult<void> decode_reserved4(ByteSpan body, std::string_view what);

IoResult<Bytes> encode_tree_connect(std::string_view unc_path);
struct TreeConnectResponse {
  std::uint8_t share_type = 0;
  std::uint32_t share_flags = 0;
  std::uint32_t capabilities = 0;
  std::uint32_t maximal_access = 0;
};
IoResult<TreeConnectResponse> decode_tree_connect(ByteSpan body);

// --- Files ---
struct CreateRequest {
  Bytes name;  // UTF-16LE, relative to the share root
  std::uint32_t desired_access = 0;
  std::uint32_t share_access = 0;
  std::uint32_t disposition = 0;
  std::uint32_t options = 0;
  std::uint32_t impersonation = 2;
};
Bytes encode_create(const CreateRequest& request);
struct CreateResponse {
  std::uint8_t oplock_level = 0;
  std::uint32_t create_action = 0;
  std::uint64_t creation_time = 0;
  std::uint64_t last_access_time = 0;
  std::uint64_t last_write_time = 0;
  std::uint64_t change_time = 0;
  std::uint64_t allocation_size = 0;
  std::uint64_t end_of_file = 0;
  std::uint32_t attributes = 0;
  FileId file_id{};
};
IoResult<CreateResponse> decode_create(ByteSpan body);

Bytes encode_close(const FileId& file);
IoResult<void> decode_close(ByteSpan body);
Bytes encode_flush(const FileId& file);

struct ReadRequest {
  std::uint32_t length = 0;
  std::uint64_t offset = 0;
  FileId file{};
  std::uint32_t minimum = 1;
};
Bytes encode_read(const ReadRequest& request);
// The data of a READ answer, a view into the body.
IoResult<ByteSpan> decode_read(ByteSpan body);

Bytes encode_write(const FileId& file, std::uint64_t offset, ByteSpan data);
IoResult<std::uint32_t> decode_write(ByteSpan body);

struct LockElement {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint32_t flags = 0;
};
Bytes encode_lock(const FileId& file, std::span<const LockElement> locks);

Bytes encode_ioctl(std::uint32_t code, const FileId& file, ByteSpan input, std::uint32_t max_output);
struct IoctlResponse {
  std::uint32_t code = 0;
  ByteSpan output;  // a view into the body
};
IoResult<IoctlResponse> decode_ioctl(ByteSpan body);

Bytes encode_query_directory(const FileId& file, std::uint8_t info_class, std::uint8_t flags, ByteSpan pattern,
                             std::uint32_t output_length);
Bytes encode_change_notify(const FileId& file, std::uint16_t flags, std::uint32_t output_length, std::uint32_t filter);
Bytes encode_query_info(const FileId& file, std::uint8_t info_type, std::uint8_t info_class,
                        std::uint32_t output_length);
// The output buffer of a QUERY_DIRECTORY, CHANGE_NOTIFY or QUERY_INFO answer, a view into the body.
IoResult<ByteSpan> decode_output_buffer(ByteSpan body, std::string_view what);
Bytes encode_set_info(const FileId& file, std::uint8_t info_type, std::uint8_t info_class, ByteSpan buffer);
IoResult<void> decode_set_info(ByteSpan body);

}  // namespace notebook::smb
