#pragma once
// The block scan of line_filter::next_event, written once over the vector
// operations of a processor: the SSE2 form every x86-64 processor has, and an
// AVX2 form in a file of its own built for AVX2 (line_filter_avx2.cpp), which
// is called only where the processor has it. Nothing here may be a function
// the two files share: the linker could keep the AVX2 build of it.

#include <cstddef>
#include <cstdint>

#include "platform/ascii.h"

namespace catlog {

// What the scan looks for: the two probe bytes of the needle at their
// offsets, each with the bit that makes a letter lower case (0 for other
// bytes), and the whole needle, lower case.
struct event_scan {
  size_t offset0, offset1;
  unsigned char probe0, probe1;
  unsigned char case0, case1;
  const char* needle;
  size_t needle_size;
  bool with_needle;
};

// One mask of the bytes that are not printable ASCII, one of the places
// where both probe bytes stand (a letter made lower case by setting its 0x20
// bit, which only its capital shares). Where either has a bit, the bits are
// taken in order and a probe place is checked for the whole needle.
template <typename V>
inline const char* scan_events(const event_scan& s, const char* from, const char* end) {
  using vec = typename V::vec;
  const vec below_blank = V::set(' ');
  const vec lf = V::set('\n');
  const vec cr = V::set('\r');
  const vec probe0 = V::set(static_cast<char>(s.probe0));
  const vec probe1 = V::set(static_cast<char>(s.probe1));
  const vec case0 = V::set(static_cast<char>(s.case0));
  const vec case1 = V::set(static_cast<char>(s.case1));
  for (const char* p = from; p < end; p += V::width) {
    const vec v = V::load(p);
    // Signed: bytes of 128 and more are below the blank too.
    const vec control = V::less(v, below_blank);
    const vec line_end =
        V::or_(V::equal(v, lf), V::and_(V::equal(v, cr), V::equal(V::load(p + 1), lf)));
    const vec odd = V::and_not(line_end, control);
    vec hits = odd;
    if (s.with_needle) {
      const vec at0 = V::equal(V::or_(V::load(p + s.offset0), case0), probe0);
      const vec at1 = V::equal(V::or_(V::load(p + s.offset1), case1), probe1);
      hits = V::or_(hits, V::and_(at0, at1));
    }
    uint32_t bits = V::mask(hits);
    if (bits == 0) continue;
    const uint32_t odd_bits = V::mask(odd);
    for (; bits != 0; bits &= bits - 1) {
      const unsigned i = static_cast<unsigned>(__builtin_ctz(bits));
      const char* at = p + i;
      if (at >= end) return end;
      if (odd_bits >> i & 1) return at;
      size_t j = 0;
      while (j < s.needle_size && ascii_lower_table[static_cast<unsigned char>(at[j])] ==
                                      static_cast<unsigned char>(s.needle[j])) {
        ++j;
      }
      if (j == s.needle_size) return at;
    }
  }
  return end;
}

// The AVX2 form; only for a processor that has AVX2.
const char* scan_events_avx2(const event_scan& s, const char* from, const char* end);

}  // namespace catlog
