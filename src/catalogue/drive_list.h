#pragma once
// The catalogue job's first half: sets up the catalogue, reads the drive list
// file (drives.ini) and scans every configured path prefix, then stores the
// owner's checksum.

#include <string_view>

#include "catalogue/records.h"
#include "catalogue/scanner.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

// The path tokens of one line of drives.ini as the line reader yields it:
// one trailing line end is dropped, a line equal to "[DRIVES]" in any ASCII
// letter case has none, and any other line is split at runs of "=" (no empty
// tokens, no trimming); the tokens whose second character is ":" are path
// tokens, the rest are passed over. The tokens view `line`.
class drive_line_tokens {
 public:
  explicit drive_line_tokens(std::string_view line);

  // Sets `token` to the next path token and returns true, or returns false
  // when the line holds no more.
  bool next(std::string_view& token);

 private:
  std::string_view rest_;
};

// Reads drives.ini from the current directory with the line reader:
// - one trailing line end is dropped from each line;
// - a line equal to "[DRIVES]" in any ASCII letter case is skipped;
// - any other line is split at runs of "=" (no empty tokens, no trimming), and
//   every token whose second character is ":" is scanned with get_dir, in
//   order, so a path listed twice is scanned twice.
// A drives.ini that cannot be opened or read is reported ("cant open
// drives.ini", "cant read drives.ini") and the outcome is failed, as it is
// when memory runs out, and when prefixes were configured but not one of them
// could be searched (get_dir reports each). A drives.ini without any prefix
// gives an empty catalogue. Otherwise, once every prefix is scanned, the
// songs get their descriptions (attach_descriptions, which may fail the job
// too), and the outcome is the worst of all that; the owner's checksum and
// script->person are set. `threads` is handed to get_dir.
scan_outcome process_inf(catalogue& cat, file_system& fs, console& con, unsigned threads = 1);

}  // namespace catlog
