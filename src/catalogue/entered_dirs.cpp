/*
 * Records, under one mutex, which claim holds each entered directory and the route it arrived by.
 * Routes are packed end to end in routes_, and claims live in a deque, so pointers already handed
 * out stay valid as more claims are added.
 */
#include "catalogue/entered_dirs.h"

#include <algorithm>

#include "catalogue/seeded_hash.h"

namespace catlog {

// Device and inode numbers come from the tree, so they are hashed under the
// run's seed: no tree can be made to pile its directories into one bucket.
size_t entered_dirs::id_hash::operator()(const dir_id& id) const {
  static const uint64_t seed = run_seed();
  return static_cast<size_t>(mix64(mix64(id.first ^ seed) + id.second));
}

dir_claim* entered_dirs::enter(dir_id id, std::span<const uint32_t> route) {
  std::lock_guard<std::mutex> hold(lock_);
  auto [at, added] = holders_.try_emplace(id);
  holder& h = at->second;
  if (!added) {
    const auto held = std::span<const uint32_t>(routes_).subspan(h.route_at, h.route_length);
    // The newcomer wins only when its route sorts strictly before the held one: {1,3} beats {2},
    // but an equal route, or a longer one that starts with the held route, gets nullptr.
    if (!std::lexicographical_compare(route.begin(), route.end(), held.begin(), held.end())) {
      return nullptr;
    }
    // The displaced claim is flagged, not freed, so its walker can stop and for_each_lost can
    // still find it.
    h.claim->lost.store(true, std::memory_order_relaxed);
  }
  h.claim = &claims_.emplace_back();
  h.route_at = static_cast<uint32_t>(routes_.size());
  h.route_length = static_cast<uint32_t>(route.size());
  routes_.insert(routes_.end(), route.begin(), route.end());
  return h.claim;
}

size_t entered_dirs::size() const {
  std::lock_guard<std::mutex> hold(lock_);
  return holders_.size();
}

void entered_dirs::for_each_holder(const std::function<void(const dir_claim&)>& each) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& [id, h] : holders_) each(*h.claim);
}

void entered_dirs::for_each_lost(const std::function<void(const dir_claim&)>& each) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const dir_claim& claim : claims_) {
    if (claim.lost.load(std::memory_order_relaxed)) each(claim);
  }
}

}  // namespace catlog
