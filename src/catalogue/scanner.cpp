/*
 * Tells songs by name and scans one prefix: with several threads and a prefix whose entries lie
 * below it, parallel_walk does the work; otherwise one walker collects findings that join_findings
 * adds to the chain.
 */
#include "catalogue/scanner.h"

#include "catalogue/parallel_walk.h"
#include "catalogue/walk.h"
#include "platform/ascii.h"

namespace catlog {

bool is_song_name(std::string_view name) {
  return find_ignoring_case(name, ".mp3") != std::string_view::npos;
}

scan_outcome get_dir(catalogue& cat, people& person, std::string_view prefix, file_system& fs,
                     console& con, unsigned threads, int* start_error) {
  if (threads > 1 && entries_lie_below(prefix))
    return parallel_walk(cat, person, prefix, fs, con, threads, start_error);
  findings found;
  entered_dirs entered;
  walker walk(cat.memory, found, fs, entered, cat.progress);
  walk.run(prefix);
  cat.folders += entered.size();
  // Read only after run, once the prefix's search has been tried.
  if (start_error) *start_error = walk.start_error();
  return join_findings(found, cat, person, con);
}

}  // namespace catlog
