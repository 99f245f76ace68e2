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
#include <unordered_map>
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
      : cat_(cat),
        fs_(fs),
        con_(con),
        threads_(threads),
        planner_(cat.memory, first_, fs, entered_, cat.progress) {}

  scan_outcome run(people& person, std::string_view prefix, int* start_error) {
    plan(prefix);
    if (start_error) *start_error = planner_.start_error();
    walk_subtrees();
    if (!settle()) {
      // A branch that took a directory over could not walk all of it (a
      // path too long from there, a failure), so what the walk on one thread
      // finds is not known from the pieces: that walk does the tree again.
      // Only links into a tree and a tree that changes under the walk lead
      // here.
      findings again;
      entered_dirs entered;
      walker(cat_.memory, again, fs_, entered, cat_.progress).run(prefix);
      cat_.folders += entered.size();
      return join_findings(again, cat_, person, con_);
    }
    cat_.folders += entered_.size();
    return join(person);
  }

 private:
  // A directory the planner has read: what its subdirectories need to be
  // opened and walked. Its search closes when its last subtree is done.
  //
  // What the join needs to know of a laid-out directory outlives its search:
  // whether a branch earlier in walk order took it, or one above it, over.
  struct laid_out_mark {
    dir_claim* claim;                         // set once the directory is read
    std::shared_ptr<const laid_out_mark> up;  // the directory it was found in

    bool lost() const {
      for (const laid_out_mark* d = this; d; d = d->up.get()) {
        if (d->claim && d->claim->lost.load(std::memory_order_relaxed)) return true;
      }
      return false;
    }
  };
  using mark_ptr = std::shared_ptr<const laid_out_mark>;

  struct laid_out_dir {
    std::shared_ptr<dir_search> search;
    std::string path;
    walk_route route;
    mark_ptr mark;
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
    walk_route route;  // of the subdirectory
    mark_ptr in;       // where it was found
    mark_ptr opened;   // when laid out rather than walked

    // Nothing of a piece counts once the directory it lies in was taken
    // over; what it found in its subdirectory does not once that was.
    bool after_lost() const { return in && in->lost(); }
    bool found_lost() const { return opened ? opened->lost() : after_lost(); }
  };

  using piece_list = std::list<piece>;

  // Lays the tree out; false when the prefix could not be searched.
  bool plan(std::string_view prefix) {
    pieces_.emplace_back();
    planner_.find_into(pieces_.back().found);
    std::shared_ptr<dir_search> top = planner_.open_prefix(prefix);
    if (!top) return false;
    pieces_.back().opened = lay_out(std::move(top), planner_.path(), nullptr, pieces_.end());
    if (planner_.failed()) stopped_ = true;
    const size_t enough = size_t{16} * threads_;
    while (!stopped_ && !waiting_.empty() && waiting_.size() < enough) {
      piece_list::iterator at = waiting_.front();
      waiting_.pop_front();
      std::shared_ptr<laid_out_dir> parent = std::move(at->parent);
      if (at->after_lost()) continue;  // taken over: its piece will not count
      // The parent's songs after this subdirectory come after all of it.
      piece_list::iterator rest = pieces_.emplace(std::next(at));
      rest->after = std::move(at->after);
      at->after = findings{};
      planner_.find_into(at->found);
      std::shared_ptr<dir_search> search =
          planner_.open_below(*parent->search, at->entry, parent->path, at->route);
      if (search) at->opened = lay_out(std::move(search), planner_.path(), parent->mark, rest);
      // A failure of the job: nothing after it in walk order counts.
      if (planner_.failed()) stopped_ = true;
    }
    return true;
  }

  // Lays out the directory `search` reads, at `path` and planner_.route(),
  // found in `up`: its songs before its first subdirectory go where the
  // planner is finding now, its subdirectories become pieces in front of
  // `before`. nullptr when an earlier branch holds the directory.
  mark_ptr lay_out(std::shared_ptr<dir_search> search, const std::string& path, mark_ptr up,
                   piece_list::iterator before) {
    auto mark = std::make_shared<laid_out_mark>(laid_out_mark{nullptr, std::move(up)});
    auto dir = std::make_shared<laid_out_dir>(
        laid_out_dir{std::move(search), path, planner_.route(), mark});
    dir_claim* claim =
        planner_.read_directory(*dir->search, [&](const dir_entry& entry, uint32_t returned) {
          piece_list::iterator sub = pieces_.emplace(before);
          sub->parent = dir;
          sub->in = mark;
          sub->entry = entry;
          sub->route = dir->route;
          sub->route.push_back(returned);
          waiting_.push_back(sub);
          planner_.find_into(sub->after);
          return true;
        });
    if (!claim) return nullptr;
    mark->claim = claim;
    claim->laid_out = mark.get();
    marks_.push_back(mark);
    if (planner_.out_of_memory()) {
      // Nothing after the song that found memory short is walked.
      pieces_.erase(before, pieces_.end());
      waiting_.clear();
      stopped_ = true;
    }
    return mark;
  }

  void walk_subtrees() {
    for (piece& p : pieces_) {
      if (p.parent && !p.after_lost()) todo_.push_back(&p);
    }
    if (todo_.empty()) return;
    limit_ = cat_.memory.available();
    size_t wanted = std::min<size_t>(threads_, todo_.size());
    memory_.resize(wanted);
    for (auto& m : memory_) m = std::make_unique<arena>();
    std::vector<std::jthread> helpers;
    for (size_t i = 1; i < wanted; ++i) {
      try {
        helpers.emplace_back([this, i] { take_subtrees(*memory_[i]); });
      } catch (const std::system_error&) {
        break;  // fewer threads do the same work
      }
    }
    take_subtrees(*memory_[0]);
  }

  // Walks waiting subtrees in list order until there are none left, or none
  // that could still count: a subtree after one that ran out of memory.
  void take_subtrees(arena& memory) {
    for (;;) {
      size_t i = next_.fetch_add(1);
      if (i >= todo_.size() || i > failed_at_.load()) return;
      piece& p = *todo_[i];
      if (p.after_lost()) continue;  // taken over since it was laid out
      walk_subtree(p, memory);
      if (p.found.outcome == scan_outcome::failed) {
        size_t seen = failed_at_.load();
        while (i < seen && !failed_at_.compare_exchange_weak(seen, i)) {
        }
      }
    }
  }

  void walk_subtree(piece& p, arena& memory) {
    try {
      // Whether a subtree runs out of memory does not depend on what the
      // other threads took: each may take what the catalogue had left.
      walker w(memory, p.found, fs_, entered_, cat_.progress);
      w.limit_songs_to(limit_);
      w.walk_below(*p.parent->search, p.entry, p.parent->path, p.route);
    } catch (const std::bad_alloc&) {
      p.found.out_of_memory = true;
      p.found.outcome = scan_outcome::failed;
    }
    p.parent.reset();
  }

  // Cuts out of the pieces what branches found in directories that a branch
  // earlier in walk order took over. False when that leaves a directory
  // walked by no branch that counts, or a walk that stopped for a failure
  // inside a stretch that no longer counts.
  bool settle() {
    std::unordered_map<const findings*, std::vector<const dir_claim*>> lost;
    entered_.for_each_lost([&](const dir_claim& claim) {
      if (!claim.laid_out) lost[claim.found].push_back(&claim);
    });
    std::unordered_map<const findings*, const piece*> piece_of;
    for (const piece& p : pieces_) piece_of[&p.found] = &p;
    bool whole = true;
    entered_.for_each_holder([&](const dir_claim& claim) {
      if (claim.laid_out) {
        if (static_cast<const laid_out_mark*>(claim.laid_out)->lost()) whole = false;
        return;
      }
      auto p = piece_of.find(claim.found);
      if (p == piece_of.end() || p->second->found_lost()) {
        whole = false;
        return;
      }
      auto cuts = lost.find(claim.found);
      if (cuts == lost.end()) return;
      for (const dir_claim* cut : cuts->second) {
        if (cut->number < claim.number && claim.number <= cut->end_number) whole = false;
      }
    });
    if (!whole) return false;
    for (auto& [found, claims] : lost) {
      if (found->outcome == scan_outcome::failed) return false;
    }
    for (const piece& p : pieces_) {
      if ((p.found_lost() && p.found.outcome == scan_outcome::failed) ||
          (p.after_lost() && p.after.outcome == scan_outcome::failed)) {
        return false;
      }
    }
    for (auto& [found, claims] : lost) cut_lost_stretches(*const_cast<findings*>(found), claims);
    return true;
  }

  scan_outcome join(people& person) {
    for (auto& m : memory_) cat_.memory.adopt(*m);
    scan_outcome outcome = scan_outcome::complete;
    for (piece& p : pieces_) {
      if (p.after_lost()) continue;
      for (findings* f : {&p.found, &p.after}) {
        if (f == &p.found && p.found_lost()) continue;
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
  entered_dirs entered_;
  std::vector<mark_ptr> marks_;  // every laid-out directory's, for the join
  walker planner_;
  piece_list pieces_;
  std::deque<piece_list::iterator> waiting_;  // subtrees not yet laid out, top first
  bool stopped_ = false;
  std::vector<piece*> todo_;
  std::vector<std::unique_ptr<arena>> memory_;  // one per thread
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
