// The path prefixes of a one-line drives.ini, as the job and the check read
// them (catalogue/configuration.h), against a plain model of the rules built
// a character at a time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/configuration.h"
#include "platform/errors.h"
#include "testing/memory_file_system.h"

namespace {

std::vector<std::string> model(std::string line) {
  std::string folded = line;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::vector<std::string> tokens;
  if (folded == "[DRIVES]") return tokens;
  std::string token;
  line += '=';  // closes the last token
  for (char c : line) {
    if (c != '=') {
      token += c;
      continue;
    }
    if (token.size() >= 2 && token[1] == ':') tokens.push_back(token);
    token.clear();
  }
  return tokens;
}

class recorder final : public catlog::drive_list_visitor {
 public:
  bool prefix(std::string_view prefix, size_t line) override {
    if (line != 1) std::abort();
    prefixes.emplace_back(prefix);
    return true;
  }
  void ignored(std::string_view, size_t line, std::string_view reason) override {
    if (line != 1 || reason.empty()) std::abort();
  }
  void long_line(size_t, const std::vector<std::string>&) override { std::abort(); }

  std::vector<std::string> prefixes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  // One line of one piece: the line reader's own rules are fuzzed elsewhere.
  if (size > 1022 || line.find_first_of(std::string_view("\n\r\x1a\0", 4)) != line.npos) {
    return 0;
  }
  catlog::memory_file_system fs;
  fs.add_text_file("C:\\drives.ini", std::string(line));
  recorder seen;
  const catlog::drive_list_totals totals = catlog::read_drive_list(fs, seen);
  if (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF")) {
    if (totals.failure.code() != catlog::error_utf16_text || !seen.prefixes.empty()) std::abort();
    return 0;
  }
  if (!totals.failure.ok() || seen.prefixes != model(std::string(line)) ||
      totals.prefixes != seen.prefixes.size()) {
    std::abort();
  }
  return 0;
}
