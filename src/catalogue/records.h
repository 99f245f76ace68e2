#pragma once
// The in-memory catalogue of a "-c" run: the run's configuration (`script`),
// the chain of list owners (`people`) and each owner's chain of songs.
// Records and found texts come from the catalogue's arena and live as long as
// it; the built-in owner, channel and description file name are constants.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/arena.h"

namespace catlog {

struct song {
  const char* title = nullptr;   // file name in lower case (text/unicode.h lower_case)
  std::string_view description;  // with its line end; empty data() when none
  uint64_t size = 0;             // bytes, as the directory search reported
  song* next = nullptr;

  bool has_description() const { return description.data() != nullptr; }
};

struct people {
  const char* owner = nullptr;
  const char* channel = nullptr;
  const char* ip = nullptr;  // never set
  int32_t checksum = 0;
  song* firstsong = nullptr;
  people* next = nullptr;
};

struct script {
  const char* owner = nullptr;
  const char* channel = nullptr;
  const char* ip = nullptr;  // never set
  const char* descript_ini = nullptr;
  int32_t checksum = 0;  // unused
  people* person = nullptr;
  int32_t sock = 0;
};

class walk_observer;

// Everything one "-c" run builds.
struct catalogue {
  explicit catalogue(size_t memory_limit = static_cast<size_t>(-1)) : memory(memory_limit) {}

  arena memory;
  struct script* script = nullptr;
  people* firstperson = nullptr;
  // Width of the name column: the columns (text_columns) of the widest title
  // so far.
  int32_t namelength = 0;
  // Names the walk left out for a backslash or a control byte.
  uint64_t unreportable_names = 0;
  // Folders the walks entered, each once per configured prefix.
  uint64_t folders = 0;
  // The songs in list order, once process_inf (drive_list.h) has sorted
  // them. The list is written from here: in that order the records lie
  // scattered over memory, and an array lets the writer ask for them ahead.
  std::vector<song*> in_order;
  // Where the walk shows how far it got to a person watching, when set.
  walk_observer* progress = nullptr;
};

// Creates the `script` record and the run's `people` record at the head of
// `firstperson`. Returns false when memory ran out (nothing is reported here;
// see setup_catalogue_or_report).
bool setup_catalogue(catalogue& cat);

// The catalogue checksum: a wrapping 32-bit sum of the owner and channel
// texts, then per song of the title, the description and the low 32 bits of
// the size. Text bytes count as signed 8-bit values.
uint32_t chksum(const people& person);

// The same sum over `songs`, which are person's songs in any order (a sum
// does not depend on it), read faster than by following the chain, on up to
// `threads` threads.
uint32_t chksum(const people& person, std::span<song* const> songs, unsigned threads = 1);

}  // namespace catlog
