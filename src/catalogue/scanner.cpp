#include "catalogue/scanner.h"

#include "catalogue/parallel_walk.h"
#include "catalogue/walk.h"
#include "platform/ascii.h"

namespace catlog {

bool is_song_name(std::string_view name) {
  return find_ignoring_case(name, ".mp3") != std::string_view::npos;
}

scan_outcome get_dir(catalogue& cat, people& person, std::string_view prefix, file_system& fs,
                     console& con, unsigned threads, bool* searched) {
  if (threads > 1 && entries_lie_below(prefix))
    return parallel_walk(cat, person, prefix, fs, con, threads, searched);
  findings found;
  const bool opened = walker(cat.memory, found, fs).show_progress_on(cat.progress).run(prefix);
  if (searched) *searched = opened;
  return join_findings(found, cat, person, con);
}

}  // namespace catlog
