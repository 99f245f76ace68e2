#pragma once
// What catlog tells a person that depends on its host: how a drive letter
// reaches a folder, and how a pattern is quoted on the command line. A POSIX
// shell expands an unquoted pattern and takes single quotes; cmd.exe and
// PowerShell hand it over as written and take double quotes, while single
// quotes become part of the pattern. Both hosts' texts live here, so that
// the tests on either host read both; each host's platform file names its
// own (host.h: host_advice_texts).

#include <functional>
#include <string>
#include <string_view>

namespace catlog {

struct host_advice {
  // The quote that encloses a pattern: ' or ".
  char quote;
  // --help's lines on when to quote a pattern, indented as a job's text.
  std::string_view quoting_help;
  // --help's section on drives: its lines after the heading "Drives:".
  std::string_view drives_help;
  // --help's lines on the environment variables of the drive map, if any.
  std::string_view drive_variables_help;
  // The fix for a drive letter that leads to no folder, as in "drive D: is
  // not mapped; set DOSDRIVE_D to the host folder it stands for".
  std::function<std::string(char drive)> missing_drive;
  // The fix for a drives.ini path that has no drive letter ("/srv/music/").
  std::string_view no_drive_letter;
  // Why the search got more words than it takes, and the fix.
  std::string_view extra_arguments;
};

// `pattern` enclosed in `advice`'s quotes, as a person types it.
std::string quoted_pattern(const host_advice& advice, std::string_view pattern);

const host_advice& posix_advice();
const host_advice& windows_advice();

}  // namespace catlog
