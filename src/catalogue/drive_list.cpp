#include "catalogue/drive_list.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/text_file.h"

namespace catlog {

namespace {

bool is_section_line(std::string_view line) {
  constexpr std::string_view section = "[DRIVES]";
  if (line.size() != section.size()) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != section[i]) return false;
  }
  return true;
}

// Scans every path token of one line; stops early only when the job failed.
scan_outcome scan_line(std::string_view line, catalogue& cat, people& person, file_system& fs,
                       console& con, description_index& descriptions, unsigned threads) {
  scan_outcome outcome = scan_outcome::complete;
  drive_line_tokens tokens(line);
  std::string_view token;
  while (tokens.next(token)) {
    outcome = worse(outcome, get_dir(cat, person, token, fs, con, descriptions, threads));
    if (outcome == scan_outcome::failed) break;
  }
  return outcome;
}

}  // namespace

drive_line_tokens::drive_line_tokens(std::string_view line) : rest_(line) {
  if (!rest_.empty() && rest_.back() == '\n') rest_.remove_suffix(1);
  if (is_section_line(rest_)) rest_ = {};
}

bool drive_line_tokens::next(std::string_view& token) {
  for (;;) {
    size_t begin = rest_.find_first_not_of('=');
    if (begin == std::string_view::npos) {
      rest_ = {};
      return false;
    }
    size_t end = std::min(rest_.find('=', begin), rest_.size());
    token = rest_.substr(begin, end - begin);
    rest_.remove_prefix(end);
    if (token.size() >= 2 && token[1] == ':') return true;
  }
}

scan_outcome process_inf(catalogue& cat, file_system& fs, console& con,
                         description_index& descriptions, unsigned threads) {
  if (!setup_catalogue(cat)) {
    con.error_report("Out of memory.\n", ENOMEM);
    return scan_outcome::failed;
  }
  people& person = *cat.firstperson;

  int error = 0;
  std::unique_ptr<byte_source> file = fs.open_read("drives.ini", error);
  if (!file) {
    // No list at all: an empty one would replace the channel's good list.
    con.error_report("cant open drives.ini", error);
    return scan_outcome::failed;
  }
  line_reader reader(*file);
  scan_outcome outcome = scan_outcome::complete;
  std::string_view line;
  while (reader.next(line)) {
    outcome = worse(outcome, scan_line(line, cat, person, fs, con, descriptions, threads));
    if (outcome == scan_outcome::failed) return outcome;
  }
  if (reader.error() != 0) {
    // Scanning only part of the drive list would drop songs without a word.
    con.error_report("cant read drives.ini", reader.error());
    return scan_outcome::failed;
  }

  person.checksum = static_cast<int32_t>(chksum(person));
  cat.script->person = &person;
  return outcome;
}

}  // namespace catlog
