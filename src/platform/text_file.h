#pragma once
// Text-mode files.
//
// Reading: a CR byte is dropped and the byte after it is taken unchanged, so
// CR LF reads as LF, CR CR LF as CR LF, and a lone CR inside a line vanishes.
// A byte 26 (Ctrl-Z) ends the file; nothing after it is read. A CR that is the
// very last byte is dropped.
//
// Writing: every LF becomes CR LF, also one that comes from inserted text.
// Nothing is added at the end.
//
// The line reader is the one way every input text is read:
// - each call yields the next piece of at most 1023 characters; a piece ends
//   after the line end (LF), which stays part of it, so a longer line comes as
//   several pieces and each is handled as a line of its own;
// - a piece is seen as a C string would see it: cut at its first NUL byte;
// - reading stops at the end of the data, at a read error, or at a piece that
//   begins with a NUL byte (an empty text). A blank line holds its line end and
//   does not stop reading;
// - a last line without a line end is still yielded.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/byte_stream.h"

namespace catlog {

inline constexpr size_t line_piece_max = 1023;

class line_reader {
 public:
  // Reads start small and double up to `chunk_size` bytes.
  explicit line_reader(byte_source& source, size_t chunk_size = 1 << 16);

  // Sets `line` to the next piece and returns true, or returns false when
  // reading stops (see error()). `line` stays valid until the next call.
  bool next(std::string_view& line);

  // The errno value of a failed read, or 0 when reading stopped normally.
  int error() const { return error_; }

  // Whether the piece last yielded holds only ASCII bytes (below 128). The
  // reader looks for such bytes ahead of the pieces, so that it reads each
  // byte once for all of them rather than once more for each piece.
  bool ascii() const { return ascii_; }

 private:
  void fill();  // decodes more bytes into the buffer, or sets at_end_
  size_t decode(char* data, size_t size);

  byte_source& source_;
  size_t max_chunk_;
  size_t chunk_size_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0;  // first decoded byte not yet yielded
  size_t end_ = 0;    // end of the decoded bytes
  bool pending_cr_ = false;
  size_t non_ascii_ = 0;          // the first byte of 128 or more from some piece on,
  bool non_ascii_known_ = false;  // or end_; forgotten when the buffer changes
  bool ascii_ = true;
  bool at_end_ = false;
  bool stopped_ = false;
  int error_ = 0;
};

// Buffers text and writes it to a sink in text mode. The first failure is
// kept and every later write is skipped; finish() reports it.
class text_writer {
 public:
  explicit text_writer(byte_sink& sink, size_t buffer_size = 1 << 16);
  ~text_writer() = default;
  text_writer(const text_writer&) = delete;
  text_writer& operator=(const text_writer&) = delete;

  void put(std::string_view text);
  void put(char c) {
    reserve(2);
    if (c == '\n') buffer_[used_++] = '\r';
    buffer_[used_++] = c;
  }
  // Writes `text`, which holds no LF, as it is: the same as put() for a
  // caller that knows there is no line end to look for.
  void put_in_line(std::string_view text) {
    if (capacity_ - used_ < text.size()) return put(text);
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  // Writes `count` copies of `c` (c is never a line end).
  void fill(char c, size_t count) {
    if (capacity_ - used_ < count) return fill_in_parts(c, count);
    std::memset(buffer_.get() + used_, c, count);
    used_ += count;
  }

  // Flushes the buffer; returns false (with error()) when any write failed.
  bool finish();
  int error() const { return error_; }

 private:
  void flush();
  void fill_in_parts(char c, size_t count);
  void reserve(size_t n) {
    if (capacity_ - used_ < n) flush();
  }

  byte_sink& sink_;
  size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  int error_ = 0;
};

}  // namespace catlog
