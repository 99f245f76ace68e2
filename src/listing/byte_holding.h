#pragma once
// The compares behind piece_places, written once over the vector operations
// of a processor: the SSE2 form every x86-64 processor has (piece_places.cpp)
// and an AVX2 form in a file of its own built for AVX2
// (piece_places_avx2.cpp), called only where the processor has it. As in
// event_scan.h, nothing here may be a function the two files share.

#include <cstddef>
#include <cstdint>

namespace catlog {

// Which of the `Count` bytes from `at` (64 at most) hold a byte: b holds it when
// (b | fold) == lower. Bytes at or past `limit` hold nothing and are not
// read: a load that would run past it is made from the last V::width bytes
// before it instead, so the text must be at least V::width bytes long.
template <class V, size_t Count = 64>
inline uint64_t holding(const char* at, const char* limit, unsigned char lower,
                        unsigned char fold) {
  const typename V::vec want = V::set(static_cast<char>(lower));
  const typename V::vec folding = V::set(static_cast<char>(fold));
  uint64_t hold = 0;
  for (size_t block = 0; block < Count / V::width; ++block) {
    const char* p = at + block * V::width;
    uint64_t bits = 0;
    if (limit - p >= static_cast<ptrdiff_t>(V::width)) {
      bits = V::mask(V::equal(V::or_(V::load(p), folding), want));
    } else if (p < limit) {
      const char* const last_load = limit - V::width;
      bits = V::mask(V::equal(V::or_(V::load(last_load), folding), want)) >> (p - last_load);
    }
    hold |= bits << (block * V::width);
  }
  return hold;
}

// holding() of 64 bytes for AVX2, defined where the build has an AVX2 form.
uint64_t holding_64_avx2(const char* at, const char* limit, unsigned char lower,
                         unsigned char fold);

}  // namespace catlog
