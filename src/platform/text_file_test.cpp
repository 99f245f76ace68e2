/*
 * Checks the text-mode line reader and writer against in-memory sources and sinks. Each read case
 * is decoded with several chunk sizes, so CRs, Ctrl-Z, NULs and the 1023-byte piece limit fall on
 * refill boundaries. Two small stream classes supply a source that fails on its second read and a
 * sink that refuses every write.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace catlog {
namespace {
using namespace std::string_literals;

// Each piece is copied into a string, because a yielded view stays valid only until the next call
// to next().
std::vector<std::string> read_lines(const std::string& raw, size_t chunk_size) {
  auto source = make_memory_source(raw);
  line_reader reader(*source, chunk_size);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  return lines;
}

struct read_case {
  const char* what;
  std::string raw;
  std::vector<std::string> lines;
};

TEST(LineReader, DecodesTextModeAndSplitsLines) {
  // 1023 is line_piece_max, so the last three cases put the LF just past the limit, just inside
  // it, and one byte beyond it.
  const std::string a1023(1023, 'a');
  const std::vector<read_case> cases = {
      {"CR LF reads as LF", "one\r\ntwo\r\n", {"one\n", "two\n"}},
      {"lone CR inside a line vanishes", "a\rb\n", {"ab\n"}},
      {"CR CR LF keeps one CR", "a\r\r\nb\n", {"a\r\n", "b\n"}},
      {"Ctrl-Z ends the file", "one\n\x1atwo\n", {"one\n"}},
      {"Ctrl-Z mid-line ends the file",
       "on\x1a"
       "e\ntwo\n",
       {"on"}},
      {"CR before Ctrl-Z takes it unchanged",
       "a\r\x1a"
       "b\nc\n",
       {"a\x1a"
        "b\n",
        "c\n"}},
      {"CR as the very last byte is dropped", "a\nb\r", {"a\n", "b"}},
      {"last line without a line end is kept", "one\ntwo", {"one\n", "two"}},
      {"blank lines do not stop reading", "\n\nx\n", {"\n", "\n", "x\n"}},
      {"a NUL starting a line stops reading", "a\n\0b\nc\n"s, {"a\n"}},
      {"a NUL inside a line cuts the text", "ab\0cd\nef\n"s, {"ab", "ef\n"}},
      {"empty input", "", {}},
      {"1023 characters and LF come as two pieces", a1023 + "\nz\n", {a1023, "\n", "z\n"}},
      {"1022 characters and LF fit one piece", a1023.substr(1) + "\n", {a1023.substr(1) + "\n"}},
      {"1024 characters split after 1023", a1023 + "bc\n", {a1023, "bc\n"}},
  };
  for (const read_case& c : cases) {
    // Small chunks force every boundary case of the buffer refill.
    for (size_t chunk : {1, 2, 3, 7, 1000, 65536}) {
      // The pieces must come out the same for every chunk size. With chunk 1, a CR and the byte it
      // keeps arrive in different reads.
      EXPECT_EQ(read_lines(c.raw, chunk), c.lines) << c.what << " (chunk " << chunk << ")";
    }
  }
}

// The reader tells whether each piece is all ASCII from one look ahead over
// the buffer, which a refill moves: every piece must still be told right.
TEST(LineReader, TellsWhetherEachPieceIsAscii) {
  // 1100 bytes exceed one piece: the first 1023 form an ASCII piece, and the other 77 share a
  // piece with the 0xff after them.
  const std::string long_ascii(1100, 'x');
  std::string raw = "plain\n\xc3\xa9t\xc3\xa9\nplain again\n";
  raw += long_ascii + "\xff\n";  // a piece of 1023 ASCII bytes, then one with the high byte
  // After a non-ASCII piece, the 200-byte line must be told ASCII again.
  raw += std::string(70, 'y') + "\x80\n" + std::string(200, 'z') + "\n";
  raw += "cut\0\xe9\nlast \xe9\r\n"s;  // a NUL hides the byte; a CR goes
  struct piece {
    std::string text;
    bool ascii;
  };
  // The NUL cuts "cut" before its 0xe9, so that piece counts as ASCII.
  const std::vector<piece> expected = {
      {"plain\n", true},
      {"\xc3\xa9t\xc3\xa9\n", false},
      {"plain again\n", true},
      {long_ascii.substr(0, 1023), true},
      {long_ascii.substr(1023) + "\xff\n", false},
      {std::string(70, 'y') + "\x80\n", false},
      {std::string(200, 'z') + "\n", true},
      {"cut", true},
      {"last \xe9\n", false},
  };
  for (size_t chunk : {1, 2, 3, 7, 64, 1000, 65536}) {
    auto source = make_memory_source(raw);
    line_reader reader(*source, chunk);
    std::string_view line;
    for (const piece& p : expected) {
      ASSERT_TRUE(reader.next(line)) << p.text << " (chunk " << chunk << ")";
      EXPECT_EQ(line, p.text) << "chunk " << chunk;
      // ascii() is asked right after each next(), since it describes only the piece last yielded.
      EXPECT_EQ(reader.ascii(), p.ascii) << p.text << " (chunk " << chunk << ")";
    }
    EXPECT_FALSE(reader.next(line));
  }
}

// The first read yields "first\nsecond", cut to `size`. Every later read fails with EIO, so any
// part that did not fit is lost.
class failing_source final : public byte_source {
 public:
  ptrdiff_t read(char* buffer, size_t size, int& error) override {
    if (served_) {
      error = EIO;
      return -1;
    }
    served_ = true;
    std::string text = "first\nsecond";
    size_t n = std::min(size, text.size());
    std::copy_n(text.data(), n, buffer);
    return static_cast<ptrdiff_t>(n);
  }

 private:
  bool served_ = false;
};

TEST(LineReader, ReadErrorStopsAndIsReported) {
  failing_source source;
  line_reader reader(source);
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "first\n");
  EXPECT_FALSE(reader.next(line));  // the unfinished "second" is not passed on
  // After a failed read, error() gives its errno rather than the 0 of a normal end.
  EXPECT_EQ(reader.error(), EIO);
}

// Only LF gains a CR. A CR already in the text is kept as it is, and nothing is added after text
// without a line end.
TEST(TextWriter, TurnsEveryLineEndIntoCrLf) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"no end", "no end"},
      {"cr\r stays\n", "cr\r stays\r\n"},
  };
  for (const auto& [text, bytes] : cases) {
    for (size_t buffer : {16, 4096}) {
      string_sink sink;
      text_writer out(sink, buffer);
      out.put(text);
      ASSERT_TRUE(out.finish());
      EXPECT_EQ(sink.bytes, bytes) << "buffer " << buffer;
    }
  }
}

// Both the 40 fill bytes and the 31-byte line exceed the 16-byte buffer, so they must cross
// flushes and still write the LF as CR LF.
TEST(TextWriter, LongTextsAndFillsCrossTheBuffer) {
  string_sink sink;
  text_writer out(sink, 16);
  out.fill('-', 40);
  out.put(std::string(30, 'x') + "\n");
  ASSERT_TRUE(out.finish());
  EXPECT_EQ(sink.bytes, std::string(40, '-') + std::string(30, 'x') + "\r\n");
}

class refusing_sink final : public byte_sink {
 public:
  bool write(const char*, size_t, int& error) override {
    ++calls;
    error = ENOSPC;
    return false;
  }
  int calls = 0;
};

TEST(TextWriter, KeepsTheFirstFailure) {
  refusing_sink sink;
  text_writer out(sink, 16);
  // 100 bytes in a 16-byte buffer would need several flushes. One call shows that no write,
  // finish() included, reaches the sink after the first failure.
  out.put(std::string(100, 'x'));
  EXPECT_FALSE(out.finish());
  EXPECT_EQ(out.error(), ENOSPC);
  EXPECT_EQ(sink.calls, 1);
}

}  // namespace
}  // namespace catlog
