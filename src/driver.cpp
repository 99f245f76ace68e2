/*
 * Reads the arguments and runs one job: help, version, a configuration check, the catalogue job,
 * or a search. Each result becomes an exit status. The catalogue job creates a progress display
 * and attaches it to the catalogue only when that display is shown. Scan and listing messages then
 * go through the console the display hands back, and the summary is printed only after a list was
 * written. Usage mistakes print their text plus the help hint. Memory running out anywhere inside
 * the try block is reported once as a run-time failure.
 */
#include "driver.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "catalogue/check.h"
#include "catalogue/drive_list.h"
#include "catalogue/records.h"
#include "help.h"
#include "listing/list_search.h"
#include "listing/list_writer.h"
#include "platform/ascii.h"
#include "platform/host_advice.h"
#include "progress.h"

namespace catlog {

namespace {

// Only the first two characters of the option count, ASCII letters in any case.
bool option_is(std::string_view arg, char letter) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  return ascii_lower(arg[1]) == letter;
}

int catalogue_job(std::string_view list_path, file_system& fs, console& con,
                  size_t catalogue_memory) {
  // The catalogue may take at most catalogue_memory bytes; the default of all ones in driver.h
  // leaves it effectively unbounded.
  catalogue cat(catalogue_memory);
  scan_progress progress(con);
  // The walk reports to it only where a person watches.
  if (progress.shown()) cat.progress = &progress;
  console& out = progress.output();
  // The walk and the listing both use as many threads as the file system reports for searches.
  const scan_outcome scanned = process_inf(cat, fs, out, fs.search_threads());
  if (scanned == scan_outcome::failed) {
    // Every failing path clears the progress display before returning, and only the success path
    // calls finish.
    progress.clear();
    return exit_failed;
  }
  const std::optional<listing_totals> listed =
      display_listing(list_path, cat.in_order, cat.namelength, fs, out, fs.search_threads());
  if (!listed) {
    progress.clear();
    return exit_failed;
  }
  if (progress.shown()) {
    // The summary gets the song count and byte total from the listing, but the folder count and
    // unreportable names from the catalogue.
    progress.finish(listed->songs, listed->bytes, cat.folders, list_path, cat.unreportable_names);
  }
  // As in the failure paths above, a scan that was not complete still has its list written, yet
  // the run exits as failed.
  return scanned == scan_outcome::complete ? exit_done : exit_failed;
}

// The text goes to standard output and the help hint to standard error, and the status is always
// exit_usage_error.
int usage_error(console& con, std::string_view text) {
  con.out(text);
  con.err(help_hint);
  return exit_usage_error;
}

// More words than -s takes mostly mean that the shell expanded an unquoted
// pattern into the file names it matched, and the search runs for the first.
void warn_unquoted_pattern(size_t ignored, const host_advice& advice, console& con) {
  // For example, two extra words print "catlog: 2 arguments after the pattern were ignored; "
  // followed by the host's advice text and a full stop.
  con.err("catlog: " + std::to_string(ignored) +
          (ignored == 1 ? " argument after the pattern was" : " arguments after the pattern were") +
          " ignored; " + std::string(advice.extra_arguments) + ".\n");
}

}  // namespace

// Behaves as in driver.h: for example, "+7x" gives 7, and "-99999999999" gives -2147483648.
int32_t parse_max_finds(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;  // stays beyond the range from here on
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int catlog_main(std::span<const std::string_view> args, file_system& fs, console& con,
                size_t catalogue_memory) {
  // Help and --version are tested before the argument count, so either works as the only argument.
  if (!args.empty() && is_help_option(args[0])) {
    con.out(help_text());
    return exit_done;
  }
  if (!args.empty() && args[0] == "--version") {
    con.out(version_text());
    return exit_done;
  }
  try {
    // --check sits inside the try block, so memory running out during the check is reported like
    // it is for the jobs.
    if (!args.empty() && args[0] == "--check") {
      return check_configuration(fs, con) ? exit_done : exit_failed;
    }
    if (args.size() < 2) return usage_error(con, usage_text);
    if (option_is(args[0], 'c')) return catalogue_job(args[1], fs, con, catalogue_memory);
    if (option_is(args[0], 's')) {
      if (args.size() < 4) return usage_error(con, usage_text);
      // Extra words only draw a warning; the search still runs with args[3] as its pattern.
      if (args.size() > 4) warn_unquoted_pattern(args.size() - 4, fs.advice(), con);
      return search_list(args[1], parse_max_finds(args[2]), args[3], fs, con) ? exit_done
                                                                              : exit_failed;
    }
  } catch (const std::bad_alloc&) {
    con.error_report("Out of memory!", ENOMEM);
    return exit_failed;
  }
  // Reached both by an unknown option and by a known one that only matched because of its first
  // two characters, such as "-xyz".
  return usage_error(con, "HUH?\n");
}

}  // namespace catlog
