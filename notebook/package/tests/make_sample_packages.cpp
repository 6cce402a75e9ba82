// Writes the sample packages of testdata/ (the package fuzzer's seeds): the sample notebook as
// build_package writes it (one MSZIP folder), and the same files over three folders, stored, LZX with
// uncompressed blocks and LZX with literal blocks, with reserve areas, as the test-side cabinet builder
// lays them out.
//
// Usage: make_sample_packages [DIRECTORY]   (default: the source tree's testdata/)
#include <cstdio>
#include <fstream>
#include <string>

#include "notebook/package/export.hpp"
#include "notebook/package/tests/cabinet_builder.hpp"
#include "notebook/package/tests/notebook_fixture.hpp"

namespace {

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : QUILLMERE_TESTDATA;
  const auto notebook = notebook::testing::sample_notebook();
  auto package = notebook::build_package(notebook.entries);
  if (!package) {
    std::fprintf(stderr, "build_package: %s\n", notebook::to_string(package.error()).c_str());
    return 1;
  }
  notebook::testing::RawCabinet cabinet;
  cabinet.reserve = true;
  cabinet.header_reserve = 4;
  cabinet.folder_reserve = 2;
  cabinet.data_reserve = 1;
  const std::uint16_t compressions[] = {notebook::cab::kCompressionNone, notebook::testing::lzx_type(15),
                                        notebook::testing::lzx_type(21)};
  const notebook::testing::LzxBlocks kinds[] = {notebook::testing::LzxBlocks::Uncompressed,
                                                notebook::testing::LzxBlocks::Uncompressed,
                                                notebook::testing::LzxBlocks::Literal};
  for (std::size_t f = 0; f < 3; ++f) {
    std::vector<notebook::testing::NamedBytes> files;
    for (std::size_t i = f; i < notebook.entries.size(); i += 3) {
      std::string name = notebook.entries[i].name;
      std::replace(name.begin(), name.end(), '/', '\\');
      files.push_back({name, notebook.entries[i].data});
    }
    add_folder(cabinet, files, compressions[f], kinds[f]);
  }
  const bool written = write(folder + "/sample-notebook.onepkg", *package) &&
                       write(folder + "/sample-folders.onepkg", build_cabinet(cabinet));
  return written ? 0 : 1;
}
