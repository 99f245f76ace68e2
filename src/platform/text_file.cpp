#include "platform/text_file.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"

namespace catlog {

namespace {
constexpr char cr = '\r';
constexpr char ctrl_z = 26;
}  // namespace

line_reader::line_reader(byte_source& source, size_t chunk_size)
    : source_(source),
      max_chunk_(std::max<size_t>(chunk_size, 1)),
      chunk_size_(std::min<size_t>(max_chunk_, 1 << 16)) {}

// Decodes `size` raw bytes in place and returns how many decoded bytes remain.
size_t line_reader::decode(char* data, size_t size) {
  const char* in = data;
  const char* const in_end = data + size;
  char* out = data;
  if (pending_cr_ && in < in_end) {
    *out++ = *in++;
    pending_cr_ = false;
  }
  const char* z = static_cast<const char*>(std::memchr(in, ctrl_z, in_end - in));
  const char* stop = z ? z : in_end;
  while (in < stop) {
    const char* c = static_cast<const char*>(std::memchr(in, cr, stop - in));
    const char* run_end = c ? c : stop;
    size_t run = run_end - in;
    if (out != in) std::memmove(out, in, run);
    out += run;
    in = run_end;
    if (!c) break;
    ++in;  // drop the CR, take the next byte unchanged
    if (in == in_end) {
      pending_cr_ = true;
      break;
    }
    *out++ = *in++;
    // A Ctrl-Z taken unchanged after a CR does not end the file, so the end
    // marker must be looked for again beyond it.
    if (z && in > z) {
      z = static_cast<const char*>(std::memchr(in, ctrl_z, in_end - in));
      stop = z ? z : in_end;
    }
  }
  if (z && in >= z) {
    at_end_ = true;
    pending_cr_ = false;
  }
  return out - data;
}

void line_reader::fill() {
  if (at_end_) return;
  non_ascii_known_ = false;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (!buffer_) {
    // Room for the largest read after an unfinished piece. Not zero-filled:
    // untouched pages of a large buffer then cost nothing.
    buffer_ = std::make_unique_for_overwrite<char[]>(max_chunk_ + line_piece_max);
  }
  ptrdiff_t n = source_.read(buffer_.get() + end_, chunk_size_, error_);
  // Reads grow towards the largest chunk: a reader that stops early (a search
  // with few finds) reads little, a long one soon reads in large chunks.
  chunk_size_ = std::min(chunk_size_ * 2, max_chunk_);
  if (n <= 0) {
    at_end_ = true;  // the end of the data, or a read error in error_
    return;
  }
  end_ += decode(buffer_.get() + end_, static_cast<size_t>(n));
}

bool line_reader::next(std::string_view& line) {
  if (stopped_) return false;
  for (;;) {
    size_t available = end_ - begin_;
    size_t window = std::min(available, line_piece_max);
    const char* start = buffer_.get() + begin_;
    const char* lf = window ? static_cast<const char*>(std::memchr(start, '\n', window)) : nullptr;
    size_t length = 0;
    if (lf) {
      length = lf - start + 1;
    } else if (available >= line_piece_max) {
      length = line_piece_max;
    } else if (!at_end_) {
      fill();  // moves the buffer: everything is looked at again
      continue;
    } else if (available > 0 && error_ == 0) {
      length = available;  // a last line without a line end
    } else {
      stopped_ = true;
      return false;
    }
    begin_ += length;
    if (*start == '\0') {
      stopped_ = true;
      return false;
    }
    const char* nul = static_cast<const char*>(std::memchr(start, '\0', length));
    line = std::string_view(start, nul ? nul - start : length);
    const size_t line_begin = static_cast<size_t>(start - buffer_.get());
    if (!non_ascii_known_ || non_ascii_ < line_begin) {
      non_ascii_ = line_begin + first_non_ascii(std::string_view(start, end_ - line_begin));
      non_ascii_known_ = true;
    }
    ascii_ = non_ascii_ >= line_begin + line.size();
    return true;
  }
}

text_writer::text_writer(byte_sink& sink, size_t buffer_size)
    : sink_(sink),
      capacity_(std::max<size_t>(buffer_size, 16)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

void text_writer::put(std::string_view text) {
  while (!text.empty()) {
    const char* lf = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
    size_t run = lf ? lf - text.data() : text.size();
    while (run > 0) {
      reserve(1);
      size_t n = std::min(run, capacity_ - used_);
      std::memcpy(buffer_.get() + used_, text.data(), n);
      used_ += n;
      text.remove_prefix(n);
      run -= n;
    }
    if (lf) {
      reserve(2);
      buffer_[used_++] = '\r';
      buffer_[used_++] = '\n';
      text.remove_prefix(1);
    }
  }
}

void text_writer::fill_in_parts(char c, size_t count) {
  while (count > 0) {
    reserve(1);
    size_t n = std::min(count, capacity_ - used_);
    std::memset(buffer_.get() + used_, c, n);
    used_ += n;
    count -= n;
  }
}

void text_writer::flush() {
  if (used_ > 0 && error_ == 0) sink_.write(buffer_.get(), used_, error_);
  used_ = 0;
}

bool text_writer::finish() {
  flush();
  return error_ == 0;
}

}  // namespace catlog
