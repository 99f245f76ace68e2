#include "catalogue/parallel_walk.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <list>
#include <memory>
#include <new>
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
// subdirectories, the threads walk them, each into its piece, and the main
// thread joins the pieces in list order: their chains one after the other,
// their reports printed in turn. That is what one depth-first walk finds, in
// the same order.
//
// A wide directory makes a piece per subdirectory, so a piece is kept small:
// the search, path and branch of the directory it was found in are shared by
// all its siblings, and the songs go to one arena per thread rather than one
// per piece.
class split_walk {
 public:
  split_walk(catalogue& cat, file_system& fs, console& con, unsigned threads)
      : cat_(cat), fs_(fs), con_(con), threads_(threads), planner_(cat.memory, first_, fs) {
    planner_.show_progress_on(cat.progress);
  }

  scan_outcome run(people& person, std::string_view prefix, int* start_error) {
    plan(prefix);
    if (start_error) *start_error = planner_.start_error();
    walk_subtrees();
    if (entered_twice()) {
      // Links led two stretches into one directory. Which of them arrives
      // first in walk order is only known now; the walk on one thread knows
      // it as it goes, so it does the tree again, and what the stretches
      // found is dropped. Links that lead back into the tree are rare.
      findings again;
      walker(cat_.memory, again, fs_).show_progress_on(cat_.progress).run(prefix);
      return join_findings(again, cat_, person, con_);
    }
    return join(person);
  }

 private:
  // A directory the planner has read: what its subdirectories need to be
  // opened and walked. Its search closes when its last subtree is done.
  struct laid_out_dir {
    std::shared_ptr<dir_search> search;
    std::string path;
    std::vector<dir_id> branch;  // down to and with this directory
  };

  // One subdirectory (`entry`, found in `parent`), and then what the planner
  // found in the parent after it, up to the next subdirectory. The first
  // piece and the pieces that keep the rest of a laid-out subdirectory's
  // parent have no subdirectory.
  struct piece {
    findings found;                        // opening and walking the subdirectory
    findings after;                        // songs of the parent after it
    std::shared_ptr<laid_out_dir> parent;  // set until walked or laid out
    dir_entry entry;
  };

  using piece_list = std::list<piece>;

  // Lays the tree out; false when the prefix could not be searched.
  bool plan(std::string_view prefix) {
    pieces_.emplace_back();
    planner_.find_into(pieces_.back().found);
    std::shared_ptr<dir_search> top = planner_.open_prefix(prefix);
    if (!top) return false;
    lay_out(std::move(top), planner_.path(), {}, pieces_.end());
    if (planner_.failed()) stopped_ = true;
    const size_t enough = size_t{16} * threads_;
    while (!stopped_ && !waiting_.empty() && waiting_.size() < enough) {
      piece_list::iterator at = waiting_.front();
      waiting_.pop_front();
      std::shared_ptr<laid_out_dir> parent = std::move(at->parent);
      // The parent's songs after this subdirectory come after all of it.
      piece_list::iterator rest = pieces_.emplace(std::next(at));
      rest->after = std::move(at->after);
      at->after = findings{};
      planner_.find_into(at->found);
      planner_.set_path(parent->path);
      std::shared_ptr<dir_search> search = planner_.open_subdir(*parent->search, at->entry);
      if (search) lay_out(std::move(search), planner_.path(), parent->branch, rest);
      // A failure of the job: nothing after it in walk order counts.
      if (planner_.failed()) stopped_ = true;
    }
    return true;
  }

  // Lays out the directory `search` reads, at `path` below the directories
  // of `branch`: its songs before its first subdirectory go where the
  // planner is finding now, its subdirectories become pieces in front of
  // `before`.
  void lay_out(std::shared_ptr<dir_search> search, const std::string& path,
               std::vector<dir_id> branch, piece_list::iterator before) {
    if (!planner_.enter_once(*search)) return;
    branch.push_back(search->directory_id());
    auto dir =
        std::make_shared<laid_out_dir>(laid_out_dir{std::move(search), path, std::move(branch)});
    dir_entry entry;
    while (dir->search->find_next(entry)) {
      if ((entry.attrib & attr_directory) && entry.name != "." && entry.name != "..") {
        piece_list::iterator sub = pieces_.emplace(before);
        sub->parent = dir;
        sub->entry = entry;
        waiting_.push_back(sub);
        planner_.find_into(sub->after);
      }
      if (is_song_name(entry.name) && !planner_.add_song(entry)) {
        // Nothing after the song that found memory short is walked.
        pieces_.erase(before, pieces_.end());
        waiting_.clear();
        stopped_ = true;
        return;
      }
    }
    planner_.check_search(*dir->search);
  }

