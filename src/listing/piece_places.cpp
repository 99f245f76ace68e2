#include "listing/piece_places.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace catlog {

namespace {

// The longest piece a word is worked out for: a word near the end of the
// text is worked out on a copy of 64 places and the bytes after them.
constexpr size_t max_piece = 16;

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

#if defined(__SSE2__)

uint64_t piece_places::compute_word(const char* base, size_t places) const {
  // Sixteen places a compare; only the last word of a text, whose loads
  // would run past its end, is copied first.
  alignas(16) char copy[64 + 2 * max_piece];
  uint64_t bits = all_places;
  if (places < 64) {
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy, base, limit_ - base);
    base = copy;
    bits = (uint64_t{1} << places) - 1;
  }
  for (size_t k = 0; k < count_ && bits != 0; ++k) {
    const __m128i fold = _mm_set1_epi8(static_cast<char>(bytes_[k].fold));
    const __m128i want = _mm_set1_epi8(static_cast<char>(bytes_[k].lower));
    const char* at = base + bytes_[k].offset;
    uint64_t hold = 0;
    for (int block = 0; block < 4; ++block) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * block));
      const uint32_t eq =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, fold), want)));
      hold |= static_cast<uint64_t>(eq) << (16 * block);
    }
    bits &= hold;
  }
  return bits;
}

#else

uint64_t piece_places::compute_word(const char* base, size_t places) const {
  uint64_t bits = 0;
  for (size_t i = 0; i < places; ++i) {
    size_t k = 0;
    while (k < count_ && holds(base[i + bytes_[k].offset], bytes_[k])) ++k;
    if (k == count_) bits |= uint64_t{1} << i;
  }
  return bits;
}

#endif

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
