#pragma once
// The pieces of a list that a search must look at: of the pieces the line
// reader (platform/text_file.h) yields, in the same order and the same, it
// passes over only those of lines that line_filter.h rules out. It reads the
// same bytes as the line reader, no more, and fails where it fails.
//
// Most of a list is taken as it was read, without the line reader's decoding:
// where every CR stands just before an LF and there is no NUL and no byte 26,
// decoding only drops the CR of each line end, so a line is its bytes up to
// that CR and then the LF, and lines are found and passed over a block at a
// time. From the first line that holds anything else (a lone CR, which joins
// the bytes around it; a NUL, which cuts a piece or stops the reading; a byte
// 26, which ends the list), a line longer than a piece that is not whole in
// the buffer, and the list's last line, a line reader takes the rest and
// every piece is yielded.

#include <cstddef>
#include <memory>
#include <string_view>

#include "listing/line_filter.h"
#include "platform/byte_stream.h"
#include "platform/text_file.h"

namespace catlog {

class candidate_reader {
 public:
  // Reads start small and double up to `chunk_size` bytes, as the line
  // reader's do. Keeps `source` and `filter`, which must outlive it.
  candidate_reader(byte_source& source, const line_filter& filter, size_t chunk_size = 1 << 17);
  ~candidate_reader();
  candidate_reader(const candidate_reader&) = delete;
  candidate_reader& operator=(const candidate_reader&) = delete;

  // Sets `line` to the next piece that may match and returns true, or returns
  // false when reading stops (see error()). `line` stays valid until the next
  // call.
  bool next(std::string_view& line);

  // As the line reader's: the errno value of a failed read, or 0.
  int error() const;
  // Whether the piece last yielded holds only ASCII bytes.
  bool ascii() const { return ascii_; }

 private:
  class replay_source;

  bool next_piece(std::string_view& line);
  // Finds the next line the filter admits among the whole lines read, or
  // leaves the rest to the line reader at a line it cannot take; false when
  // there is none.
  bool find_candidate();
  // Reads more, or leaves the rest to the line reader (plain_).
  void fill();
  void hand_over(bool ended, int error);

  byte_source& source_;
  const line_filter& filter_;
  size_t max_chunk_;
  size_t chunk_size_;
  size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0;      // first byte not yet looked at, at the start of a line
  size_t lines_end_ = 0;  // after the last LF in the buffer
  size_t end_ = 0;        // end of the bytes read
  // The pieces of the line being yielded: its text, CR LF made LF.
  size_t piece_ = 0;
  size_t text_end_ = 0;
  bool line_ascii_ = false;  // every byte of the line is printable ASCII
  bool ascii_ = true;
  std::unique_ptr<replay_source> replay_;
  std::unique_ptr<line_reader> plain_;
};

}  // namespace catlog
