#pragma once
// Hashing for tables that outsiders fill (titles from a tree, keys from a
// desc.ini): every hash starts from a seed drawn once per run, which nobody
// who writes those names knows, so no set of names can be made to collide.

#include <cstdint>
#include <string_view>

namespace catlog {

// The seed of this run.
uint64_t run_seed();

// Scrambles `x` so that every bit of the result depends on every bit of it.
uint64_t mix64(uint64_t x);

// The hash of `text` under `seed`.
uint64_t seeded_hash(std::string_view text, uint64_t seed);

}  // namespace catlog
