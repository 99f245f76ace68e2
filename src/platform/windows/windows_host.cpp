// The Windows host: its own file system, and standard output and error as
// the process's standard handles, written byte for byte (no text mode).
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>

#include "platform/host.h"
#include "platform/short_name.h"
#include "platform/windows/windows_api.h"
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

std::vector<std::string> host_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(to_utf8(words[i]));
  LocalFree(words);
  return args;
}

const host_advice& host_advice_texts() { return windows_advice(); }

std::unique_ptr<console> make_host_console() { return std::make_unique<handle_console>(); }

}  // namespace catlog
