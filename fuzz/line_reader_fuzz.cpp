// The line reader against a plain model of its rules (text_file.h): the whole
// input decoded in one go, then cut into pieces. The first byte sets the
// reader's largest read and whether the source fails at its end instead of
// ending; the second the most bytes the source hands over per read, so that
// every refill boundary is crossed.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "text/unicode.h"

namespace {

class trickling_source final : public catlog::byte_source {
 public:
  trickling_source(std::string_view data, size_t step, bool fails)
      : data_(data), step_(step), fails_(fails) {}

  ssize_t read(char* buffer, size_t size, int& error) override {
    if (data_.empty()) {
      if (!fails_) return 0;
      error = EIO;
      return -1;
    }
    const size_t n = std::min({size, step_, data_.size()});
    std::copy_n(data_.data(), n, buffer);
    data_.remove_prefix(n);
    return static_cast<ssize_t>(n);
  }

 private:
  std::string_view data_;
  size_t step_;
  bool fails_;
};

struct model_result {
  std::vector<std::string> pieces;
  bool reached_end = false;  // not stopped by a NUL piece
  bool failed = false;       // the source's failure was met
};

model_result model(std::string_view raw, bool source_fails) {
  std::string text;
  bool ctrl_z = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == 26) {
      ctrl_z = true;
      break;
    }
    if (raw[i] == '\r') {
      if (i + 1 < raw.size()) text += raw[++i];
      continue;
    }
    text += raw[i];
  }
  model_result r;
  r.failed = source_fails && !ctrl_z;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t length = std::min<size_t>(text.size() - pos, catlog::line_piece_max);
    const size_t lf = text.find('\n', pos);
    if (lf != std::string::npos && lf < pos + length) length = lf - pos + 1;
    std::string piece = text.substr(pos, length);
    pos += length;
    const bool finished = piece.back() == '\n' || piece.size() == catlog::line_piece_max;
    // A failed read loses the unfinished last line.
    if (!finished && r.failed) break;
    if (piece[0] == '\0') return r;
    r.pieces.push_back(piece.substr(0, piece.find('\0')));
  }
  r.reached_end = true;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t chunk = 1 + (data[0] & 0x7f) * 17;
  const bool fails = data[0] & 0x80;
  const size_t step = 1 + data[1] * 7;
  const std::string_view raw(reinterpret_cast<const char*>(data) + 2, size - 2);

  const model_result expected = model(raw, fails);
  trickling_source source(raw, step, fails);
  catlog::line_reader reader(source, chunk);
  std::string_view line;
  size_t n = 0;
  while (reader.next(line)) {
    if (n >= expected.pieces.size() || line != expected.pieces[n]) std::abort();
    // Told from a look ahead over the buffer, which refills move.
    if (reader.ascii() != catlog::is_ascii(line)) std::abort();
    ++n;
  }
  if (n != expected.pieces.size()) std::abort();
  // After a NUL piece the reader may or may not have read on to the failure.
  if (expected.reached_end && (reader.error() != 0) != expected.failed) std::abort();
  return 0;
}
