#pragma once
// The configuration as the catalogue job (drive_list.h) and the check
// (check.h) both read it: one reader of drives.ini and one diagnosis of a
// prefix or a file that cannot be used, so that the two never disagree and
// name the same fix.
//
// drives.ini is read with the line reader; a line equal to "[DRIVES]" in any
// ASCII letter case is skipped, any other is split at runs of "=" (no empty
// tokens, no trimming), and the tokens whose second character is ":" are
// path prefixes, in order. Of the other tokens, those that look like a path
// are ignored with a reason: a UTF-8 byte-order mark or a blank before a
// drive letter, a host path ("/srv/music/"), anything else holding a
// separator. A key ("1") or a blank piece is passed over in silence.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"
#include "platform/file_system.h"

namespace catlog {

inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// A blank, as a token or key may end with one by mistake.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// `text` in double quotes, as every message shows a token or key.
std::string quoted(std::string_view text);

// Opens the configuration file `name` for the line reader. A file saved as
// UTF-16 (a UTF-16 byte-order mark, or a NUL byte as one of its first two
// bytes and not the other) fails with error_utf16_text. With
// `skip_utf8_mark`, a UTF-8 byte-order mark at the start is not read.
result<std::unique_ptr<byte_source>> open_configuration(file_system& fs, std::string_view name,
                                                        bool skip_utf8_mark);

// What to do about `error`, met opening or reading the configuration file
// `name`; empty when there is nothing to add to the error's own text.
std::string file_fix(file_system& fs, std::string_view name, int error);

// The job's line about a configuration file it could not open or read:
// "cant open drives.ini: <error text>", then the fix and a pointer to the
// check when there is one, and a line end.
std::string configuration_failure(file_system& fs, const status& failure);

// What follows `scans "PREFIX"` in the line about a prefix whose search
// failed with `error`: ": drive D: is not mapped; set ...", ": longer than
// ...", or ", folder /host/folder: " and the error's text.
std::string prefix_fault(file_system& fs, std::string_view prefix, int error);

// What follows `scans "PREFIX"` for a prefix that ends with a blank: it
// finds only the names that begin with the blank.
std::string blank_after_prefix(file_system& fs, std::string_view prefix);

// True when `prefix` ends with a blank after its last separator.
bool ends_with_blank(std::string_view prefix);

// "drives.ini:LINE: scans \"PREFIX\"".
std::string scans_at(size_t line, std::string_view prefix);

// Receives what read_drive_list finds, in file order.
class drive_list_visitor {
 public:
  virtual ~drive_list_visitor() = default;
  // A path prefix on line `line`; false stops the reading (the job failed).
  virtual bool prefix(std::string_view prefix, size_t line) = 0;
  // A token that looks like a path but is passed over, and why.
  virtual void ignored(std::string_view token, size_t line, std::string_view reason) = 0;
  // A line longer than the line reader's pieces: each piece (without its
  // line end) is read as a line of its own.
  virtual void long_line(size_t line, const std::vector<std::string>& pieces) = 0;
};

struct drive_list_totals {
  status failure;        // why drives.ini could not be opened or read
  bool opened = false;   // false: `failure` came from opening it
  bool stopped = false;  // a visitor stopped the reading
  size_t prefixes = 0;
  size_t ignored = 0;
};

// Reads drives.ini from the working folder (rules above) and tells `visit`.
drive_list_totals read_drive_list(file_system& fs, drive_list_visitor& visit);

}  // namespace catlog
