// The PDF tests' readers: objects and inflated streams of a written file found by their numbers, and
// the independent tools (qpdf, poppler's pdffonts, pdftotext, pdftoppm) run on a written file with an
// argument vector, no shell.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace draw::testing {

inline std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The text of object `number` from "N 0 obj" to "endobj" (a stream's data included, raw).
inline std::optional<std::string> pdf_object(const std::string& file, int number) {
  const std::string head = "\n" + std::to_string(number) + " 0 obj\n";
  const auto start = file.find(head);
  if (start == std::string::npos) return std::nullopt;
  const auto body = start + head.size();
  const auto end = file.find("\nendobj\n", body);
  return file.substr(body, end - body);
}

// The dictionary of object `number` (a stream's without its data).
inline std::string pdf_dictionary(const std::string& file, int number) {
  const auto object = pdf_object(file, number);
  if (!object) return "";
  return object->substr(0, object->find("\nstream\n"));
}

inline std::string inflated(const std::string& data) {
  std::string out(std::max<std::size_t>(data.size() * 8, 4096), '\0');
  while (true) {
    uLongf size = out.size();
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(data.data()), data.size());
    if (result == Z_BUF_ERROR) {
      out.resize(out.size() * 4);
      continue;
    }
    if (result != Z_OK) return "";
    out.resize(size);
    return out;
  }
}

// The stream data of object `number`, inflated.
inline std::string pdf_stream(const std::string& file, int number) {
  const auto object = pdf_object(file, number);
  if (!object) return "";
  const auto start = object->find("\nstream\n");
  const auto end = object->rfind("\nendstream");
  if (start == std::string::npos || end == std::string::npos) return "";
  return inflated(object->substr(start + 8, end - start - 8));
}

// Writes the file under the test's temporary folder and returns its path.
inline std::string written_pdf(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  // Shards of the test binary run at the same time: each process writes files of its own.
  const std::string path = ::testing::TempDir() + name + "-" + std::to_string(getpid()) + ".pdf";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

struct ToolRun {
  int status = -1;  // the exit status; -1 when the program did not start or was killed
  std::string output;  // standard output and standard error
};

inline ToolRun run_tool(const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], 1);
    dup2(pipe_ends[1], 2);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  ToolRun run;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// qpdf --check passes without warnings.
inline ::testing::AssertionResult passes_qpdf_check(const std::string& path) {
  const ToolRun run = run_tool({"qpdf", "--check", path});
  if (run.status != 0 || run.output.find("WARNING") != std::string::npos) {
    return ::testing::AssertionFailure() << "qpdf --check " << path << " (" << run.status << "):\n" << run.output;
  }
  return ::testing::AssertionSuccess();
}

inline std::string pdftotext(const std::string& path) {
  return run_tool({"pdftotext", "-enc", "UTF-8", path, "-"}).output;
}

}  // namespace draw::testing
