#include "catalogue/scanner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <iterator>
#include <list>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ascii.h"

namespace catlog {

namespace {

constexpr uint8_t scan_mask = attr_readonly | attr_directory | attr_archive;

using dir_id = std::pair<uint64_t, uint64_t>;

// A search below this prefix may open a subdirectory from its entry: the
// subdirectory's own text (prefix + name + "\") names the same directory only
// when the prefix ends with a separator or is a bare drive. "C:\MP3" followed
// by "MP3X\" is another directory, C:\MP3MP3X\, and must be looked up by name.
bool entries_lie_below(std::string_view prefix) {
  if (prefix.empty()) return false;
  char last = prefix.back();
  return last == '\\' || last == '/' || (prefix.size() == 2 && prefix[1] == ':');
}

struct report {
  std::string message;
  int error;
};

// What one stretch of the walk found, in the order found. The songs are a
// chain from the last found (`newest`) to the first (`oldest`).
struct findings {
  song* newest = nullptr;
  song* oldest = nullptr;
  int32_t namelength = 0;
  std::vector<report> reports;  // when they are not printed at once
  bool out_of_memory = false;   // reported after `reports`
  scan_outcome outcome = scan_outcome::complete;
};

// The depth-first walk. The path buffer is shared by every level: a level
// appends its entry's name, recurses and cuts it off again, so a level costs a
// directory entry and a search, never a copy of the whole path. What it finds
// goes to a `findings`; reports are printed at once when it has a console,
// and kept in the findings when it has none.
class walker {
 public:
  walker(arena& memory, findings& found, console* con, file_system& fs,
         description_index& descriptions)
      : memory_(memory), found_(&found), con_(con), fs_(fs), descriptions_(descriptions) {
    path_.reserve(max_prefix_length + 260);
  }

  // Walks the whole tree under `prefix`.
  void run(std::string_view prefix) {
    std::unique_ptr<dir_search> search = open_prefix(prefix);
    if (search) walk(*search);
  }

  // Opens the search of the top of the tree; nullptr when it is reported or
  // missing. `path()` is then the prefix.
  std::unique_ptr<dir_search> open_prefix(std::string_view prefix) {
    path_.assign(prefix);
    if (!prefix_fits()) return nullptr;
    size_t length = path_.size();
    path_ += "*.*";
    int error = 0;
    std::unique_ptr<dir_search> search = fs_.find_first(path_, scan_mask, error);
    path_.resize(length);
    if (!search) search_failed(error);
    return search;
  }

  // Walks `subdir`, found by `parent`'s search under `path`, below the
  // directories of `branch`, as the walk of the whole tree would.
  void walk_below(dir_search& parent, const dir_entry& subdir, std::string_view path,
                  const std::vector<dir_id>& branch) {
    path_.assign(path);
    branch_ = branch;
    enter(parent, subdir);
  }

