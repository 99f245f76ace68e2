#pragma once
// The vector operations the block scans (event_scan.h, byte_holding.h) are
// written over: SSE2, which every x86-64 processor has, and AVX2, for the
// files built for it (*_avx2.cpp), which run only where the processor has it.
//
// Both are in an unnamed namespace on purpose: each file that includes this
// gets its own copy, compiled for its own processor, and so does every scan
// instantiated over them. Shared inline functions could let the linker keep
// a copy built for AVX2 where a file built for SSE2 calls it.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace catlog {
namespace {

#if defined(__SSE2__)
struct sse2 {
  using vec = __m128i;
  static constexpr size_t width = 16;
  static vec set(char c) { return _mm_set1_epi8(c); }
  static vec load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const vec*>(p)); }
  static vec less(vec a, vec b) { return _mm_cmplt_epi8(a, b); }
  static vec equal(vec a, vec b) { return _mm_cmpeq_epi8(a, b); }
  static vec or_(vec a, vec b) { return _mm_or_si128(a, b); }
  static vec and_(vec a, vec b) { return _mm_and_si128(a, b); }
  static vec and_not(vec a, vec b) { return _mm_andnot_si128(a, b); }
  static uint32_t mask(vec a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }
};
#endif

#if defined(__AVX2__)
struct avx2 {
  using vec = __m256i;
  static constexpr size_t width = 32;
  static vec set(char c) { return _mm256_set1_epi8(c); }
  static vec load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const vec*>(p)); }
  static vec less(vec a, vec b) { return _mm256_cmpgt_epi8(b, a); }
  static vec equal(vec a, vec b) { return _mm256_cmpeq_epi8(a, b); }
  static vec or_(vec a, vec b) { return _mm256_or_si256(a, b); }
  static vec and_(vec a, vec b) { return _mm256_and_si256(a, b); }
  static vec and_not(vec a, vec b) { return _mm256_andnot_si256(a, b); }
  static uint32_t mask(vec a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
};
#endif

}  // namespace
}  // namespace catlog
