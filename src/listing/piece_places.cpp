#include "listing/piece_places.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include "listing/byte_holding.h"
#include "listing/vector_ops.h"
#endif

namespace catlog {

namespace {

constexpr uint64_t all_places = ~uint64_t{0};
// The longest step for which a word's close places are looked for, a shift
// for each position of the step.
constexpr size_t max_close_step = 8;

bool holds(char c, piece_byte byte) {
  return (static_cast<unsigned char>(c) | byte.fold) == byte.lower;
}

}  // namespace

piece_places::piece_places(const piece_byte* bytes, size_t count, size_t size, const char* from,
                           const char* limit)
    : bytes_(bytes),
      count_(count),
      size_(size),
      from_(from),
      limit_(limit),
      places_(limit - from >= static_cast<ptrdiff_t>(size) ? limit - from - size + 1 : 0) {}

uint64_t piece_places::compute_word_plainly(const char* base, size_t places) const {
  uint64_t bits = 0;
  for (size_t i = 0; i < places; ++i) {
    size_t k = 0;
    while (k < count_ && holds(base[i + bytes_[k].offset], bytes_[k])) ++k;
    if (k == count_) bits |= uint64_t{1} << i;
  }
  return bits;
}

#if defined(__SSE2__)

namespace {

using holding_function = uint64_t (*)(const char*, const char*, unsigned char, unsigned char);

#if defined(CATLOG_AVX2_SCAN)
// Whether the processor has AVX2, asked once.
const bool has_avx2 = __builtin_cpu_supports("avx2");

holding_function holding_for(ptrdiff_t text_size) {
  return has_avx2 && text_size >= 32 ? holding_64_avx2 : holding<sse2>;
}
#else
holding_function holding_for(ptrdiff_t) { return holding<sse2>; }
#endif

bool same_byte(const piece_byte& a, const piece_byte& b) {
  return a.lower == b.lower && a.fold == b.fold;
}

}  // namespace

// Literals of one byte one after another ("  ", "aa") share their compares:
// the second is the first's bits moved down, with those of the bytes after
// the word.
uint64_t piece_places::compute_word(const char* base, size_t places) const {
  if (limit_ - from_ < 16) return compute_word_plainly(base, places);
  const holding_function holding_64 = holding_for(limit_ - from_);
  uint64_t bits = places == 64 ? all_places : (uint64_t{1} << places) - 1;
  for (size_t k = 0; k < count_ && bits != 0;) {
    const piece_byte& first = bytes_[k];
    const char* const origin = base + first.offset;
    const uint64_t hold = holding_64(origin, limit_, first.lower, first.fold);
    bits &= hold;
    size_t j = k + 1;
    if (j < count_ && same_byte(bytes_[j], first)) {
      const uint64_t after = holding<sse2, 16>(origin + 64, limit_, first.lower, first.fold);
      for (; j < count_ && same_byte(bytes_[j], first); ++j) {
        const size_t d = bytes_[j].offset - first.offset;
        bits &= (hold >> d) | (after << (64 - d));
      }
    }
    k = j;
  }
  return bits;
}

#else

uint64_t piece_places::compute_word(const char* base, size_t places) const {
  return compute_word_plainly(base, places);
}

#endif

uint64_t piece_places::word(size_t w) {
  if (w != cached_) {
    cached_ = w;
    cached_word_ = compute_word(from_ + 64 * w, std::min<size_t>(64, places_ - 64 * w));
  }
  return cached_word_;
}

size_t piece_places::next_gap(size_t i) {
  if (i >= places_) return places_;
  size_t w = i / 64;
  // Past the last place every bit is clear, so the last word always ends
  // the search.
  uint64_t gaps = ~word(w) & (all_places << (i % 64));
  while (gaps == 0) {
    if (64 * ++w >= places_) return places_;
    gaps = ~word(w);
  }
  return std::min<size_t>(64 * w + std::countr_zero(gaps), places_);
}

// Each copy takes the first place at least `step` (its size and the skip)
// after the one before. Two shortcuts keep the cost per word rather than
// per copy: places with no other place less than `step` after them are each
// the next copy's place, so a word's places up to the first that has a
// close neighbour are all taken at once; and through a run of places in a
// row the copies follow `step` apart.
const char* piece_places::place_copies(const char* pos, size_t copies, size_t first_skip,
                                       size_t skip) {
  const size_t step = size_ + skip;
  size_t need = static_cast<size_t>(pos - from_) + first_skip;
  for (;;) {
    if (need >= places_) return nullptr;
    const size_t w = need / 64;
    const uint64_t bits = word(w) & (all_places << (need % 64));
    if (bits == 0) {
      need = 64 * (w + 1);
      continue;
    }
    uint64_t taken = bits & (~bits + 1);
    // A close neighbour in the next word matters only to the last place
    // taken here, and the next copy is sought `step` after that one anyway.
    if (step <= max_close_step) {
      uint64_t close_after = 0;
      for (size_t d = 1; d < step; ++d) close_after |= bits >> d;
      const uint64_t close = bits & close_after;
      taken = close == 0 ? bits : bits & (((close & (~close + 1)) << 1) - 1);
    }
    // Most words give one place; a count costs a call where the processor
    // has no instruction for it.
    const size_t n = (taken & (taken - 1)) == 0 ? 1 : static_cast<size_t>(std::popcount(taken));
    if (n >= copies) {
      for (; copies > 1; --copies) taken &= taken - 1;
      return from_ + 64 * w + std::countr_zero(taken) + size_;
    }
    copies -= n;
    size_t last = 64 * w + 63 - std::countl_zero(taken);
    const size_t run = next_gap(last + 1) - last;
    if (run > step) {
      // A run longer than every copy left needs no division.
      const size_t more = copies * step < run ? copies : (run - 1) / step;
      copies -= more;
      last += more * step;
      if (copies == 0) return from_ + last + size_;
    }
    need = last + step;
  }
}

const char* find_byte_run(const char* from, const char* limit, size_t length, piece_byte byte) {
  constexpr uint64_t ones = 0x0101010101010101u;
  const uint64_t fold = byte.fold * ones;
  const uint64_t want = byte.lower * ones;
  const char* at = from;
  const char* known = from;  // every byte in [at, known) holds
  while (limit - at >= static_cast<ptrdiff_t>(length)) {
    const char* last = at + length - 1;
    if (known > last) return at;
    if (!holds(*last, byte)) {
      at = known = last + 1;
      continue;
    }
    // Back from the last byte to the first that does not hold; the bytes
    // between are known to hold from then on, so none is looked at again.
    const char* p = last;
    for (; p - known >= 8; p -= 8) {
      uint64_t word;
      std::memcpy(&word, p - 8, 8);
      if (((word | fold) ^ want) != 0) break;
    }
    while (p > known && holds(p[-1], byte)) --p;
    if (p == known) return at;
    at = p;
    known = last + 1;
  }
  return nullptr;
}

}  // namespace catlog
