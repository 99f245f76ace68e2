#pragma once
// Description lookup: a song's description comes from the description file
// (desc.ini), one "key=description" per line.
//
// - The key is the text before the first "=" of a line, compared byte for
//   byte with the song's title, letter case included; a line without "="
//   never matches.
// - The description is the rest of the line with its line end (further "="
//   belong to it); the first matching line wins, and songs with the same
//   title get the same description.
// - Lines come from the line reader, so each piece of an over-long line counts
//   as a line of its own (a matching first piece gives a description without
//   a line end), and a last line without a line end counts too.
// - A description ends before its first byte 26: the list's own reader would
//   take that byte as the end of the list. No other byte changes.
// - A UTF-8 byte-order mark that begins the file is not part of its first
//   key; one anywhere else is.
// - A missing file (ENOENT, ENOTDIR) gives no descriptions and no message.
//   A file that exists but cannot be opened (a folder, no permission, saved
//   as UTF-16), or whose reading fails, is reported ("cant open desc.ini",
//   "cant read desc.ini", then the fix the check names, configuration.h) and
//   fails the job: a list without its descriptions would pass for a good one.
//
// The file is read once, to its end, after the sort: each line's key is
// looked up among the sorted titles by binary search, so no choice of keys
// makes a line cost more than a logarithmic number of comparisons, and there
// is no hash for a file to flood. Only descriptions of songs that exist are
// kept, each copied once into the catalogue's arena: memory follows the
// catalogue, not the file.

#include <cstdint>
#include <span>
#include <string_view>

#include "catalogue/records.h"
#include "catalogue/scanner.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

// What a pass over the file cost, for tests that bound it.
struct description_stats {
  uint64_t lines = 0;        // lines looked at
  uint64_t comparisons = 0;  // key-to-song comparisons (not those of the samples)
};

// Sets the description of every song of `songs`, which are in title order
// (sort_listing_in_order, sort.h), from the file `dos_path` (rules above),
// copying each description once into `memory`; up to `threads` threads
// prepare the titles, look the lines up and give the descriptions. Returns
// complete, or failed after a report (the file's errors above, or "Out of
// memory!").
scan_outcome attach_descriptions(std::span<song* const> songs, arena& memory, file_system& fs,
                                 console& con, std::string_view dos_path,
                                 description_stats* stats = nullptr, unsigned threads = 1);

}  // namespace catlog
