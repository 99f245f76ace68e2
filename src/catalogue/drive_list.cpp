#include "catalogue/drive_list.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "catalogue/description.h"
#include "platform/ascii.h"
#include "platform/text_file.h"

namespace catlog {

namespace {

bool is_section_line(std::string_view line) { return equal_ignoring_case(line, "[DRIVES]"); }

struct prefix_count {
  size_t configured = 0;
  size_t searched = 0;
};

// Scans every path token of one line; stops early only when the job failed.
scan_outcome scan_line(std::string_view line, catalogue& cat, people& person, file_system& fs,
                       console& con, unsigned threads, prefix_count& prefixes) {
  scan_outcome outcome = scan_outcome::complete;
  drive_line_tokens tokens(line);
  std::string_view token;
  while (tokens.next(token)) {
    bool searched = false;
    outcome = worse(outcome, get_dir(cat, person, token, fs, con, threads, &searched));
    ++prefixes.configured;
    if (searched) ++prefixes.searched;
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

scan_outcome process_inf(catalogue& cat, file_system& fs, console& con, unsigned threads) {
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
  prefix_count prefixes;
  std::string_view line;
  while (reader.next(line)) {
    outcome = worse(outcome, scan_line(line, cat, person, fs, con, threads, prefixes));
    if (outcome == scan_outcome::failed) return outcome;
  }
  if (reader.error() != 0) {
    // Scanning only part of the drive list would drop songs without a word.
    con.error_report("cant read drives.ini", reader.error());
    return scan_outcome::failed;
  }
  // Each prefix was reported; a list of no songs at all would replace the
  // channel's good one.
  if (prefixes.configured > 0 && prefixes.searched == 0) return scan_outcome::failed;

  // The checksum covers the descriptions.
  outcome =
      worse(outcome, attach_descriptions(person, cat.memory, fs, con, cat.script->descript_ini));
  if (outcome == scan_outcome::failed) return outcome;
  person.checksum = static_cast<int32_t>(chksum(person));
  cat.script->person = &person;
  return outcome;
}

}  // namespace catlog
