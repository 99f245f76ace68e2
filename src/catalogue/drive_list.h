#pragma once
// The catalogue job's first half: sets up the catalogue, reads the drive list
// file (drives.ini) and scans every configured path prefix, then sorts the
// songs, gives them their descriptions and stores the owner's checksum.

#include <span>
#include <string_view>

#include "catalogue/records.h"
#include "catalogue/scanner.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

// Sets up the catalogue, reads drives.ini from the current directory
// (configuration.h) and scans
// every path prefix with get_dir, in order, so a path listed twice is scanned
// twice. A prefix that cannot be searched is followed by the check's line
// about it (its fix); one searched for names that begin with a blank is
// reported the same way and makes the outcome incomplete; a line longer than
// the line reader's pieces gets one warning.
// A drives.ini that cannot be opened or read is reported ("cant open
// drives.ini", "cant read drives.ini", then the fix) and the outcome is
// failed, as it is when memory runs out, when drives.ini holds no prefix at
// all (empty, only ignored tokens: one line says so), and when not one
// prefix could be searched as meant. Otherwise, once every prefix is scanned, the
// songs are sorted by title (sort_listing) and get their descriptions
// (attach_descriptions, which may fail the job too), and the outcome is the
// worst of all that; the owner's checksum, script->person and cat.in_order
// are set.
// `threads` is handed to get_dir.
// More than its name says: the whole first half of the job, composed of
// setup_catalogue, scan_drive_list, the sort and the descriptions, and
// store_checksum.
scan_outcome process_inf(catalogue& cat, file_system& fs, console& con, unsigned threads = 1);

// The scan alone, on a catalogue already set up: reads drives.ini and scans
// every prefix (rules above); failed when the file or its prefixes cannot
// make a list.
scan_outcome scan_drive_list(catalogue& cat, file_system& fs, console& con, unsigned threads);

// Stores the owner's checksum over `in_order` (its songs, in any order) and
// sets script->person.
void store_checksum(catalogue& cat, std::span<song* const> in_order, unsigned threads = 1);

}  // namespace catlog
