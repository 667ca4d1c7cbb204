// Formats Rust text with `rustfmt --edition 2021` when it is on PATH; the caller prints the
// raw text when this gives nothing (no rustfmt, or rustfmt rejected the text).
#pragma once

#include <cstdio>
#include <cstdlib>
#include "util/optional.h"
#include <string>
#include <string_view>

#include <sys/wait.h>
#include <unistd.h>

namespace plovis::tools {

// Looks for the program on PATH, then hands it the text through a temporary file and reads the
// formatted text back through a pipe. The file is needed because the pipe is opened for reading
// only. Once created, it is unlinked on each return path.
inline bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // For "/a:/b" the first pass takes "/a" and leaves "/b"; the second finds no colon, takes the
    // remainder whole and empties `rest`, which ends the loop.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty PATH entry means the current directory.
    if (dir.empty()) dir = ".";
    if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

inline plovis::Optional<std::string> rustfmt(const std::string& text) {
  if (!on_path("rustfmt")) return plovis::nullopt;
  char input_path[] = "/tmp/plovis-expand-XXXXXX";
  int fd = mkstemp(input_path);
  if (fd < 0) return plovis::nullopt;
  std::FILE* input = fdopen(fd, "w");
  if (input == nullptr) {
    // Without a stream, the descriptor still has to be closed here; otherwise `fclose` does it.
    close(fd);
    unlink(input_path);
    return plovis::nullopt;
  }
  bool written = std::fwrite(text.data(), 1, text.size(), input) == text.size();
  // `fclose` comes first in the condition so that it runs even after a short write; it also
  // flushes, which can reveal a late write error.
  written = std::fclose(input) == 0 && written;
  plovis::Optional<std::string> result;
  if (written) {
    std::string command = std::string("rustfmt --edition 2021 < '") + input_path + "' 2>/dev/null";
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
      std::string out;
      char buf[65536];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
      int status = pclose(pipe);
      if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !out.empty()) {
        result = std::move(out);
      }
    }
  }
  unlink(input_path);
  return result;
}

}  // namespace plovis::tools
