/*
 * Implements the in-memory byte_source, which hands out a held string in order; reads shrink as
 * the end nears and return 0 once it is reached, never setting the error.
 */
#include "platform/byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace catlog {

namespace {

class memory_source final : public byte_source {
 public:
  explicit memory_source(std::string data) : data_(std::move(data)) {}
  ptrdiff_t read(char* buffer, size_t size, int&) override {
    // pos_ never passes data_.size(), so the subtraction cannot wrap.
    size_t n = std::min(size, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<ptrdiff_t>(n);
  }

 private:
  std::string data_;
  size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<byte_source> make_memory_source(std::string data) {
  return std::make_unique<memory_source>(std::move(data));
}

}  // namespace catlog
