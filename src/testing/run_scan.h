#pragma once
// Runs the scanner over one prefix on a fresh catalogue and keeps what a test
// looks at.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/scanner.h"

namespace catlog::testing {

struct scan_result {
  scan_outcome outcome = scan_outcome::failed;
  std::vector<std::string> titles;  // chain order: the last found first
  std::vector<uint64_t> sizes;
  int32_t namelength = 0;
  uint64_t folders = 0;  // entered
  std::string err;       // what was reported on standard error
};

scan_result run_scan(file_system& fs, std::string_view prefix,
                     size_t memory_limit = static_cast<size_t>(-1), unsigned threads = 1);

}  // namespace catlog::testing
