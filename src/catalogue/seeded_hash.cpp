/*
 * Draws one 64-bit seed per run from the random device and steady clock, and mixes 64-bit values
 * by xor-shifts and multiplications.
 */
#include "catalogue/seeded_hash.h"

#include <chrono>
#include <random>

namespace catlog {

uint64_t run_seed() {
  // A function-local static: computed on the first call, thread-safely, then returned unchanged.
  static const uint64_t seed =
      (uint64_t{std::random_device{}()} << 32 | std::random_device{}()) ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return seed;
}

uint64_t mix64(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9;
  x ^= x >> 27;
  x *= 0x94d049bb133111eb;
  x ^= x >> 31;
  return x;
}

}  // namespace catlog
