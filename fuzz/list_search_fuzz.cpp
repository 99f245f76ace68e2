// The search job on a whole list text against a plain model: every line the
// line reader yields that does not begin with "*" and that the recursive
// definition of the pattern matches, up to the maximum, "%-62.62s\n" in text
// mode.
//
// Input: the maximum (one byte), the pattern, a byte 0, then the list text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "listing/list_search.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "testing/memory_file_system.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The recursive definition, with a table of what was already found false so
// that stars cost no more than pattern times text.
bool matches(std::string_view p, std::string_view t, size_t i, size_t j, std::string& failed) {
  const size_t key = i * (t.size() + 1) + j;
  if (failed[key]) return false;
  bool result;
  if (i == p.size()) {
    result = j == t.size();
  } else if (p[i] == '*') {
    result = matches(p, t, i + 1, j, failed) || (j < t.size() && matches(p, t, i, j + 1, failed));
  } else if (j == t.size()) {
    result = false;
  } else if (p[i] == '?' || upper(p[i]) == upper(t[j])) {
    result = matches(p, t, i + 1, j + 1, failed);
  } else {
    result = false;
  }
  if (!result) failed[key] = 1;
  return result;
}

std::string model(std::string_view pattern, const std::string& list, int32_t maxfinds) {
  auto source = catlog::make_memory_source(list);
  catlog::line_reader reader(*source);
  std::string found;
  std::string_view line;
  for (int32_t left = maxfinds; left > 0 && reader.next(line);) {
    if (line[0] == '*') continue;
    std::string failed((pattern.size() + 1) * (line.size() + 1), 0);
    if (!matches(pattern, line, 0, 0, failed)) continue;
    std::string field(line.substr(0, 62));
    field.resize(62, ' ');
    field += '\n';
    for (char c : field) found += c == '\n' ? std::string("\r\n") : std::string(1, c);
    --left;
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int32_t maxfinds = static_cast<int32_t>(data[0] % 8) - 1;
  const size_t split = input.find('\0');
  if (split == std::string_view::npos || split > 100) return 0;
  const std::string_view pattern = input.substr(0, split);
  const std::string list(input.substr(split + 1));

  catlog::memory_file_system fs;
  fs.add_text_file("C:\\list.txt", list);
  catlog::captured_console con;
  if (!catlog::search_list("list.txt", maxfinds, pattern, fs, con)) std::abort();
  if (fs.content_of("C:\\found.txt") != model(pattern, list, maxfinds)) std::abort();
  return 0;
}
