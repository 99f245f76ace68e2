#pragma once
// The depth-first walk of one directory tree, the scanner's single-threaded
// core. The walk prints nothing: everything it finds (songs, problems, memory
// running out) goes into a `findings` in walk order, and join_findings hands
// that to the catalogue and the console. The parallel walk (parallel_walk.h)
// cuts a tree into stretches, walks each into findings of its own and joins
// them in walk order the same way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/entered_dirs.h"
#include "catalogue/records.h"
#include "catalogue/scanner.h"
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
  walker(arena& memory, findings& found, file_system& fs, entered_dirs& entered);

  // Walks the whole tree under `prefix`; false when its search could not
  // start (reported).
  bool run(std::string_view prefix);

  // Opens the search of the top of the tree; nullptr when it is reported
  // (a missing drive or directory too), and start_error() says why. `path()`
  // is then the prefix.
  std::unique_ptr<dir_search> open_prefix(std::string_view prefix);
  int start_error() const { return start_error_; }

  // Walks `subdir`, found by `parent`'s search under `path` at `route`, as
  // the walk of the whole tree would.
  void walk_below(dir_search& parent, const dir_entry& subdir, std::string_view path,
                  const walk_route& route);

  // Claims the directory `search` reads, reached by route(); nullptr when a
  // branch earlier in walk order holds it, and the walk passes it by. The
  // claim's stretch starts here; close_claim ends it.
  dir_claim* enter_once(const dir_search& search);
  void close_claim(dir_claim& claim) const;

  // The route of the directory being walked; the parallel walk sets it
  // before it opens a directory.
  walk_route& route() { return route_; }

  // Tells `progress` (when set) of each directory entered and song found.
  walker& show_progress_on(scan_progress* progress) {
    progress_ = progress;
    return *this;
  }

  // After reading a directory: reports a search that broke off, and names
  // it passed over (which leave the outcome as it is: the list is still
  // right about every other song).
  void check_search(const dir_search& search);

  // Opens the search of `subdir`, found by `parent`'s search, and leaves
  // `path()` naming it; nullptr when it is reported or missing.
  std::unique_ptr<dir_search> open_subdir(dir_search& parent, const dir_entry& subdir);

  // Adds a song for `entry` to the findings; false when memory ran out.
  bool add_song(const dir_entry& entry);

  // Where what is found from now on goes.
  void find_into(findings& found) { found_ = &found; }
  // Songs found from now on may take `bytes` in all (their records and
  // titles) before memory counts as run out, whatever the arena still has.
  void limit_songs_to(size_t bytes) {
    song_budget_ = bytes;
    song_bytes_ = 0;
  }
  const std::string& path() const { return path_; }
  // True when what was found last failed the job.
  bool failed() const { return found_->outcome == scan_outcome::failed; }
  void set_path(std::string_view path) { path_.assign(path); }

 private:
  void walk(dir_search& search);
  void walk_entries(dir_search& search, const dir_claim& claim);
  void enter(dir_search& parent, const dir_entry& subdir);
  bool prefix_fits();
  void search_failed(int error, bool below);
  void report_problem(int error);
  // Reports `error` for the directory `path()` names, with `outcome`.
  void report(int error, scan_outcome outcome);

  arena& memory_;
  findings* found_;
  file_system& fs_;
  size_t song_budget_ = static_cast<size_t>(-1);
  size_t song_bytes_ = 0;
  std::string path_;
  int start_error_ = 0;
  entered_dirs& entered_;
  walk_route route_;
  scan_progress* progress_ = nullptr;
};

}  // namespace catlog
