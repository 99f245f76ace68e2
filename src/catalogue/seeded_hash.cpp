#include "catalogue/seeded_hash.h"

#include <chrono>
#include <cstring>
#include <random>

namespace catlog {

uint64_t run_seed() {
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

uint64_t seeded_hash(std::string_view text, uint64_t seed) {
  uint64_t h = seed ^ (text.size() * 0x9e3779b97f4a7c15);
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, text.data() + at, 8);
    h = mix64(h ^ chunk);
  }
  uint64_t last = 0;
  std::memcpy(&last, text.data() + at, text.size() - at);
  return mix64(h ^ last);
}

}  // namespace catlog
