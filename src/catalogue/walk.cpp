#include "catalogue/walk.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "catalogue/walk_observer.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "text/unicode.h"

namespace catlog {

bool entries_lie_below(std::string_view prefix) {
  if (prefix.empty()) return false;
  char last = prefix.back();
  return last == '\\' || last == '/' || (prefix.size() == 2 && prefix[1] == ':');
}

bool describes_the_tree(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case error_kernel_file_system:
    case error_moved_during_walk:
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

walker::walker(arena& memory, findings& found, file_system& fs, entered_dirs& entered,
               walk_observer* progress)
    : memory_(memory), found_(&found), fs_(fs), entered_(entered), progress_(progress) {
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
  route_.clear();
  start_error_ = 0;
  if (!prefix_fits()) {
    start_error_ = ENAMETOOLONG;
    return nullptr;
  }
  size_t length = path_.size();
  path_ += "*.*";
  result<std::unique_ptr<dir_search>> search = fs_.find_first(path_, scan_mask);
  path_.resize(length);
  // A configured folder that is missing is a mistake in the configuration,
  // unlike a subdirectory that went away during the walk.
  if (!search) {
    start_error_ = search.error().code();
    report_problem(start_error_);
    return nullptr;
  }
  (*search)->pass_over_files(is_song_name);
  return std::move(*search);
}

void walker::walk_below(dir_search& parent, const dir_entry& subdir, std::string_view path,
                        const walk_route& route) {
  path_.assign(path);
  route_ = route;
  enter(parent, subdir);
}

dir_claim* walker::enter_once(const dir_search& search) {
  dir_claim* claim = entered_.enter(search.directory_id(), route_);
  if (!claim) return nullptr;
  claim->found = found_;
  claim->first_song = found_->songs;
  claim->first_report = found_->reports ? found_->reports->size() : 0;
  claim->number = ++found_->claims;
  if (progress_) progress_->folder_entered(path_);
  return claim;
}

void walker::close_claim(dir_claim& claim) const {
  claim.end_song = found_->songs;
  claim.end_report = found_->reports ? found_->reports->size() : 0;
  claim.end_number = found_->claims;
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
                                0, scan_outcome::complete, skipped});
  }
}

std::unique_ptr<dir_search> walker::open_subdir(dir_search& parent, const dir_entry& subdir) {
  bool below = entries_lie_below(path_);
  path_ += subdir.name;
  path_ += '\\';
  if (!prefix_fits()) return nullptr;
  result<std::unique_ptr<dir_search>> search = [&] {
    if (below) return parent.find_first_below(subdir, scan_mask);
    const size_t prefix_length = path_.size();
    path_ += "*.*";
    result<std::unique_ptr<dir_search>> by_path = fs_.find_first(path_, scan_mask);
    path_.resize(prefix_length);
    return by_path;
  }();
  if (!search) {
    search_failed(search.error().code(), below);
    return nullptr;
  }
  // A walk wants the songs and the folders: a host may spare itself a look
  // at anything else.
  (*search)->pass_over_files(is_song_name);
  return std::move(*search);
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
  ++found_->songs;
  if (!found_->oldest) found_->oldest = s;
  const size_t columns = ascii ? text.size() : text_columns(text);
  if (columns > static_cast<uint32_t>(found_->namelength))
    found_->namelength = static_cast<int32_t>(columns);
  return true;
}

void walker::walk(dir_search& search) {
  read_directory(search, [this, &search](const dir_entry& subdir, uint32_t returned) {
    route_.push_back(returned);
    enter(search, subdir);
    route_.pop_back();
    return !failed();
  });
}

