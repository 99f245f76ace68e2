// The path tokens of a drives.ini line against a plain model of the rules in
// drive_list.h, built a character at a time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/drive_list.h"

namespace {

std::vector<std::string> model(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = model(std::string(line));
  catlog::drive_line_tokens tokens(line);
  std::string_view token;
  size_t n = 0;
  while (tokens.next(token)) {
    if (n >= expected.size() || token != expected[n]) std::abort();
    ++n;
  }
  if (n != expected.size()) std::abort();
  return 0;
}
