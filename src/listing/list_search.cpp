#include "listing/list_search.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "listing/candidate_reader.h"
#include "listing/line_filter.h"
#include "listing/text_output.h"
#include "listing/wildcard.h"
#include "text/unicode.h"

namespace catlog {

namespace {

constexpr std::string_view result_file = "found.txt";
// Large reads keep the per-read cost out of a search over a big list.
constexpr size_t list_chunk = 1 << 17;

void print_header(std::string_view list, int32_t maxfinds, std::string_view searchstring,
                  console& con) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(maxfinds));
  std::string line = "File to read ";
  line += list;
  line += ", Max finds ";
  line.append(digits, end);
  line += ", Searchstring ";
  line += searchstring;
  line += '\n';
  con.out(line);
}

// "%-62.62s\n" in columns: the line with its own line end counts as text, so a
// short line is followed by a line of blanks and a long one loses its line
// end. The cut falls between characters, before a wide one that would reach
// past the last column and after the combining marks of the last one kept.
void put_found_line(text_writer& out, std::string_view line) {
  size_t columns = 0;
  out.put(line.substr(0, fit_columns(line, found_width, columns)));
  out.fill(' ', found_width - columns);
  out.put('\n');
}

// The same for an ASCII line, which takes a column a byte and can hold a
// line end only as its last byte (text_file.h): no look at its characters.
void put_found_ascii_line(text_writer& out, std::string_view line) {
  const size_t kept = std::min(line.size(), found_width);
  std::string_view text = line.substr(0, kept);
  const bool line_end = !text.empty() && text.back() == '\n';
  if (line_end) text.remove_suffix(1);
  out.put_in_line(text);
  if (line_end) out.put('\n');
  out.fill(' ', found_width - kept);
  out.put('\n');
}

}  // namespace

bool search_list(std::string_view list, int32_t maxfinds, std::string_view searchstring,
                 file_system& fs, console& con) {
  print_header(list, maxfinds, searchstring, con);
  result<std::unique_ptr<byte_source>> source = fs.open_read(list);
  if (!source) {
    con.out("Not able to open file " + std::string(list) + "\n");
    return false;
  }
  // The older result belongs to an earlier request: it goes now, so that a
  // search that fails from here on leaves no result rather than that one.
  // Where it cannot go, creating the new one fails too and says why.
  (void)fs.remove(result_file);

  const wildcard pattern(searchstring);
  const line_filter filter(searchstring);
  int read_error = 0;
  auto copy_matches = [&](text_writer& out) {
    candidate_reader reader(**source, filter, list_chunk);
    std::string_view line;
    // Lines come non-empty: the reader stops at an empty text.
    for (int32_t counter = maxfinds; counter > 0 && reader.next(line);) {
      const bool ascii = reader.ascii();
      if (line[0] == '*' || !pattern.matches(line, ascii)) continue;
      if (ascii) {
        put_found_ascii_line(out, line);
      } else {
        put_found_line(out, line);
      }
      --counter;
    }
    read_error = reader.error();
    return read_error == 0;
  };

  const status written = write_text_file(result_file, fs, copy_matches);
  if (written.ok()) return true;
  con.report(written.code() == fill_gave_up ? status(read_error, "read", list) : written);
  return false;
}

}  // namespace catlog
