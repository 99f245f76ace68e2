#pragma once
// Reading a list as the line readers do, in tests and fuzz targets: a source
// that gives its bytes a few at a time, and the pieces a reader yields.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_stream.h"

namespace catlog::testing {

// Gives `data` at most `step` bytes a read, so that reads end anywhere
// (inside a line, between a CR and its LF, inside a character); then fails
// with `error`, when it is not 0, or ends.
class trickling_source final : public byte_source {
 public:
  trickling_source(std::string_view data, size_t step, int error = 0)
      : data_(data), step_(step), error_(error) {}
  ptrdiff_t read(char* buffer, size_t size, int& error) override {
    if (at_ == data_.size() && error_ != 0) {
      error = error_;
      return -1;
    }
    const size_t n = std::min({size, step_, data_.size() - at_});
    std::copy_n(data_.data() + at_, n, buffer);
    at_ += n;
    return static_cast<ptrdiff_t>(n);
  }

 private:
  std::string data_;
  size_t at_ = 0;
  size_t step_;
  int error_;
};

// One piece a line reader yielded, and whether it called it ASCII.
struct piece {
  std::string text;
  bool ascii;
  bool operator==(const piece&) const = default;
};

template <typename Reader>
std::vector<piece> pieces_of(Reader& reader) {
  std::vector<piece> out;
  std::string_view line;
  while (reader.next(line)) out.push_back({std::string(line), reader.ascii()});
  return out;
}

}  // namespace catlog::testing
