/*
 * Serves records and texts from a chain of malloc'd blocks linked newest first through each
 * block's header. allocate aligns and bumps next_ within the newest block, starting a new block
 * when the request does not fit. copy packs texts byte-exact into the same block. adopt splices
 * another arena's chain below the newest block, and the destructor frees the whole chain.
 */
#include "catalogue/arena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace catlog {

arena::~arena() {
  while (last_) {
    block* previous = last_->previous;
    std::free(last_);
    last_ = previous;
  }
}

void* arena::allocate(size_t size) {
  constexpr size_t align = alignof(std::max_align_t);
  // Rounds the size up to a multiple of align; with an align of 16, a size of 20 becomes
  // (20+15)&~15 = 32.
  size = (size + align - 1) & ~(align - 1);
  // Texts are packed byte-exact (see copy), so a record may need padding.
  size_t pad = (align - reinterpret_cast<uintptr_t>(next_) % align) % align;
  // A fresh block's start is aligned, so pad drops to 0; what was left in the old block is never
  // handed out again.
  if (static_cast<size_t>(end_ - next_) < size + pad) {
    pad = 0;
    constexpr size_t header = (sizeof(block) + align - 1) & ~(align - 1);
    // A request larger than block_size gets a block of exactly its own size plus the header.
    size_t want = header + (size > block_size ? size : block_size);
    // Checked before malloc, so this arena's own blocks never take it past its limit.
    if (want > available()) return nullptr;
    void* raw = std::malloc(want);
    if (!raw) return nullptr;
    taken_ += want;
    block* b = static_cast<block*>(raw);
    b->previous = last_;
    last_ = b;
    next_ = static_cast<char*>(raw) + header;
    end_ = static_cast<char*>(raw) + want;
  }
  void* p = next_ + pad;
  next_ += pad + size;
  return p;
}

void arena::adopt(arena& other) {
  if (!other.last_) return;
  if (!last_) {
    last_ = other.last_;
    next_ = other.next_;
    end_ = other.end_;
  } else {
    // The adopted blocks go below the current one, which keeps serving.
    block* oldest = other.last_;
    while (oldest->previous) oldest = oldest->previous;
    // The adopted chain's oldest block takes over the current block's old predecessor, so the
    // destructor's walk still reaches every block.
    oldest->previous = last_->previous;
    last_->previous = other.last_;
  }
  // An overflowing sum saturates at the largest size_t instead of wrapping to a small count.
  taken_ = taken_ + other.taken_ < taken_ ? static_cast<size_t>(-1) : taken_ + other.taken_;
  other.last_ = nullptr;
  other.next_ = other.end_ = nullptr;
  other.taken_ = 0;
}

char* arena::copy(std::string_view text) {
  // Texts need no alignment; take them byte-exact from the current block.
  size_t size = text.size() + 1;
  char* p;
  if (static_cast<size_t>(end_ - next_) >= size) {
    p = next_;
    next_ += size;
  } else {
    p = static_cast<char*>(allocate(size));
    if (!p) return nullptr;
  }
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return p;
}

}  // namespace catlog
