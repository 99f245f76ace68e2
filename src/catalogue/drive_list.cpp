#include "catalogue/drive_list.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "catalogue/configuration.h"
#include "catalogue/description.h"
#include "catalogue/sort.h"
#include "platform/errors.h"
#include "platform/text_file.h"

namespace catlog {

namespace {

// Scans each prefix as drives.ini names it and says, as the check does, how
// to mend one that cannot be scanned.
class job_visitor final : public drive_list_visitor {
 public:
  job_visitor(catalogue& cat, file_system& fs, console& con, unsigned threads)
      : cat_(cat), fs_(fs), con_(con), threads_(threads) {}

  bool prefix(std::string_view prefix, size_t line) override {
    int start_error = 0;
    outcome =
        worse(outcome, get_dir(cat_, *cat_.firstperson, prefix, fs_, con_, threads_, &start_error));
    if (start_error != 0) {
      con_.err(scans_at(line, prefix) + prefix_fault(fs_, prefix, start_error) + "\n");
    } else if (ends_with_blank(prefix)) {
      // It was searched, but for names that begin with a blank: almost
      // always a slip that would leave the list without the folder's songs.
      con_.err(scans_at(line, prefix) + blank_after_prefix(fs_, prefix) + "\n");
      outcome = worse(outcome, scan_outcome::incomplete);
    } else {
      ++sound;
    }
    return outcome != scan_outcome::failed;
  }

  void ignored(std::string_view, size_t, std::string_view) override {}

  void long_line(size_t line, const std::vector<std::string>& pieces) override {
    con_.err("drives.ini:" + std::to_string(line) + ": longer than " +
             std::to_string(line_piece_max) + " characters, so it is read as " +
             std::to_string(pieces.size()) + " lines; see catlog --check\n");
  }

  scan_outcome outcome = scan_outcome::complete;
  size_t sound = 0;  // prefixes searched as meant

 private:
  catalogue& cat_;
  file_system& fs_;
  console& con_;
  unsigned threads_;
};

void no_list(console& con, const std::string& why) {
  con.err("drives.ini: " + why +
          ", so no list is written and the older one is kept; see catlog --check\n");
}

// Whether the scans of the drive list can make a list, saying why not.
bool drive_list_usable(const drive_list_totals& totals, size_t sound, file_system& fs,
                       console& con) {
  if (!totals.opened) {
    // No list at all: an empty one would replace the channel's good list.
    con.err(configuration_failure(fs, totals.failure));
    return false;
  }
  if (totals.stopped) return false;
  if (!totals.failure.ok()) {
    // Scanning only part of the drive list would drop songs without a word.
    con.err(configuration_failure(fs, totals.failure));
    return false;
  }
  // A list of no songs would replace the channel's good one, and the drive
  // list is the mistake, not the collection.
  if (totals.prefixes == 0) {
    std::string why = "no path to scan";
    if (totals.ignored > 0) {
      why += " (" + std::to_string(totals.ignored) + (totals.ignored == 1 ? " token" : " tokens") +
             " ignored)";
    }
    no_list(con, why);
    return false;
  }
  if (sound == 0) {
    no_list(con, "not one path could be scanned");
    return false;
  }
  return true;
}

}  // namespace

scan_outcome process_inf(catalogue& cat, file_system& fs, console& con, unsigned threads) {
  if (!setup_catalogue(cat)) {
    con.error_report("Out of memory.\n", ENOMEM);
    return scan_outcome::failed;
  }
  scan_outcome outcome = scan_drive_list(cat, fs, con, threads);
  if (outcome == scan_outcome::failed) return outcome;
  // Descriptions are looked up among the sorted titles, and the checksum
  // covers them. The threads of the walk share out this work.
  cat.in_order = sort_listing_in_order(cat.firstperson, threads);
  outcome = worse(outcome, attach_descriptions(cat.in_order, cat.memory, fs, con,
                                               cat.script->descript_ini, nullptr, threads));
  if (outcome == scan_outcome::failed) return outcome;
  store_checksum(cat, cat.in_order, threads);
  return outcome;
}

scan_outcome scan_drive_list(catalogue& cat, file_system& fs, console& con, unsigned threads) {
  job_visitor job(cat, fs, con, threads);
  const drive_list_totals totals = read_drive_list(fs, job);
  if (!drive_list_usable(totals, job.sound, fs, con)) return scan_outcome::failed;
  return job.outcome;
}

void store_checksum(catalogue& cat, std::span<song* const> in_order, unsigned threads) {
  people& person = *cat.firstperson;
  person.checksum = static_cast<int32_t>(chksum(person, in_order, threads));
  cat.script->person = &person;
}

}  // namespace catlog
