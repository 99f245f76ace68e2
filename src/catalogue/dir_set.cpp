/*
 * Stores (device, inode) pairs in a linear-probing table whose size stays a power of two and whose
 * hash uses the run's seed. insert probes once, and grows the table by doubling and rehashing
 * before it would pass half full.
 */
#include "catalogue/dir_set.h"

#include "catalogue/seeded_hash.h"

namespace catlog {

dir_set::dir_set() : seed_(run_seed()), slots_(64), used_(64) {}

size_t dir_set::slot_of(dir_id id) const {
  const uint64_t h = mix64(mix64(id.first ^ seed_) + id.second);
  size_t i = h & (slots_.size() - 1);
  while (used_[i] && slots_[i] != id) i = (i + 1) & (slots_.size() - 1);
  return i;
}

bool dir_set::insert(dir_id id) {
  size_t i = slot_of(id);
  if (used_[i]) return false;
  // With 64 slots, the 33rd id gives 66 > 64, so the table doubles to 128 and the id's slot is
  // found again.
  if (2 * (count_ + 1) > slots_.size()) {
    grow();
    i = slot_of(id);
  }
  slots_[i] = id;
  used_[i] = true;
  ++count_;
  return true;
}

void dir_set::grow() {
  std::vector<dir_id> old_slots(slots_.size() * 2);
  std::vector<bool> old_used(used_.size() * 2);
  old_slots.swap(slots_);
  old_used.swap(used_);
  for (size_t i = 0; i < old_slots.size(); ++i) {
    if (!old_used[i]) continue;
    size_t j = slot_of(old_slots[i]);
    slots_[j] = old_slots[i];
    used_[j] = true;
  }
}

}  // namespace catlog