  void walk_subtrees() {
    for (piece& p : pieces_) {
      if (p.parent) todo_.push_back(&p);
    }
    if (todo_.empty()) return;
    limit_ = cat_.memory.available();
    size_t wanted = std::min<size_t>(threads_, todo_.size());
    memory_.resize(wanted);
    for (auto& m : memory_) m = std::make_unique<arena>();
    entered_logs_.resize(wanted);
    std::vector<std::jthread> helpers;
    for (size_t i = 1; i < wanted; ++i) {
      try {
        helpers.emplace_back([this, i] { take_subtrees(*memory_[i], entered_logs_[i]); });
      } catch (const std::system_error&) {
        break;  // fewer threads do the same work
      }
    }
    take_subtrees(*memory_[0], entered_logs_[0]);
  }

  // Walks waiting subtrees in list order until there are none left, or none
  // that could still count: a subtree after one that ran out of memory.
  void take_subtrees(arena& memory, std::vector<uint64_t>& entered) {
    for (;;) {
      size_t i = next_.fetch_add(1);
      if (i >= todo_.size() || i > failed_at_.load()) return;
      piece& p = *todo_[i];
      walk_subtree(p, memory, entered);
      if (p.found.outcome == scan_outcome::failed) {
        size_t seen = failed_at_.load();
        while (i < seen && !failed_at_.compare_exchange_weak(seen, i)) {
        }
      }
    }
  }

  void walk_subtree(piece& p, arena& memory, std::vector<uint64_t>& entered) {
    try {
      // Whether a subtree runs out of memory does not depend on what the
      // other threads took: each may take what the catalogue had left.
      walker w(memory, p.found, fs_);
      w.show_progress_on(cat_.progress);
      w.limit_songs_to(limit_);
      w.record_entered(entered);
      w.walk_below(*p.parent->search, p.entry, p.parent->path, p.parent->branch);
    } catch (const std::bad_alloc&) {
      p.found.out_of_memory = true;
      p.found.outcome = scan_outcome::failed;
    }
    p.parent.reset();
  }

  // True when two stretches entered the same directory: the planner and a
  // thread, or two threads (a walker never enters one twice itself). Their
  // fingerprints are sorted rather than hashed, so that a wide tree costs no
  // table beside its logs.
  bool entered_twice() {
    if (entered_logs_.empty()) return false;  // no thread walked
    size_t total = planner_.entered().size();
    for (const auto& log : entered_logs_) total += log.size();
    std::vector<uint64_t> all;
    all.reserve(total);
    planner_.entered().for_each([&](dir_id id) { all.push_back(dir_fingerprint(id)); });
    for (auto& log : entered_logs_) {
      all.insert(all.end(), log.begin(), log.end());
      std::vector<uint64_t>().swap(log);
    }
    std::sort(all.begin(), all.end());
    return std::adjacent_find(all.begin(), all.end()) != all.end();
  }

  scan_outcome join(people& person) {
    for (auto& m : memory_) cat_.memory.adopt(*m);
    scan_outcome outcome = scan_outcome::complete;
    for (piece& p : pieces_) {
      for (findings* f : {&p.found, &p.after}) {
        outcome = worse(outcome, join_findings(*f, cat_, person, con_));
        if (outcome == scan_outcome::failed) return outcome;
      }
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
  std::vector<std::unique_ptr<arena>> memory_;       // one per thread
  std::vector<std::vector<uint64_t>> entered_logs_;  // what each thread entered
  size_t limit_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> failed_at_{static_cast<size_t>(-1)};
};

}  // namespace

scan_outcome parallel_walk(catalogue& cat, people& person, std::string_view prefix, file_system& fs,
                           console& con, unsigned threads, int* start_error) {
  return split_walk(cat, fs, con, threads).run(person, prefix, start_error);
}

}  // namespace catlog
