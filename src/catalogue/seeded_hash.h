#pragma once
// Hashing for tables that outsiders fill (the folders of a tree, by device
// and inode number): every hash starts from a seed drawn once per run, which
// nobody who makes those folders knows, so no set of them can be made to
// collide.

#include <cstdint>

namespace catlog {

// The seed of this run.
uint64_t run_seed();

// Scrambles `x` so that every bit of the result depends on every bit of it.
uint64_t mix64(uint64_t x);

}  // namespace catlog
