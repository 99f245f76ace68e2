#include "catalogue/parallel_walk.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/walk.h"

namespace catlog {

namespace {

// The main thread first lays the tree out as a list of pieces in walk order,
// opening directories breadth-first from the top: each opened directory
// becomes the songs and reports it holds itself, in order, with a piece for
// each of its subdirectories between them. When there are enough unopened
// subdirectories, the threads walk them, each into a piece of its own, and
// the main thread joins the pieces in list order: their chains one after the
// other, their reports printed in turn. That is what one depth-first walk
// finds, in the same order.
class split_walk {
 public:
  split_walk(catalogue& cat, file_system& fs, console& con, unsigned threads)
      : cat_(cat), fs_(fs), con_(con), threads_(threads), planner_(cat.memory, first_, fs) {}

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
      walker w(*p.memory, p.found, fs_);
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
      outcome = worse(outcome, join_findings(p.found, cat_, person, con_));
      if (p.memory) cat_.memory.adopt(*p.memory);
      if (outcome == scan_outcome::failed) break;
    }
    return outcome;
  }

  catalogue& cat_;
  file_system& fs_;
  console& con_;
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

scan_outcome parallel_walk(catalogue& cat, people& person, std::string_view prefix, file_system& fs,
                           console& con, unsigned threads) {
  return split_walk(cat, fs, con, threads).run(person, prefix);
}

}  // namespace catlog