dir_claim* walker::read_directory(dir_search& search, const subdir_visit& visit) {
  dir_claim* claim = enter_once(search);
  if (!claim) return nullptr;
  dir_entry entry;
  uint32_t returned = 0;
  while (search.find_next(entry)) {
    ++returned;
    // A branch earlier in walk order has taken this directory over: what
    // this one finds here will not count.
    if (claim->lost.load(std::memory_order_relaxed)) break;
    if ((entry.attrib & attr_directory) && entry.name != "." && entry.name != ".." &&
        !visit(entry, returned)) {
      break;
    }
    if (is_song_name(entry.name) && !add_song(entry)) break;
  }
  if (!failed() && !claim->lost.load(std::memory_order_relaxed)) check_search(search);
  close_claim(*claim);
  return claim;
}

std::unique_ptr<dir_search> walker::open_below(dir_search& parent, const dir_entry& subdir,
                                               std::string_view parent_path,
                                               const walk_route& route) {
  path_.assign(parent_path);
  route_ = route;
  return open_subdir(parent, subdir);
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

void walker::search_failed(int error, bool below) {
  if (error == ENOENT || error == ENOTDIR) {
    // Looked up by name ("C:\MP3" and "MP3X" make C:\MP3MP3X\), the folder
    // may never have been there. Opened from the entry its parent's search
    // just returned, it went away while the walk ran.
    if (!below) return;
    error = error_moved_during_walk;
  }
  report_problem(error);
}

void walker::report_problem(int error) {
  report(error, describes_the_tree(error) ? scan_outcome::incomplete : scan_outcome::failed);
}

void walker::report(int error, scan_outcome outcome) {
  if (!found_->reports) found_->reports = std::make_unique<std::vector<scan_report>>();
  found_->reports->push_back({path_, error, outcome});
  found_->outcome = worse(found_->outcome, outcome);
}

}  // namespace catlog

namespace catlog {

void cut_lost_stretches(findings& found, std::vector<const dir_claim*> lost) {
  // The outermost claims first: a claim inside one already cut is passed by.
  std::sort(lost.begin(), lost.end(),
            [](const dir_claim* a, const dir_claim* b) { return a->number < b->number; });
  std::vector<const dir_claim*> outer;
  for (const dir_claim* claim : lost) {
    if (outer.empty() || claim->number > outer.back()->end_number) outer.push_back(claim);
  }
  // The chain runs from the newest song back: walk it from the last
  // stretch to the first.
  song* kept_newest = nullptr;
  song* kept_oldest = nullptr;
  int32_t namelength = 0;
  uint64_t kept_songs = 0;
  uint64_t index = found.songs;
  auto stretch = outer.rbegin();
  for (song* s = found.newest; s;) {
    song* older = s->next;
    --index;
    while (stretch != outer.rend() && index < (*stretch)->first_song) ++stretch;
    // Past the while, the stretch (if any) starts at or before this song.
    const bool cut = stretch != outer.rend() && index < (*stretch)->end_song;
    if (!cut) {
      ++kept_songs;
      if (kept_oldest) {
        kept_oldest->next = s;
      } else {
        kept_newest = s;
      }
      kept_oldest = s;
      const std::string_view title(s->title);
      const size_t columns = is_ascii(title) ? title.size() : text_columns(title);
      namelength = std::max(namelength, static_cast<int32_t>(columns));
    }
    s = older;
  }
  if (kept_oldest) kept_oldest->next = nullptr;
  found.newest = kept_newest;
  found.oldest = kept_oldest;
  found.namelength = namelength;
  found.songs = kept_songs;

  found.outcome = scan_outcome::complete;
  found.unreportable_names = 0;
  if (!found.reports) return;
  std::vector<scan_report> kept;
  auto cut_at = outer.begin();
  for (size_t i = 0; i < found.reports->size(); ++i) {
    while (cut_at != outer.end() && i >= (*cut_at)->end_report) ++cut_at;
    if (cut_at != outer.end() && i >= (*cut_at)->first_report) continue;
    scan_report& r = (*found.reports)[i];
    found.outcome = worse(found.outcome, r.outcome);
    found.unreportable_names += r.skipped_names;
    kept.push_back(std::move(r));
  }
  *found.reports = std::move(kept);
}

}  // namespace catlog
