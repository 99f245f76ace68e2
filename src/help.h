#pragma once
// The texts of --help and --version.

#include <string>
#include <string_view>

#include "platform/host_advice.h"

namespace catlog {

// The usage line every usage error prints.
inline constexpr std::string_view usage_text =
    "Usage: catlog <-option> <filename> <Max Finds> <search string>\n";

// The line a usage error adds on standard error.
inline constexpr std::string_view help_hint = "Try 'catlog --help'.\n";

// The usage line, then every job with an example, the files, the drives,
// the environment and the exit statuses, with `advice` on drives and quoting.
std::string help_text(const host_advice& advice);

// help_text() with this host's advice (host.h).
std::string_view help_text();

// "catlog " and the version the build was made with, and a line end.
std::string version_text();

// True for the arguments that ask for help: --help, -h, -? and /?.
bool is_help_option(std::string_view arg);

}  // namespace catlog
