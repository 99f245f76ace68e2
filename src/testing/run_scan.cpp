/*
 * Sets up a fresh catalogue under the memory limit, scans one prefix with get_dir into a captured
 * console, and copies out what tests check.
 */
#include "testing/run_scan.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace catlog::testing {

scan_result run_scan(file_system& fs, std::string_view prefix, size_t memory_limit,
                     unsigned threads) {
  catalogue cat(memory_limit);
  scan_result r;
  if (!setup_catalogue(cat)) {
    ADD_FAILURE() << "no memory for the set-up";
    return r;
  }
  captured_console con;
  r.outcome = get_dir(cat, *cat.firstperson, prefix, fs, con, threads);
  // Walks the song chain from its head, so titles and sizes keep chain order.
  for (const song* s = cat.firstperson->firstsong; s; s = s->next) {
    r.titles.emplace_back(s->title);
    r.sizes.push_back(s->size);
  }
  r.namelength = cat.namelength;
  r.folders = cat.folders;
  r.err = con.err_text;
  return r;
}

}  // namespace catlog::testing
