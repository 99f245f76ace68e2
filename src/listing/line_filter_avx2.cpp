// Built with AVX2 on x86-64 (see CMakeLists.txt); elsewhere empty.

#if defined(__AVX2__)

#include "listing/event_scan.h"
#include "listing/vector_ops.h"

namespace catlog {

const char* scan_events_avx2(const event_scan& s, const char* from, const char* end) {
  return scan_events<avx2>(s, from, end);
}

}  // namespace catlog

#endif
