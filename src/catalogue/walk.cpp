#include "catalogue/walk.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "catalogue/progress.h"
#include "catalogue/seeded_hash.h"
#include "platform/ascii.h"
#include "text/unicode.h"

namespace catlog {

bool entries_lie_below(std::string_view prefix) {
  if (prefix.empty()) return false;
  char last = prefix.back();
  return last == '\\' || last == '/' || (prefix.size() == 2 && prefix[1] == ':');
}

uint64_t dir_fingerprint(dir_id id) {
  static const uint64_t seed = run_seed();
  return mix64(mix64(id.first ^ seed) + id.second);
}

bool describes_the_tree(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return true;
    default:
      return false;
  }
}

scan_outcome join_findings(findings& found, catalogue& cat, people& person, console& con) {
  if (found.reports) {
    for (const scan_report& r : *found.reports) {
      if (r.error == 0) {
        con.err(r.message + "\n");
      } else {
        con.error_report(r.message, r.error);
      }
    }
  }
  if (found.out_of_memory) con.error_report("Out of memory!", ENOMEM);
  if (found.newest) {
    found.oldest->next = person.firstsong;
    person.firstsong = found.newest;
  }
  cat.namelength = std::max(cat.namelength, found.namelength);
  cat.unreportable_names += found.unreportable_names;
  return found.outcome;
}

walker::walker(arena& memory, findings& found, file_system& fs)
    : memory_(memory), found_(&found), fs_(fs) {
  path_.reserve(max_prefix_length + 260);
}

bool walker::run(std::string_view prefix) {
  std::unique_ptr<dir_search> search = open_prefix(prefix);
  if (!search) return false;
  walk(*search);
  return true;
}

std::unique_ptr<dir_search> walker::open_prefix(std::string_view prefix) {
  path_.assign(prefix);
  start_error_ = 0;
  if (!prefix_fits()) {
    start_error_ = ENAMETOOLONG;
    return nullptr;
  }
  size_t length = path_.size();
  path_ += "*.*";
  int error = 0;
  std::unique_ptr<dir_search> search = fs_.find_first(path_, scan_mask, error);
  path_.resize(length);
  // A configured folder that is missing is a mistake in the configuration,
  // unlike a subdirectory that went away during the walk.
  if (!search) {
    start_error_ = error;
    report_problem(error);
  }
  return search;
}

void walker::walk_below(dir_search& parent, const dir_entry& subdir, std::string_view path,
                        const std::vector<dir_id>& branch) {
  path_.assign(path);
  for (const dir_id& above : branch) entered_.insert(above);
  enter(parent, subdir);
}

bool walker::enter_once(const dir_search& search) {
  const dir_id id = search.directory_id();
  if (!entered_.insert(id)) return false;
  if (entered_log_) entered_log_->push_back(dir_fingerprint(id));
  if (progress_) progress_->folder_entered(path_);
  return true;
}

void walker::check_search(const dir_search& search) {
  // A directory that stops being readable midway has not shown all of
  // itself, whatever the reason.
  if (int error = search.error()) report(error, scan_outcome::failed);
  if (const uint64_t skipped = search.unreportable_names()) {
    found_->unreportable_names += skipped;
    if (!found_->reports) found_->reports = std::make_unique<std::vector<scan_report>>();
    found_->reports->push_back({path_ + ": " + std::to_string(skipped) +
                                    (skipped == 1 ? " name" : " names") +
                                    " skipped, holding a backslash or a control character",
                                0});
  }
}

std::unique_ptr<dir_search> walker::open_subdir(dir_search& parent, const dir_entry& subdir) {
  bool below = entries_lie_below(path_);
  path_ += subdir.name;
  path_ += '\\';
  if (!prefix_fits()) return nullptr;
  int error = 0;
  std::unique_ptr<dir_search> search;
  if (below) {
    search = parent.find_first_below(subdir, scan_mask, error);
  } else {
    size_t prefix_length = path_.size();
    path_ += "*.*";
    search = fs_.find_first(path_, scan_mask, error);
    path_.resize(prefix_length);
  }
  if (!search) search_failed(error);
  return search;
}

bool walker::add_song(const dir_entry& entry) {
  // Nearly every name is ASCII and is lowered in place in its copy. Any other
  // is lowered character by character first, and its title may be shorter or
  // longer than the name: the Kelvin sign takes three bytes, its k one.
  const bool ascii = is_ascii(entry.name);
  const std::string lowered = ascii ? std::string() : lower_case(entry.name);
  const std::string_view text = ascii ? entry.name : std::string_view(lowered);
  const size_t bytes = sizeof(song) + text.size() + 1;
  const bool within = bytes <= song_budget_ - song_bytes_;
  if (within) song_bytes_ += bytes;
  song* s = within ? memory_.make<song>() : nullptr;
  char* title = s ? memory_.copy(text) : nullptr;
  if (!title) {
    found_->out_of_memory = true;
    found_->outcome = scan_outcome::failed;
    return false;
  }
  if (ascii) ascii_lower_in_place(title);
  if (progress_) progress_->song_found();
  s->title = title;
  s->size = entry.size;
  s->next = found_->newest;
  found_->newest = s;
  if (!found_->oldest) found_->oldest = s;
  const size_t columns = ascii ? text.size() : text_columns(text);
  if (columns > static_cast<uint32_t>(found_->namelength))
    found_->namelength = static_cast<int32_t>(columns);
  return true;
}

void walker::walk(dir_search& search) {
  if (!enter_once(search)) return;
  dir_entry entry;
  while (search.find_next(entry)) {
    if ((entry.attrib & attr_directory) && entry.name != "." && entry.name != "..") {
      enter(search, entry);
      if (found_->outcome == scan_outcome::failed) return;
    }
    if (is_song_name(entry.name) && !add_song(entry)) return;
  }
  check_search(search);
}

void walker::enter(dir_search& parent, const dir_entry& subdir) {
  size_t length = path_.size();
  std::unique_ptr<dir_search> search = open_subdir(parent, subdir);
  if (search) walk(*search);
  path_.resize(length);
}

// A prefix too long for the search text is reported and skipped rather than
// cut short: a truncated path would search some other directory.
bool walker::prefix_fits() {
  if (path_.size() <= max_prefix_length) return true;
  report_problem(ENAMETOOLONG);
  return false;
}

void walker::search_failed(int error) {
  if (error == ENOENT || error == ENOTDIR) return;
  report_problem(error);
}

void walker::report_problem(int error) {
  report(error, describes_the_tree(error) ? scan_outcome::incomplete : scan_outcome::failed);
}

void walker::report(int error, scan_outcome outcome) {
  if (!found_->reports) found_->reports = std::make_unique<std::vector<scan_report>>();
  found_->reports->push_back({path_, error});
  found_->outcome = worse(found_->outcome, outcome);
}

}  // namespace catlog
