// Built with AVX2 on x86-64 (see CMakeLists.txt); elsewhere empty.

#if defined(__AVX2__)

#include "listing/byte_holding.h"
#include "listing/vector_ops.h"

namespace catlog {

uint64_t holding_64_avx2(const char* at, const char* limit, unsigned char lower,
                         unsigned char fold) {
  return holding<avx2>(at, limit, lower, fold);
}

}  // namespace catlog

#endif
