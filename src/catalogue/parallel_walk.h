#pragma once
// The walk of one tree on several threads, with the result of the walk on
// one thread (walk.h): the same chain, name length, reports and outcome.

#include <string_view>

#include "catalogue/records.h"
#include "catalogue/scanner.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

// Walks the tree under `prefix`, which ends with a separator or is a bare
// drive (see entries_lie_below), on up to `threads` threads, and joins what
// they found into `person`'s chain in walk order; see get_dir.
scan_outcome parallel_walk(catalogue& cat, people& person, std::string_view prefix, file_system& fs,
                           console& con, unsigned threads, int* start_error);

}  // namespace catlog
