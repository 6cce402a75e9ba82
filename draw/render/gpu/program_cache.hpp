// Linked programs kept on disk between runs (glGetProgramBinary / glProgramBinary), so that a start
// compiles no shader it compiled before. A file is used only when the driver that wrote it is the one
// running (vendor, renderer, version and shading-language strings), the program's stage texts are the
// same and its bytes check out; anything else, and any refusal by the driver, falls back to compiling.
// The files are the cache's alone: every read is bounded and checked, every write goes through a
// temporary file renamed over the old one, and a failure of either is no error.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace draw::gpu::program_cache {

// A file larger than this is not read: no program of ours comes near it.
inline constexpr std::uintmax_t kMaxFileSize = 16u << 20;

// What a file holds, as it is read back.
struct Entry {
  std::string driver;                 // the identity the file was written under
  std::uint64_t texts = 0;            // the checksum of the stage texts
  GLenum format = 0;                  // the driver's binary format
  std::vector<std::uint8_t> binary;   // the program's bytes
};

// The 64-bit FNV-1a checksum of the bytes, continued from `seed`.
std::uint64_t checksum(std::span<const std::uint8_t> bytes, std::uint64_t seed = 0xcbf29ce484222325ull);

// The checksum of a program's two stage texts.
std::uint64_t texts_checksum(std::string_view vertex, std::string_view fragment);

// The running driver's identity (the four strings, one a line); empty when the context offers no
// binary format, in which case nothing is kept.
std::string driver_identity();

// The file of the program whose stage texts have `texts` as checksum.
std::filesystem::path file_of(const std::filesystem::path& folder, std::uint64_t texts);

// The file's bytes laid out, and read back: nullopt for any file that is not one we wrote whole.
std::vector<std::uint8_t> encode(const Entry& entry);
std::optional<Entry> decode(std::span<const std::uint8_t> bytes);

// A linked program made from the folder's file for these stage texts, or 0 when there is none that
// the running driver takes (the failed program deleted).
GLuint load(const std::filesystem::path& folder, const std::string& driver, std::uint64_t texts);

// Keeps the linked program's binary in the folder, replacing any file for the same texts.
void store(const std::filesystem::path& folder, const std::string& driver, std::uint64_t texts, GLuint program);

}  // namespace draw::gpu::program_cache
