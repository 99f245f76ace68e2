#pragma once
// A set of directory identities (device, inode) for a walk that enters each
// directory once. Open addressing with a hash seeded anew for every run, so
// that no tree can be made to collide its way into slow lookups.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace catlog {

using dir_id = std::pair<uint64_t, uint64_t>;

class dir_set {
 public:
  dir_set();

  // Adds `id`; false when it was there already.
  bool insert(dir_id id);

  // Calls `each(id)` for every directory in the set.
  template <typename Each>
  void for_each(Each each) const {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (used_[i]) each(slots_[i]);
    }
  }

  size_t size() const { return count_; }

 private:
  size_t slot_of(dir_id id) const;
  void grow();

  uint64_t seed_;
  std::vector<dir_id> slots_;
  std::vector<bool> used_;
  size_t count_ = 0;
};

}  // namespace catlog
