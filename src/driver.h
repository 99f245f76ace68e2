#pragma once
// The driver: reads the arguments, runs one job, and gives the exit status.

#include <span>
#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

enum exit_status : int {
  exit_done = 0,         // the job was done
  exit_failed = 1,       // it failed at run time (a file, memory)
  exit_usage_error = 2,  // the usage text or "HUH?"
};

// `args` are the arguments after the command name. The catalogue job walks
// its trees on as many threads as `fs` allows, and its catalogue may take
// `catalogue_memory` bytes (tests lower it to make memory run out).
int catlog_main(std::span<const std::string_view> args, file_system& fs, console& con,
                size_t catalogue_memory = static_cast<size_t>(-1));

// The maximum-finds argument as a number: leading white space skipped, an
// optional sign, decimal digits up to the first other character; no digits
// give 0, values beyond the signed 32-bit range the nearest limit.
int32_t parse_max_finds(std::string_view text);

}  // namespace catlog