  // Opens the search of `subdir`, found by `parent`'s search, and leaves
  // `path()` naming it; nullptr when it is reported or missing.
  std::unique_ptr<dir_search> open_subdir(dir_search& parent, const dir_entry& subdir) {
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

  // Adds a song for `entry` to the findings; false when memory ran out.
  bool add_song(const dir_entry& entry) {
    song* s = memory_.make<song>();
    char* title = s ? memory_.copy(entry.name) : nullptr;
    if (!title) {
      if (con_)
        con_->error_report("Out of memory!", ENOMEM);
      else
        found_->out_of_memory = true;
      found_->outcome = scan_outcome::failed;
      return false;
    }
    ascii_lower_in_place(title);
    s->title = title;
    s->size = entry.size;
    descriptions_.get_description(*s);
    s->next = found_->newest;
    found_->newest = s;
    if (!found_->oldest) found_->oldest = s;
    if (entry.name.size() > static_cast<uint32_t>(found_->namelength))
      found_->namelength = static_cast<int32_t>(entry.name.size());
    return true;
  }

  void find_into(findings& found) { found_ = &found; }
  const std::string& path() const { return path_; }
  void set_path(std::string_view path) { path_.assign(path); }

 private:
  void walk(dir_search& search) {
    dir_id id = search.directory_id();
    for (const auto& above : branch_) {
      if (above == id) return;
    }
    branch_.push_back(id);
    dir_entry entry;
    while (search.find_next(entry)) {
      if ((entry.attrib & attr_directory) && entry.name != "." && entry.name != "..") {
        enter(search, entry);
        if (found_->outcome == scan_outcome::failed) return;
      }
      if (is_song_name(entry.name) && !add_song(entry)) return;
    }
    branch_.pop_back();
  }

  void enter(dir_search& parent, const dir_entry& subdir) {
    size_t length = path_.size();
    std::unique_ptr<dir_search> search = open_subdir(parent, subdir);
    if (search) walk(*search);
    path_.resize(length);
  }

  // A prefix too long for the search text is reported and skipped rather than
  // cut short: a truncated path would search some other directory.
  bool prefix_fits() {
    if (path_.size() <= max_prefix_length) return true;
    report_problem(ENAMETOOLONG);
    return false;
  }

  void search_failed(int error) {
    if (error == ENOENT || error == ENOTDIR) return;
    report_problem(error);
  }

  void report_problem(int error) {
    if (con_)
      con_->error_report(path_, error);
    else
      found_->reports.push_back({path_, error});
    found_->outcome = worse(found_->outcome, scan_outcome::incomplete);
  }

  arena& memory_;
  findings* found_;
  console* con_;
  file_system& fs_;
  description_index& descriptions_;
  std::string path_;
  std::vector<dir_id> branch_;  // directories being walked
};

// The walk on several threads. The main thread first lays the tree out as a
// list of pieces in walk order, opening directories breadth-first from the
// top: each opened directory becomes the songs and reports it holds itself,
// in order, with a piece for each of its subdirectories between them. When
// there are enough unopened subdirectories, the threads walk them, each into
// a piece of its own, and the main thread joins the pieces in list order:
// their chains one after the other, their reports printed in turn. That is
// what one depth-first walk finds, in the same order.
class split_walk {
 public:
  split_walk(catalogue& cat, file_system& fs, console& con, description_index& descriptions,
             unsigned threads)
      : cat_(cat),
        fs_(fs),
        con_(con),
        descriptions_(descriptions),
        threads_(threads),
        planner_(cat.memory, first_, nullptr, fs, descriptions) {}

  scan_outcome run(people& person, std::string_view prefix) {
    plan(prefix);
    walk_subtrees();
    return join(person);
  }

 private:
  // A subdirectory still to be walked: found by `parent`'s search under
  // `path`, below the directories of `branch`.
  struct subtree {
    std::shared_ptr<dir_search> parent;
    dir_entry entry;
    std::string path;
    std::vector<dir_id> branch;
  };

  struct piece {
    findings found;
    std::optional<subtree> todo;    // set until walked
    std::unique_ptr<arena> memory;  // what walking it took
  };

  using piece_list = std::list<piece>;

  void plan(std::string_view prefix) {
    pieces_.emplace_back();
    planner_.find_into(pieces_.back().found);
    std::shared_ptr<dir_search> top = planner_.open_prefix(prefix);
    if (top) lay_out(std::move(top), planner_.path(), {}, pieces_.end());
    const size_t enough = size_t{16} * threads_;
    while (!stopped_ && !waiting_.empty() && waiting_.size() < enough) {
      piece_list::iterator at = waiting_.front();
      waiting_.pop_front();
      subtree todo = std::move(*at->todo);
      at->todo.reset();
      planner_.find_into(at->found);
      planner_.set_path(todo.path);
      std::shared_ptr<dir_search> search = planner_.open_subdir(*todo.parent, todo.entry);
      todo.parent.reset();
      if (search)
        lay_out(std::move(search), planner_.path(), std::move(todo.branch), std::next(at));
    }
  }

