#pragma once
// Which directories the walk of one tree has entered, shared by every thread
// of it, and where in walk order each was reached first. Links may lead many
// branches into one directory; it is walked once, by the branch that a walk
// on one thread would reach it by first.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace catlog {

struct findings;

using dir_id = std::pair<uint64_t, uint64_t>;

// Where a directory lies in walk order: for each directory on the way down
// from the top, how many entries its parent's search had returned up to and
// with it. Routes compared element by element are in walk order, a directory
// before everything below it.
using walk_route = std::vector<uint32_t>;

// One branch's hold on a directory, and what the walker that holds it found
// there: the stretch of `found` that its songs, reports and claims below it
// fill, so that the stretch can be cut out when an earlier branch takes the
// directory over.
struct dir_claim {
  // Set when a branch earlier in walk order took the directory over; the
  // holder stops walking it and its stretch does not count.
  std::atomic<bool> lost{false};
  findings* found = nullptr;
  uint64_t first_song = 0, end_song = 0;    // songs of `found`, counted from its first
  size_t first_report = 0, end_report = 0;  // entries of found->reports
  uint64_t number = 0, end_number = 0;      // claims of `found`: this one, and the last below it
  const void* laid_out = nullptr;           // the parallel walk's own mark, when it laid it out
};

class entered_dirs {
 public:
  // An arrival at the directory `id` by `route`. Returns a new claim when no
  // arrival earlier in walk order holds the directory; a later one that held
  // it is then marked lost. nullptr when an earlier one holds it.
  dir_claim* enter(dir_id id, std::span<const uint32_t> route);

  // How many directories were entered.
  size_t size() const;

  // Calls `each(claim)` for the claim that holds each directory now.
  void for_each_holder(const std::function<void(const dir_claim&)>& each) const;

  // Calls `each(claim)` for every claim that was lost.
  void for_each_lost(const std::function<void(const dir_claim&)>& each) const;

 private:
  struct id_hash {
    size_t operator()(const dir_id& id) const;
  };
  struct holder {
    dir_claim* claim;
    uint32_t route_at;  // in routes_
    uint32_t route_length;
  };

  mutable std::mutex lock_;
  std::unordered_map<dir_id, holder, id_hash> holders_;
  std::vector<uint32_t> routes_;
  std::deque<dir_claim> claims_;
};

}  // namespace catlog
