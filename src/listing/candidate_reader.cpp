#include "listing/candidate_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ascii.h"

#if defined(__SSE2__)
#include "listing/vector_ops.h"
#endif

namespace catlog {

namespace {

constexpr char cr = '\r';
constexpr char ctrl_z = 26;

// Whether decoding leaves the line [start, lf) and its LF as they are but for
// a CR just before the LF: no NUL, no byte 26, and every CR before an LF.
bool plain_bytes_from(const char* start, const char* lf) {
  for (const char* p = start; p < lf; ++p) {
    const char b = *p;
    if (b == '\0' || b == ctrl_z || (b == cr && p[1] != '\n')) return false;
  }
  return true;
}

#if defined(__SSE2__)
// The same, 16 bytes a step: a line beyond ASCII is checked whole. It reads
// up to 16 bytes past `lf`, which the buffer's padding allows.
bool plain_bytes(const char* start, const char* lf) {
  const sse2::vec nul = sse2::set('\0');
  const sse2::vec end_of_text = sse2::set(ctrl_z);
  const sse2::vec cr_byte = sse2::set(cr);
  for (const char* p = start; p < lf; p += sse2::width) {
    const sse2::vec v = sse2::load(p);
    const sse2::vec odd = sse2::or_(sse2::or_(sse2::equal(v, nul), sse2::equal(v, end_of_text)),
                                    sse2::equal(v, cr_byte));
    if (sse2::mask(odd) != 0 && !plain_bytes_from(p, std::min(p + sse2::width, lf))) return false;
  }
  return true;
}
#else
bool plain_bytes(const char* start, const char* lf) { return plain_bytes_from(start, lf); }
#endif

// The start of the line that holds `at`: after the last LF in [from, at), or
// `from`. Eight bytes a step, as lines are passed over by the million.
const char* line_start(const char* from, const char* at) {
  constexpr uint64_t ones = 0x0101010101010101u;
  const char* p = at;
  for (; p - from >= 8; p -= 8) {
    uint64_t word;
    std::memcpy(&word, p - 8, 8);
    const uint64_t x = word ^ ('\n' * ones);
    if ((x - ones) & ~x & (0x80 * ones)) break;
  }
  while (p > from && p[-1] != '\n') --p;
  return p;
}

}  // namespace

// Hands the line reader first the bytes read but not yet used, then the rest
// of the source; or, once the source has ended or failed, that end again.
class candidate_reader::replay_source final : public byte_source {
 public:
  replay_source(byte_source& rest, std::string held, bool ended, int error)
      : rest_(rest), held_(std::move(held)), ended_(ended), error_(error) {}

  ptrdiff_t read(char* buffer, size_t size, int& error) override {
    if (at_ < held_.size()) {
      const size_t n = std::min(size, held_.size() - at_);
      std::memcpy(buffer, held_.data() + at_, n);
      at_ += n;
      return static_cast<ptrdiff_t>(n);
    }
    if (!ended_) return rest_.read(buffer, size, error);
    if (error_ == 0) return 0;
    error = error_;
    return -1;
  }

 private:
  byte_source& rest_;
  std::string held_;
  size_t at_ = 0;
  bool ended_;
  int error_;
};

candidate_reader::candidate_reader(byte_source& source, const line_filter& filter,
                                   size_t chunk_size)
    : source_(source),
      filter_(filter),
      max_chunk_(std::max<size_t>(chunk_size, 1)),
      chunk_size_(std::min<size_t>(max_chunk_, 1 << 16)),
      capacity_(max_chunk_ + line_piece_max + line_filter::padding + line_filter::max_needle) {}

candidate_reader::~candidate_reader() = default;

int candidate_reader::error() const { return plain_ ? plain_->error() : 0; }

bool candidate_reader::next(std::string_view& line) {
  for (;;) {
    if (plain_) {
      if (!plain_->next(line)) return false;
      ascii_ = plain_->ascii();
      return true;
    }
    if (piece_ < text_end_) return next_piece(line);
    if (begin_ < lines_end_ && find_candidate()) continue;
    fill();
  }
}

bool candidate_reader::next_piece(std::string_view& line) {
  const size_t size = std::min(line_piece_max, text_end_ - piece_);
  line = std::string_view(buffer_.get() + piece_, size);
  piece_ += size;
  ascii_ = line_ascii_ || first_non_ascii(line) == size;
  return true;
}

bool candidate_reader::find_candidate() {
  char* const base = buffer_.get();
  const char* from = base + begin_;
  const char* const end = base + lines_end_;
  for (;;) {
    const char* at =
        filter_.kind() == line_filter::rule::every_line ? from : filter_.next_event(from, end);
    if (at == end) {
      begin_ = lines_end_;
      return false;
    }
    const char* const start = line_start(from, at);
    // There is one: the lines end after an LF.
    char* const lf = static_cast<char*>(std::memchr(base + (at - base), '\n', end - at));
    // Most lines hold only printable ASCII, which the block scan tells at once.
    const char* const odd = line_filter::next_odd_byte(start, lf);
    line_ascii_ = odd == lf;
    if (!line_ascii_ && !plain_bytes(odd, lf)) {
      begin_ = start - base;
      hand_over(false, 0);
      return true;
    }
    if (!line_ascii_ && !filter_.admits_non_ascii(start, lf)) {
      from = lf + 1;
      continue;
    }
    text_end_ = lf + 1 - base;
    if (lf > start && lf[-1] == cr) {
      // The line is used up here, so its CR can become the LF it reads as.
      lf[-1] = '\n';
      --text_end_;
    }
    piece_ = start - base;
    begin_ = lf + 1 - base;
    return true;
  }
}

void candidate_reader::fill() {
  if (!buffer_) {
    // Not zero-filled: untouched pages cost nothing, and the few bytes the
    // filter reads past those read are set after each read.
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
  }
  // What is left is the start of a line without its LF. A line reader would
  // yield a piece of it without reading more; the line reader does that.
  const size_t tail = end_ - begin_;
  if (tail >= line_piece_max) {
    hand_over(false, 0);
    return;
  }
  std::memmove(buffer_.get(), buffer_.get() + begin_, tail);
  begin_ = lines_end_ = piece_ = text_end_ = 0;
  end_ = tail;
  int error = 0;
  const ptrdiff_t n = source_.read(buffer_.get() + end_, chunk_size_, error);
  chunk_size_ = std::min(chunk_size_ * 2, max_chunk_);
  if (n <= 0) {
    // The last line, which has no LF, and the end of the list or the failure
    // go to the line reader, which knows what to do with them.
    hand_over(true, n < 0 ? error : 0);
    return;
  }
  end_ += static_cast<size_t>(n);
  std::memset(buffer_.get() + end_, 0, line_filter::padding + line_filter::max_needle);
  for (size_t i = end_; i > tail; --i) {
    if (buffer_[i - 1] == '\n') {
      lines_end_ = i;
      break;
    }
  }
}

void candidate_reader::hand_over(bool ended, int error) {
  std::string held;
  if (buffer_) held.assign(buffer_.get() + begin_, end_ - begin_);
  replay_ = std::make_unique<replay_source>(source_, std::move(held), ended, error);
  plain_ = std::make_unique<line_reader>(*replay_, max_chunk_);
}

}  // namespace catlog