  // Puts the pieces of the directory `search` reads, at `path` below the
  // directories of `branch`, in front of `before`.
  void lay_out(std::shared_ptr<dir_search> search, const std::string& path,
               std::vector<dir_id> branch, piece_list::iterator before) {
    dir_id id = search->directory_id();
    if (std::find(branch.begin(), branch.end(), id) != branch.end()) return;
    branch.push_back(id);
    piece_list::iterator own = pieces_.emplace(before);
    planner_.find_into(own->found);
    dir_entry entry;
    while (search->find_next(entry)) {
      if ((entry.attrib & attr_directory) && entry.name != "." && entry.name != "..") {
        piece_list::iterator sub = pieces_.emplace(before);
        sub->todo = subtree{search, entry, path, branch};
        waiting_.push_back(sub);
        own = pieces_.emplace(before);
        planner_.find_into(own->found);
      }
      if (is_song_name(entry.name) && !planner_.add_song(entry)) {
        // Nothing after the song that found memory short is walked.
        pieces_.erase(std::next(own), pieces_.end());
        waiting_.clear();
        stopped_ = true;
        return;
      }
    }
  }

  void walk_subtrees() {
    for (piece& p : pieces_) {
      if (p.todo) todo_.push_back(&p);
    }
    if (todo_.empty()) return;
    descriptions_.prepare();
    limit_ = cat_.memory.available();
    std::vector<std::jthread> helpers;
    size_t wanted = std::min<size_t>(threads_, todo_.size()) - 1;
    for (size_t i = 0; i < wanted; ++i) {
      try {
        helpers.emplace_back([this] { take_subtrees(); });
      } catch (const std::system_error&) {
        break;  // fewer threads do the same work
      }
    }
    take_subtrees();
  }

  // Walks waiting subtrees in list order until there are none left, or none
  // that could still count: a subtree after one that ran out of memory.
  void take_subtrees() {
    for (;;) {
      size_t i = next_.fetch_add(1);
      if (i >= todo_.size() || i > failed_at_.load()) return;
      piece& p = *todo_[i];
      walk_subtree(p);
      if (p.found.outcome == scan_outcome::failed) {
        size_t seen = failed_at_.load();
        while (i < seen && !failed_at_.compare_exchange_weak(seen, i)) {
        }
      }
    }
  }

  void walk_subtree(piece& p) {
    try {
      // Each subtree has memory of its own, so whether it runs out does not
      // depend on what the other threads took.
      p.memory = std::make_unique<arena>(limit_);
      walker w(*p.memory, p.found, nullptr, fs_, descriptions_);
      w.walk_below(*p.todo->parent, p.todo->entry, p.todo->path, p.todo->branch);
    } catch (const std::bad_alloc&) {
      p.found.out_of_memory = true;
      p.found.outcome = scan_outcome::failed;
    }
    p.todo.reset();  // the parent's search closes when its last subtree is done
  }

  scan_outcome join(people& person) {
    scan_outcome outcome = scan_outcome::complete;
    for (piece& p : pieces_) {
      for (const report& r : p.found.reports) con_.error_report(r.message, r.error);
      if (p.found.out_of_memory) con_.error_report("Out of memory!", ENOMEM);
      if (p.found.newest) {
        p.found.oldest->next = person.firstsong;
        person.firstsong = p.found.newest;
      }
      cat_.namelength = std::max(cat_.namelength, p.found.namelength);
      if (p.memory) cat_.memory.adopt(*p.memory);
      outcome = worse(outcome, p.found.outcome);
      if (outcome == scan_outcome::failed) break;
    }
    return outcome;
  }

  catalogue& cat_;
  file_system& fs_;
  console& con_;
  description_index& descriptions_;
  unsigned threads_;
  findings first_;  // only until the first piece takes over
  walker planner_;
  piece_list pieces_;
  std::deque<piece_list::iterator> waiting_;  // subtrees not yet laid out, top first
  bool stopped_ = false;
  std::vector<piece*> todo_;
  size_t limit_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> failed_at_{static_cast<size_t>(-1)};
};

}  // namespace

bool is_song_name(std::string_view name) {
  return find_ignoring_case(name, ".mp3") != std::string_view::npos;
}

scan_outcome get_dir(catalogue& cat, people& person, std::string_view prefix, file_system& fs,
                     console& con, description_index& descriptions, unsigned threads) {
  if (threads > 1 && entries_lie_below(prefix))
    return split_walk(cat, fs, con, descriptions, threads).run(person, prefix);
  findings found;
  found.newest = person.firstsong;
  found.namelength = cat.namelength;
  walker(cat.memory, found, &con, fs, descriptions).run(prefix);
  person.firstsong = found.newest;
  cat.namelength = found.namelength;
  return found.outcome;
}

}  // namespace catlog
