// The Windows host: its own file system, and standard output and error as
// the process's standard handles, written byte for byte (no text mode).
#include <windows.h>

#include <cstdlib>

#include "platform/host.h"
#include "platform/short_name.h"
#include "platform/windows/windows_file_system.h"

namespace catlog {

namespace {

void write_all(DWORD which, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;  // nowhere left to report a failing terminal
    }
    text.remove_prefix(written);
  }
}

class handle_console final : public console {
 public:
  void out(std::string_view text) override { write_all(STD_OUTPUT_HANDLE, text); }
  void err(std::string_view text) override { write_all(STD_ERROR_HANDLE, text); }
};

}  // namespace

std::unique_ptr<file_system> make_host_file_system(bool long_names) {
  return make_windows_file_system(long_names);
}

std::unique_ptr<file_system> make_host_file_system() {
  return make_host_file_system(!long_names_disabled(std::getenv("LFN")));
}

std::unique_ptr<console> make_host_console() { return std::make_unique<handle_console>(); }

}  // namespace catlog
