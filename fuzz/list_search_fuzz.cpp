// The search job on a whole list text against a plain model: every line the
// line reader yields that does not begin with "*" and that the recursive
// definition of the pattern by characters matches, up to the maximum, cut or
// padded to 62 columns, in text mode. Lists and patterns need not be UTF-8.
//
// The candidate reader is also held against the line reader on its own, with
// reads that end every few bytes and a small buffer: what it yields is the
// line reader's pieces with some left out, and none it leaves out matches.
//
// Input: the maximum (low three bits) and the read shape (the other five) in
// one byte, the pattern, a byte 0, then the list text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "listing/candidate_reader.h"
#include "listing/line_filter.h"
#include "listing/list_search.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "testing/memory_file_system.h"
#include "testing/read_pieces.h"
#include "testing/wildcard_reference.h"
#include "text/unicode.h"

namespace {

using catlog::testing::piece;
using catlog::testing::pieces_of;
using catlog::testing::trickling_source;

void check_candidates(std::string_view pattern, const std::string& list, size_t step,
                      size_t chunk) {
  trickling_source whole(list, step);
  catlog::line_reader plain(whole, chunk);
  const std::vector<piece> all = pieces_of(plain);
  const catlog::line_filter filter(pattern);
  trickling_source source(list, step);
  catlog::candidate_reader reader(source, filter, chunk);
  const std::vector<piece> candidates = pieces_of(reader);
  size_t at = 0;
  for (const piece& p : all) {
    if (at < candidates.size() && candidates[at] == p) {
      ++at;
    } else if (catlog::reference_char_match(pattern, p.text)) {
      std::abort();  // a piece that matches was left out
    }
  }
  if (at != candidates.size()) std::abort();  // not the line reader's pieces
}

std::string model(std::string_view pattern, const std::string& list, int32_t maxfinds) {
  auto source = catlog::make_memory_source(list);
  catlog::line_reader reader(*source);
  std::string found;
  std::string_view line;
  for (int32_t left = maxfinds; left > 0 && reader.next(line);) {
    if (line[0] == '*') continue;
    if (!catlog::reference_char_match(pattern, line)) continue;
    // 62 columns, cut between characters: characters one by one until the
    // next would not fit.
    std::string field;
    size_t columns = 0;
    for (std::string_view rest = line; !rest.empty();) {
      const catlog::text_char c = catlog::decode_char(rest);
      const size_t width = static_cast<size_t>(catlog::char_columns(c));
      if (columns + width > 62) break;
      columns += width;
      field += rest.substr(0, c.size);
      rest.remove_prefix(c.size);
    }
    field.append(62 - columns, ' ');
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
  const unsigned shape = data[0] >> 3;
  check_candidates(pattern, list, 1 + shape % 8 * 5, 1 + shape / 8 * 40);
  return 0;
}
