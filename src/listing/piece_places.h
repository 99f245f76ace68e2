#pragma once
// Where a short piece of a wildcard pattern lies in a text, worked out 64
// places at a time with vector compares, for a matcher that takes many copies
// of one piece one after the other ("*  *  *  *...") and would otherwise
// search for each copy in turn.

#include <cstddef>
#include <cstdint>

namespace catlog {

// A literal byte of a piece at its offset; a byte b holds it when
// (b | fold) == lower. fold is 0x20 for an ASCII letter, which then matches
// in either case, and 0 for every other byte, which matches only itself.
struct piece_byte {
  size_t offset;
  unsigned char lower;
  unsigned char fold;
};

// The places of a piece of `size` characters in [from, limit): the positions
// p with p + size <= limit where every literal byte of the piece holds. Its
// other characters ("?") accept any byte. A piece is at most 16 characters
// long. Reads no byte outside [from, limit). Places are worked out a word of
// 64 at a time as they are asked for.
class piece_places {
 public:
  piece_places(const piece_byte* bytes, size_t count, size_t size, const char* from,
               const char* limit);

  // Puts `copies` copies of the piece one after the other, each at its first
  // place at least `skip` after the end of the copy before (the first at
  // least `first_skip` after `pos`, which is not before `from`); returns the
  // end of the last copy, or nullptr when they do not all fit. Linear in the
  // text, whatever the number of copies.
  const char* place_copies(const char* pos, size_t copies, size_t first_skip, size_t skip);

 private:
  // Bit i: from + 64 w + i is a place.
  uint64_t word(size_t w);
  uint64_t compute_word(const char* base, size_t places) const;
  uint64_t compute_word_plainly(const char* base, size_t places) const;
  // The first position at or after index i (from `from`) that is no place.
  size_t next_gap(size_t i);

  const piece_byte* bytes_;
  size_t count_;
  size_t size_;
  const char* from_;
  const char* limit_;
  size_t places_;  // how many positions from `from` on could be places
  size_t cached_ = SIZE_MAX;
  uint64_t cached_word_ = 0;
};

// The first position p in [from, limit - length] where `length` bytes in a
// row each hold the byte (as for piece_byte), or nullptr. It looks at the
// last byte a run at p would need first, so a miss there passes over
// `length` positions at once; no byte is looked at more than twice.
const char* find_byte_run(const char* from, const char* limit, size_t length, piece_byte byte);

}  // namespace catlog
