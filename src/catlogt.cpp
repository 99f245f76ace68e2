/*
 * Reads the arguments and runs one of two jobs, then turns its result into an exit status. With
 * -c, process_inf fills a catalogue on the given number of threads, sort_listing orders it from
 * its first record, and display_listing writes it to the named file. With -s, search_list reads an
 * existing list with a capped number of finds and a pattern. A std::bad_alloc thrown by either job
 * is caught here and reported as a run-time failure.
 */
#include "catlogt.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <thread>

#include "catalogue/drive_list.h"
#include "catalogue/records.h"
#include "catalogue/sort.h"
#include "listing/list_search.h"
#include "listing/list_writer.h"
#include "platform/ascii.h"

namespace catlog {

namespace {

constexpr std::string_view usage_text =
    "Usage: catlog <-option> <filename> <Max Finds> <search string>\n";

// Only the first two characters of the option count, ASCII letters in any case.
bool option_is(std::string_view arg, char letter) {
  // Needs a dash and at least one more character, so "-c" and "-cat" both match 'c', while "c" or
  // a lone "-" match nothing.
  if (arg.size() < 2 || arg[0] != '-') return false;
  return ascii_lower(arg[1]) == letter;
}

int catalogue_job(std::string_view list_path, file_system& fs, console& con,
                  unsigned scan_threads) {
  catalogue cat;
  // A failed scan stops here, before anything is sorted or written.
  const scan_outcome scanned = process_inf(cat, fs, con, scan_threads);
  if (scanned == scan_outcome::failed) return exit_failed;
  sort_listing(cat.firstperson);
  if (!display_listing(list_path, *cat.firstperson, cat.namelength, fs, con)) return exit_failed;
  // A scan that is neither failed nor complete still gets its list written, but the run exits as
  // failed.
  return scanned == scan_outcome::complete ? exit_done : exit_failed;
}

}  // namespace

// Values are clamped as they are read. For example, " -12abc" gives -12, "abc" gives 0, and
// "99999999999" stops growing at 2147483648 and returns 2147483647.
int32_t parse_max_finds(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // One past the int32 maximum, so "-2147483648" negates to exactly the int32 minimum instead of
  // being clamped one short.
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at the limit keeps a long run of digits from overflowing int64 while still marking
    // the value as out of range.
    if (value > limit) value = limit;  // stays beyond the range from here on
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

unsigned scan_threads_for_host() {
  // Past a few threads the walk waits on the kernel's directory locks more
  // than it gains.
  return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

int catlog_main(std::span<const std::string_view> args, file_system& fs, console& con,
                unsigned scan_threads) {
  // Both jobs need an option and a file name, so fewer than two arguments never reach the option
  // test.
  if (args.size() < 2) {
    con.out(usage_text);
    return exit_usage_error;
  }
  try {
    if (option_is(args[0], 'c')) return catalogue_job(args[1], fs, con, scan_threads);
    if (option_is(args[0], 's')) {
      // -s also needs the maximum finds and the pattern, so fewer than four arguments print the
      // usage text.
      if (args.size() < 4) {
        con.out(usage_text);
        return exit_usage_error;
      }
      return search_list(args[1], parse_max_finds(args[2]), args[3], fs, con) ? exit_done
                                                                              : exit_failed;
    }
  } catch (const std::bad_alloc&) {
    con.error_report("Out of memory!", ENOMEM);
    return exit_failed;
  }
  // Reached by an option that is neither -c nor -s, for example "-x" or "cat".
  con.out("HUH?\n");
  return exit_usage_error;
}

}  // namespace catlog
