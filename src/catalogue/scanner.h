#pragma once
// The directory scanner: walks one directory tree depth-first and adds a song
// to the owner's chain for every entry whose name contains ".mp3" in any
// letter case.

#include <string_view>

#include "catalogue/records.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

enum class scan_outcome {
  complete,    // every configured prefix was scanned
  incomplete,  // something was reported and skipped; the list is still written
  failed,      // reported; no list may be written (drives.ini missing, out of memory)
};

// The worse of two outcomes.
inline scan_outcome worse(scan_outcome a, scan_outcome b) { return a < b ? b : a; }

// The longest prefix that still leaves room for "*.*" in a 1024-byte buffer.
inline constexpr size_t max_prefix_length = 1020;

// Scans the tree under `prefix`, a text to which entry names are appended
// directly ("C:\MP3\", "D:", or "C:\MP3", which searches "C:\MP3*.*").
//
// - Every entry found with the mask read-only + directory + archive is looked
//   at in search order. An entry with the directory bit (other bits allowed),
//   not "." or "..", is scanned first under prefix + name + "\"; then, when
//   its name contains ".mp3" in any case, it becomes a song at the head of
//   `person.firstsong` with its title (the name in lower case, each
//   character by its simple mapping: text/unicode.h lower_case) and size, and
//   no description (see description.h); `cat.namelength` widens to the
//   title's columns (text_columns).
// - Links are followed, but each directory (device and inode) is entered once
//   during the walk of one prefix, wherever the walk meets it again: the
//   first arrival in walk order wins. A prefix listed twice is walked twice.
//   `cat.folders` grows by the directories entered.
// - A prefix that cannot be searched (an unmapped drive, a directory that is
//   missing, no directory, or cannot be read, a prefix longer than
//   max_prefix_length) is reported with the prefix as the message and makes
//   the outcome incomplete; `*start_error`, when given, is 0 when the
//   prefix's search started, else the error it failed with. A prefix without a final separator
//   whose name pattern matches nothing is searched and silent.
// - Below the prefix, a directory that cannot be read, or whose path would
//   be longer than max_prefix_length, is reported the same way and skipped;
//   so is one that its parent listed but that was gone (moved or removed)
//   when the walk came to open it, and one on a file system of the kernel's
//   state (proc, sysfs and the like), which is never entered.
// - A failure that says nothing about the tree (no descriptors, no memory,
//   an I/O error, a search that breaks off midway) is reported the same way
//   and makes the outcome failed: the scan stops.
// - Memory running out for a song is reported ("Out of memory!"); the scan
//   stops and the outcome is failed.
//
// With `threads` above 1 the tree is cut into subtrees walked at the same
// time, and what they found is joined in walk order, so the chain, the
// name length, the reports and the outcome are those of the walk on one
// thread. That needs a file system that may be searched from several threads
// (see file_system.h). A prefix without a final separator ("C:\MP3")
// is walked on one thread. With several threads each subtree may take as much
// memory as the catalogue had left when they started; the first subtree in
// walk order that runs out ends the scan as above, after the reports of the
// walk before it.
scan_outcome get_dir(catalogue& cat, people& person, std::string_view prefix, file_system& fs,
                     console& con, unsigned threads = 1, int* start_error = nullptr);

// True when `name` contains ".mp3" in any letter case, anywhere.
bool is_song_name(std::string_view name);

}  // namespace catlog
