#pragma once
// A bump allocator for catalogue records and their texts. Everything it hands
// out lives until the arena goes away, which for the program is the end of the
// process; nothing is freed one by one, so no chain is ever walked to free it.

#include <cstddef>
#include <string_view>

namespace catlog {

class arena {
 public:
  // `limit` caps the total bytes the arena may take from the system; tests use
  // it to make allocation fail.
  explicit arena(size_t limit = static_cast<size_t>(-1)) : limit_(limit) {}
  ~arena();
  arena(const arena&) = delete;
  arena& operator=(const arena&) = delete;

  // Returns `size` bytes aligned for any record, or nullptr when out of memory.
  void* allocate(size_t size);

  // A NUL-terminated copy of `text`, or nullptr when out of memory.
  char* copy(std::string_view text);

  template <typename T>
  T* make() {
    void* p = allocate(sizeof(T));
    return p ? new (p) T{} : nullptr;
  }

  // How many more bytes the limit lets this arena take from the system.
  size_t available() const { return taken_ < limit_ ? limit_ - taken_ : 0; }

  // How many bytes this arena has taken from the system.
  size_t taken() const { return taken_; }

  // Takes over everything `other` handed out, which then lives as long as
  // this arena; `other` is left empty. What `other` took counts against this
  // arena's limit from now on, even beyond it.
  void adopt(arena& other);

 private:
  struct block {
    block* previous;
  };
  static constexpr size_t block_size = 1 << 20;

  block* last_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t taken_ = 0;
  size_t limit_;
};

}  // namespace catlog
