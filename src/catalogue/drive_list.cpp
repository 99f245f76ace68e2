#include "catalogue/drive_list.h"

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
  size_t pos = 0;
  while (pos < line.size()) {
    size_t begin = line.find_first_not_of('=', pos);
    if (begin == std::string_view::npos) break;
    size_t end = line.find('=', begin);
    if (end == std::string_view::npos) end = line.size();
    std::string_view token = line.substr(begin, end - begin);
    if (token.size() >= 2 && token[1] == ':') {
      bool searched = false;
      outcome = worse(outcome, get_dir(cat, person, token, fs, con, threads, &searched));
      ++prefixes.configured;
      if (searched) ++prefixes.searched;
      if (outcome == scan_outcome::failed) break;
    }
    pos = end;
  }
  return outcome;
}

}  // namespace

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
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (is_section_line(line)) continue;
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
