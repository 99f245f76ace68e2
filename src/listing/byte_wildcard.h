#pragma once
// Wildcard matching over bytes, ignoring the case of ASCII letters: "*" any
// run of bytes, "?" any one byte, any other byte itself (bytes of 128 and
// more only themselves). For an ASCII pattern and an ASCII text this is the
// same as matching by characters (wildcard.h), and much faster.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/piece_places.h"

namespace catlog {

// A pattern prepared once for matching many texts, with the results of the
// recursive definition over bytes in time proportional to the text's length (times one machine word
// per 64 characters of the longest piece), whatever the pattern.
//
// The pattern is cut at its stars. The piece before the first star must lie at
// the start of the text and the piece after the last star at its end; the
// pieces between are found left to right, each at its first place after the
// one before: that place leaves the most room for the rest, so no other needs
// to be tried, and it is the place the recursive definition settles on. A
// piece's leading and trailing "?" only move where the search starts, so a
// piece is searched from its first to its last literal character: one of up to
// 8 characters by a try at each place of its rarest literal byte (found with
// memchr), a longer one by a bit-parallel (shift-and) scan in which a "?"
// accepts every byte and which jumps with memchr to the rarest literal byte
// whenever no partial match is under way. Runs of one-character pieces are
// matched in one pass. A piece that must end so early that the pieces after
// it cannot fit fails at once, so no piece is sought beyond the room the
// rest of the pattern leaves.
//
// What a hostile pattern is made of gets paths of its own. A run of copies of
// one short piece ("*  *  *  ...", "* ?* ?* ?...") is matched on a map of the
// piece's places in the text (piece_places.h), taken greedily: each copy at
// the first place at least its skip after the copy before, and through a run
// of places in a row all the copies that fit at once; a short piece of
// blanks is found that way even alone, as lines hold blanks by the dozen and
// trying each would cost a look per blank. A longer piece of one
// byte repeated ("    ...") is found by a look at the last byte it would
// need, which passes over as many places as the piece is long on a miss.
class byte_wildcard {
 public:
  explicit byte_wildcard(std::string_view pattern);
  // The cores point into masks_, which a copy would not share.
  byte_wildcard(const byte_wildcard&) = delete;
  byte_wildcard& operator=(const byte_wildcard&) = delete;

  bool matches(std::string_view text) const;

 private:
  // A character a piece at a fixed place needs, upper case.
  struct literal {
    size_t offset;
    unsigned char upper;
  };
  // A piece between stars, from its first to its last literal character.
  struct core {
    size_t skip = 0;                  // characters any byte fills before it: "?" before it
    size_t size = 0;                  //   and after the piece before it, and "?"-only pieces
    size_t words = 0;                 // 64-bit words of its scan state
    size_t masks_at = 0;              // its 256 x words masks in masks_
    const uint64_t* masks = nullptr;  // the same, once every core is built
    uint64_t hit = 0;                 // the bit of its last character
    // The literal byte that memchr looks for, in both letter cases, and its
    // offset in the core.
    size_t anchor_offset = 0;
    char anchor_lower = 0;
    char anchor_upper = 0;
    // On the first core of a run of one-character cores after the first core
    // ("*a*b?*c*..."): how many there are and where they start in letters_.
    size_t letters_run = 0;
    size_t letters_at = 0;
    // Characters the cores after it and the final "?" need.
    size_t rest = 0;
    // On the first core of a run of copies of one short core: how many there
    // are, the skip of each after the first, and the literal bytes of the core
    // in piece_bytes_. `repeated` marks every core of such a run.
    size_t repeats = 0;
    size_t repeat_skip = 0;
    size_t bytes_at = 0;
    size_t bytes_count = 0;
    bool repeated = false;
    // A core of one literal byte repeated, longer than a short core, is
    // found as a run of that byte.
    bool uniform = false;
  };
  // A one-character core in a run: its letter, upper case, and its skip.
  struct letter {
    unsigned char upper;
    size_t skip;
  };
  // Runs of at least this many one-character cores are matched in one pass.
  static constexpr size_t min_letters_run = 4;
  // Runs of at least this many copies of one short core are matched on a
  // map of its places.
  static constexpr size_t min_repeats = 3;

  // Building: the literals of pat[begin, begin + size), the cores between
  // the first and the last star, and the runs of one-character cores.
  static std::vector<literal> literals_of(const std::string& pat, size_t begin, size_t size);
  void add_cores(std::string_view middle, std::vector<std::string_view>& texts);
  void add_core(std::string_view text, size_t skip);
  static void choose_anchor(core& c, std::string_view text);
  void add_masks(core& c, std::string_view text);
  void count_rest();
  void find_repeats(const std::vector<std::string_view>& texts);
  void find_letter_runs();

  // Matching.
  static bool literals_at(const std::vector<literal>& literals, const char* text);
  static bool short_core_at(const core& c, const char* at);
  const char* find_core(const core& c, const char* from, const char* stop, bool near) const;
  const char* find_near(const core& c, const char* pos, const char* stop) const;
  const char* match_letters(const core& c, const char* pos, const char* stop) const;
  const char* match_repeats(const core& c, const char* pos, const char* stop) const;
  static piece_byte byte_of(char upper);

  bool has_star_ = false;
  size_t min_length_ = 0;  // characters other than "*"
  size_t head_size_ = 0;   // before the first star (the whole pattern without stars)
  size_t tail_size_ = 0;   // after the last star
  std::vector<literal> head_;
  std::vector<literal> tail_;
  std::vector<core> cores_;
  std::vector<letter> letters_;
  std::vector<piece_byte> piece_bytes_;
  size_t final_skip_ = 0;  // "?" after the last core's last literal
  // Bit j of the mask of byte b for a core: its character j accepts b.
  std::vector<uint64_t> masks_;
};

}  // namespace catlog
