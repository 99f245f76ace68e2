#pragma once
// The depth-first walk of one directory tree, the scanner's single-threaded
// core. The walk prints nothing: everything it finds (songs, problems, memory
// running out) goes into a `findings` in walk order, and join_findings hands
// that to the catalogue and the console. The parallel walk (parallel_walk.h)
// cuts a tree into stretches, walks each into findings of its own and joins
// them in walk order the same way.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/entered_dirs.h"
#include "catalogue/records.h"
#include "catalogue/scanner.h"
#include "catalogue/walk_observer.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

inline constexpr uint8_t scan_mask = attr_readonly | attr_directory | attr_archive;

// True when a subdirectory found below `prefix` may be opened from its entry:
// its own text (prefix + name + "\") names the same directory only when the
// prefix ends with a separator or is a bare drive. "C:\MP3" followed by
// "MP3X\" is another directory, C:\MP3MP3X\, and must be looked up by name.
bool entries_lie_below(std::string_view prefix);

// A problem with one entry: "message: error text", or `message` alone when
// `error` is 0; what it does to the outcome, and how many names it says were
// skipped.
struct scan_report {
  std::string message;
  int error;
  scan_outcome outcome = scan_outcome::complete;
  uint64_t skipped_names = 0;
};

// What one stretch of the walk found, in the order found. The songs are a
// chain from the last found (`newest`) to the first (`oldest`).
struct findings {
  song* newest = nullptr;
  song* oldest = nullptr;
  int32_t namelength = 0;
  // Most stretches report nothing; a parallel walk keeps a findings per
  // subdirectory of a wide directory, so an empty one stays small.
  std::unique_ptr<std::vector<scan_report>> reports;
  bool out_of_memory = false;  // comes after `reports`: the walk stopped there
  // Names the file system passed over for a backslash or a control byte
  // (reported per folder, and counted for the summary).
  uint64_t unreportable_names = 0;
  scan_outcome outcome = scan_outcome::complete;
  uint64_t songs = 0;   // how many were found, the chain's length
  uint64_t claims = 0;  // how many directories were entered into it (dir_claim::number)
};

// Cuts the stretches of `found` that `lost` claims filled (entered_dirs.h):
// their songs, reports and skipped names, and the name length and outcome
// they gave. Claims may lie inside each other.
void cut_lost_stretches(findings& found, std::vector<const dir_claim*> lost);

// Whether an error from a directory describes the tree (a folder that may
// not be read, a name too long, a folder that is not there), which is
// reported and skipped, or the machine (no descriptors, no memory, an I/O
// error), which ends the job: a list made without that directory would drop
// songs for no reason the tree shows.
bool describes_the_tree(int error);

// Prints the reports of `found` and its memory report, puts its songs at the
// head of `person`'s chain and widens the catalogue's name length. Returns
// the findings' outcome.
scan_outcome join_findings(findings& found, catalogue& cat, people& person, console& con);

// The walk. The path buffer is shared by every level: a level appends its
// entry's name, recurses and cuts it off again, so a level costs a directory
// entry and a search, never a copy of the whole path. Each directory is
// entered once, however many links lead to it: the first arrival in walk
// order wins (entered_dirs.h), also when other walkers share `entered`.
class walker {
 public:
  // Songs and reports go to `found`; progress, when given, is told of each
  // directory entered and song found.
  walker(arena& memory, findings& found, file_system& fs, entered_dirs& entered,
         walk_observer* progress = nullptr);

  // Walks the whole tree under `prefix`; false when its search could not
  // start (reported; start_error() says why).
  bool run(std::string_view prefix);
  int start_error() const { return start_error_; }

  // Walks `subdir`, found by `parent`'s search under `path` at `route`, as
  // the walk of the whole tree would.
  void walk_below(dir_search& parent, const dir_entry& subdir, std::string_view path,
                  const walk_route& route);

  // Songs found from now on may take `bytes` in all (their records and
  // titles) before memory counts as run out, whatever the arena still has.
  void limit_songs_to(size_t bytes) {
    song_budget_ = bytes;
    song_bytes_ = 0;
  }

  // The parallel walk lays the top of a tree out one directory at a time
  // with these: it opens a directory, reads it without entering its
  // subdirectories, and sends what it finds where it needs it.

  // Opens the top of the tree; nullptr when it is reported (a missing drive
  // or directory too). path() is then the prefix, route() the top's.
  std::unique_ptr<dir_search> open_prefix(std::string_view prefix);

  // Opens `subdir`, found by `parent`'s search at `parent_path`, which
  // lies at `route`; nullptr when it is reported or missing.
  std::unique_ptr<dir_search> open_below(dir_search& parent, const dir_entry& subdir,
                                         std::string_view parent_path, const walk_route& route);

  // Called for each subdirectory of a directory being read, with its place
  // among the directory's entries; false stops the reading.
  using subdir_visit = std::function<bool(const dir_entry& subdir, uint32_t returned)>;

  // Claims the directory that `search` (just opened) reads, then reads it:
  // songs go where find_into() last said, subdirectories to `visit`, and
  // what the search reports at its end is reported. nullptr, and nothing
  // read, when a branch earlier in walk order holds the directory.
  dir_claim* read_directory(dir_search& search, const subdir_visit& visit);

  // Where what is found from now on goes.
  void find_into(findings& found) { found_ = &found; }
  const std::string& path() const { return path_; }
  const walk_route& route() const { return route_; }
  // True when what was found last failed the job; out of memory is one way.
  bool failed() const { return found_->outcome == scan_outcome::failed; }
  bool out_of_memory() const { return found_->out_of_memory; }

 private:
  dir_claim* enter_once(const dir_search& search);
  void close_claim(dir_claim& claim) const;
  void check_search(const dir_search& search);
  std::unique_ptr<dir_search> open_subdir(dir_search& parent, const dir_entry& subdir);
  bool add_song(const dir_entry& entry);
  void walk(dir_search& search);
  void enter(dir_search& parent, const dir_entry& subdir);
  bool prefix_fits();
  void search_failed(int error, bool below);
  void report_problem(int error);
  // Reports `error` for the directory `path()` names, with `outcome`.
  void report(int error, scan_outcome outcome);

  arena& memory_;
  findings* found_;
  file_system& fs_;
  entered_dirs& entered_;
  walk_observer* progress_;
  size_t song_budget_ = static_cast<size_t>(-1);
  size_t song_bytes_ = 0;
  std::string path_;
  int start_error_ = 0;
  walk_route route_;
};

}  // namespace catlog
