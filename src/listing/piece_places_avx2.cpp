// Built with AVX2 on x86-64 (see CMakeLists.txt); elsewhere empty.

#if defined(__AVX2__)

#include <immintrin.h>

#include "listing/byte_holding.h"

namespace catlog {

namespace {

struct avx2 {
  using vec = __m256i;
  static constexpr size_t width = 32;
  static vec set(char c) { return _mm256_set1_epi8(c); }
  static vec load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const vec*>(p)); }
  static vec equal(vec a, vec b) { return _mm256_cmpeq_epi8(a, b); }
  static vec or_(vec a, vec b) { return _mm256_or_si256(a, b); }
  static uint32_t mask(vec a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
};

}  // namespace

uint64_t holding_64_avx2(const char* at, const char* limit, unsigned char lower,
                         unsigned char fold) {
  return holding<avx2>(at, limit, lower, fold);
}

}  // namespace catlog

#endif
