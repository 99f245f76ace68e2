#include "catalogue/dir_set.h"

#include <chrono>
#include <random>

namespace catlog {

namespace {

uint64_t mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9;
  x ^= x >> 27;
  x *= 0x94d049bb133111eb;
  x ^= x >> 31;
  return x;
}

uint64_t run_seed() {
  static const uint64_t seed =
      std::random_device{}() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return seed;
}

}  // namespace

dir_set::dir_set() : seed_(run_seed()), slots_(64), used_(64) {}

size_t dir_set::slot_of(dir_id id) const {
  const uint64_t h = mix(mix(id.first ^ seed_) + id.second);
  size_t i = h & (slots_.size() - 1);
  while (used_[i] && slots_[i] != id) i = (i + 1) & (slots_.size() - 1);
  return i;
}

bool dir_set::insert(dir_id id) {
  size_t i = slot_of(id);
  if (used_[i]) return false;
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
