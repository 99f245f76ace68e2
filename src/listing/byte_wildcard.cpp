#include "listing/byte_wildcard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "listing/list_bytes.h"
#include "platform/ascii.h"

namespace catlog {

namespace {

inline unsigned char upper(char c) { return ascii_upper_table[static_cast<unsigned char>(c)]; }

// Bytes looked at one by one before memchr is called: the next piece tends
// to lie just ahead, where a plain look costs less than starting memchr.
constexpr size_t near_span = 16;
// Pieces of up to this many characters are tried at each place of their
// anchor byte instead of scanned.
constexpr size_t short_core = 8;

// Finds the next place of a byte in either letter case. `from` never moves
// back between calls, so a memchr hit that still lies ahead is kept rather
// than sought again, and no byte is read by memchr twice.
class anchor_search {
 public:
  anchor_search(char lower, char upper, const char* end)
      : lower_(lower), upper_(upper), end_(end) {}

  // The first place in [from, end) holding the byte, or nullptr.
  const char* next(const char* from, bool near) {
    if (from >= end_) return nullptr;
    if (near && !(lower_known_ && lower_at_ >= from && upper_known_ && upper_at_ >= from)) {
      const char* near_end = from + std::min<size_t>(near_span, end_ - from);
      for (; from < near_end; ++from) {
        if (*from == lower_ || *from == upper_) return from;
      }
      if (from == end_) return nullptr;
    }
    if (!lower_known_ || lower_at_ < from) {
      lower_at_ = find(from, lower_);
      lower_known_ = true;
    }
    if (upper_ == lower_) {
      upper_at_ = lower_at_;
      upper_known_ = true;
    } else if (!upper_known_ || upper_at_ < from) {
      upper_at_ = find(from, upper_);
      upper_known_ = true;
    }
    const char* at = std::min(lower_at_, upper_at_);
    return at == end_ ? nullptr : at;
  }

 private:
  const char* find(const char* from, char c) const {
    const void* at = std::memchr(from, c, end_ - from);
    return at ? static_cast<const char*>(at) : end_;
  }

  char lower_;
  char upper_;
  const char* end_;
  const char* lower_at_ = nullptr;
  const char* upper_at_ = nullptr;
  bool lower_known_ = false;
  bool upper_known_ = false;
};

constexpr uint64_t one = 1;

// The masks and anchor of one piece, for a scan.
struct scan_plan {
  const uint64_t* masks;  // `words` per byte value
  size_t size;
  size_t anchor_offset;
};

// The state of a scan over `Words` words, or over words_ words held in a
// vector when Words is 0. Bit j of word w: the last 64 w + j + 1 bytes match
// the piece's first ones.
template <size_t Words>
class scan_state {
 public:
  explicit scan_state(size_t) {}
  // Takes the next byte's masks; returns whether a partial match is under way.
  bool step(const uint64_t* mask) {
    uint64_t carry = 1;
    uint64_t any = 0;
    for (size_t w = 0; w < Words; ++w) {
      const uint64_t before = bits_[w];
      bits_[w] = ((before << 1) | carry) & mask[w];
      carry = before >> 63;
      any |= bits_[w];
    }
    return any != 0;
  }
  uint64_t last() const { return bits_[Words - 1]; }
  size_t words() const { return Words; }

 private:
  uint64_t bits_[Words] = {};
};

template <>
class scan_state<0> {
 public:
  explicit scan_state(size_t words) : bits_(words, 0) {}
  bool step(const uint64_t* mask) {
    uint64_t carry = 1;
    uint64_t any = 0;
    for (uint64_t& bits : bits_) {
      const uint64_t before = bits;
      bits = ((before << 1) | carry) & mask[&bits - bits_.data()];
      carry = before >> 63;
      any |= bits;
    }
    return any != 0;
  }
  uint64_t last() const { return bits_.back(); }
  size_t words() const { return bits_.size(); }

 private:
  std::vector<uint64_t> bits_;
};

// The first match of a piece of `size` characters at or after `at` that ends
// by `stop`; see find_core. Near the piece before, the scan goes byte by byte
// for a few bytes before it starts to jump.
template <size_t Words>
const char* scan(const scan_plan& plan, size_t words, anchor_search& anchors, const char* at,
                 const char* stop, bool near) {
  const uint64_t hit = one << ((plan.size - 1) % 64);
  scan_state<Words> state(words);
  const size_t stride = state.words();
  bool under_way = false;
  if (near) {
    const char* near_end = at + std::min<size_t>(near_span, stop - at);
    while (at < near_end) {
      under_way = state.step(plan.masks + static_cast<unsigned char>(*at++) * stride);
      if (state.last() & hit) return at - plan.size;
    }
  }
  for (;;) {
    if (!under_way) {
      if (static_cast<size_t>(stop - at) < plan.size) return nullptr;
      const char* anchor = anchors.next(at + plan.anchor_offset, near);
      if (!anchor) return nullptr;
      at = anchor - plan.anchor_offset;
    }
    if (at == stop) return nullptr;
    under_way = state.step(plan.masks + static_cast<unsigned char>(*at++) * stride);
    if (state.last() & hit) return at - plan.size;
  }
}

}  // namespace

byte_wildcard::byte_wildcard(std::string_view pattern) {
  std::string pat(pattern);
  for (char& c : pat) c = static_cast<char>(upper(c));
  const size_t first_star = pat.find('*');
  if (first_star == std::string::npos) {
    head_size_ = pat.size();
    head_ = literals_of(pat, 0, pat.size());
    min_length_ = pat.size();
    return;
  }
  has_star_ = true;
  const size_t last_star = pat.rfind('*');
  head_size_ = first_star;
  head_ = literals_of(pat, 0, first_star);
  tail_size_ = pat.size() - last_star - 1;
  tail_ = literals_of(pat, last_star + 1, tail_size_);
  min_length_ = head_size_ + tail_size_;
  std::vector<std::string_view> texts;
  if (last_star > first_star) {
    add_cores(std::string_view(pat).substr(first_star + 1, last_star - first_star - 1), texts);
  }
  for (core& c : cores_) {
    c.masks = masks_.data() + c.masks_at;
    c.hit = one << ((c.size - 1) % 64);
  }
  count_rest();
  find_repeats(texts);
  find_letter_runs();
}

std::vector<byte_wildcard::literal> byte_wildcard::literals_of(const std::string& pat, size_t begin,
                                                               size_t size) {
  std::vector<literal> literals;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(pat[begin + i]);
    if (c != '?') literals.push_back({i, c});
  }
  return literals;
}

// `middle` is what lies between the first and the last star.
void byte_wildcard::add_cores(std::string_view middle, std::vector<std::string_view>& texts) {
  size_t skip = 0;
  for (size_t start = 0; start <= middle.size();) {
    const size_t star = std::min(middle.find('*', start), middle.size());
    const std::string_view piece = middle.substr(start, star - start);
    min_length_ += piece.size();
    const size_t first = piece.find_first_not_of('?');
    if (first == std::string_view::npos) {
      skip += piece.size();
    } else {
      const size_t last = piece.find_last_not_of('?');
      texts.push_back(piece.substr(first, last - first + 1));
      add_core(texts.back(), skip + first);
      skip = piece.size() - 1 - last;
    }
    start = star + 1;
  }
  final_skip_ = skip;
}

// `text` begins and ends with a literal character.
void byte_wildcard::add_core(std::string_view text, size_t skip) {
  core c;
  c.skip = skip;
  c.size = text.size();
  choose_anchor(c, text);
  c.uniform = c.size > short_core && text.find_first_not_of(text[0]) == std::string_view::npos;
  // One character needs no scan: finding its byte is the whole search.
  if (c.size > 1) add_masks(c, text);
  cores_.push_back(c);
}

// The anchor is the literal byte that is rarest in lists.
void byte_wildcard::choose_anchor(core& c, std::string_view text) {
  size_t best = 0;
  bool chosen = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '?') continue;
    const size_t score = list_byte_commonness(text[i]);
    if (!chosen || score < best) {
      chosen = true;
      best = score;
      c.anchor_offset = i;
      c.anchor_upper = text[i];
      c.anchor_lower = ascii_lower(text[i]);
    }
  }
}

void byte_wildcard::add_masks(core& c, std::string_view text) {
  c.words = (c.size + 63) / 64;
  c.masks_at = masks_.size();
  masks_.resize(masks_.size() + 256 * c.words);
  uint64_t* masks = masks_.data() + c.masks_at;
  for (size_t j = 0; j < text.size(); ++j) {
    const uint64_t bit = one << (j % 64);
    const size_t word = j / 64;
    if (text[j] == '?') {
      for (size_t b = 0; b < 256; ++b) masks[b * c.words + word] |= bit;
    } else {
      masks[static_cast<unsigned char>(text[j]) * c.words + word] |= bit;
      masks[static_cast<unsigned char>(ascii_lower(text[j])) * c.words + word] |= bit;
    }
  }
}

void byte_wildcard::count_rest() {
  size_t rest = final_skip_;
  for (size_t i = cores_.size(); i-- > 0;) {
    cores_[i].rest = rest;
    rest += cores_[i].skip + cores_[i].size;
  }
}

piece_byte byte_wildcard::byte_of(char upper) {
  const bool letter = is_ascii_letter(upper);
  return {0, static_cast<unsigned char>(ascii_lower(upper)),
          static_cast<unsigned char>(letter ? 0x20 : 0)};
}

// Copies of one core after the first share its text and their skip; the
// first may have a skip of its own.
void byte_wildcard::find_repeats(const std::vector<std::string_view>& texts) {
  for (size_t i = 0; i < cores_.size();) {
    size_t j = i + 1;
    if (cores_[i].size <= short_core) {
      while (j < cores_.size() && texts[j] == texts[i] && cores_[j].skip == cores_[i + 1].skip) ++j;
    }
    // A short piece anchored on a blank, which every line holds by the
    // dozen, is also better found on the map than tried at each blank.
    const bool on_blanks =
        cores_[i].size > 1 && cores_[i].size <= short_core && cores_[i].anchor_upper == ' ';
    if (j - i < min_repeats && !on_blanks) {
      ++i;
      continue;
    }
    if (j - i < min_repeats) j = i + 1;
    core& c = cores_[i];
    c.repeats = j - i;
    c.repeat_skip = j - i > 1 ? cores_[i + 1].skip : 0;
    c.bytes_at = piece_bytes_.size();
    for (size_t k = 0; k < texts[i].size(); ++k) {
      if (texts[i][k] == '?') continue;
      piece_byte b = byte_of(texts[i][k]);
      b.offset = k;
      piece_bytes_.push_back(b);
    }
    c.bytes_count = piece_bytes_.size() - c.bytes_at;
    for (size_t k = i; k < j; ++k) cores_[k].repeated = true;
    i = j;
  }
}

void byte_wildcard::find_letter_runs() {
  for (size_t i = 1; i < cores_.size();) {
    size_t j = i;
    while (j < cores_.size() && cores_[j].size == 1 && !cores_[j].repeated) ++j;
    if (j - i >= min_letters_run) {
      cores_[i].letters_run = j - i;
      cores_[i].letters_at = letters_.size();
      for (size_t k = i; k < j; ++k) {
        letters_.push_back({static_cast<unsigned char>(cores_[k].anchor_upper), cores_[k].skip});
      }
    }
    i = j > i ? j : i + 1;
  }
}

// Whether the short core `c` (one word of masks) matches at `at`.
bool byte_wildcard::short_core_at(const core& c, const char* at) {
  size_t j = 0;
  while (j < c.size && (c.masks[static_cast<unsigned char>(at[j])] >> j & 1)) ++j;
  return j == c.size;
}

bool byte_wildcard::literals_at(const std::vector<literal>& literals, const char* text) {
  for (const literal& l : literals) {
    if (upper(text[l.offset]) != l.upper) return false;
  }
  return true;
}

// Whenever no partial match is under way, the next match cannot begin before
// the next place of the anchor byte less its offset, so the scan jumps there.
// The bytes jumped over are read once by memchr and never by the scan, and the
// scan never goes back over its own bytes: the search is linear in the text.
const char* byte_wildcard::find_core(const core& c, const char* from, const char* stop,
                                     bool near) const {
  if (static_cast<size_t>(stop - from) < c.size) return nullptr;
  // Anchor places of the matches that end by `stop`.
  anchor_search anchors(c.anchor_lower, c.anchor_upper, stop - c.size + c.anchor_offset + 1);
  const scan_plan plan{c.masks, c.size, c.anchor_offset};
  if (c.size <= short_core) {
    // Trying each place of the anchor costs at most short_core byte tests, and
    // the places tried never overlap: a short piece is found as fast without
    // a scan, and most lines end the search in the first memchr.
    if (c.size == 1) return anchors.next(from, near);
    for (const char* anchor = anchors.next(from + c.anchor_offset, near); anchor;
         anchor = anchors.next(anchor + 1, near)) {
      const char* at = anchor - c.anchor_offset;
      if (short_core_at(c, at)) return at;
    }
    return nullptr;
  }
  if (c.uniform) {
    return find_byte_run(from, stop, c.size, byte_of(c.anchor_upper));
  }
  switch (c.words) {
    case 1:
      return scan<1>(plan, c.words, anchors, from, stop, near);
    case 2:
      return scan<2>(plan, c.words, anchors, from, stop, near);
    case 3:
      return scan<3>(plan, c.words, anchors, from, stop, near);
    case 4:
      return scan<4>(plan, c.words, anchors, from, stop, near);
    case 5:
      return scan<5>(plan, c.words, anchors, from, stop, near);
    case 6:
      return scan<6>(plan, c.words, anchors, from, stop, near);
    case 7:
      return scan<7>(plan, c.words, anchors, from, stop, near);
    case 8:
      return scan<8>(plan, c.words, anchors, from, stop, near);
    default:
      return scan<0>(plan, c.words, anchors, from, stop, near);
  }
}

bool byte_wildcard::matches(std::string_view text) const {
  if (text.size() < min_length_) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!has_star_) return text.size() == head_size_ && literals_at(head_, begin);
  // The length test above keeps the first and last pieces from overlapping.
  if (!literals_at(tail_, end - tail_size_) || !literals_at(head_, begin)) return false;
  const char* pos = begin + head_size_;
  const char* stop = end - tail_size_;
  for (size_t i = 0; i < cores_.size(); ++i) {
    const core& c = cores_[i];
    // Each core must end where the cores after it still fit, and the first
    // place of each is its only chance: past that room the match fails.
    if (static_cast<size_t>(stop - pos) < c.skip + c.size + c.rest) return false;
    if (c.repeats > 0) {
      i += c.repeats - 1;
      pos = match_repeats(c, pos, stop - cores_[i].rest);
      if (!pos) return false;
      continue;
    }
    if (c.letters_run > 0) {
      i += c.letters_run - 1;
      pos = match_letters(c, pos, stop - cores_[i].rest);
      if (!pos) return false;
      continue;
    }
    const char* const limit = stop - c.rest;
    pos += c.skip;
    // With many stars the next piece often lies just ahead: a look there
    // costs less than any call. The first piece has no reason to lie near
    // the start.
    const char* after = i > 0 && c.words <= 1 && !c.uniform ? find_near(c, pos, limit) : nullptr;
    if (!after) {
      const char* at = find_core(c, pos, limit, i > 0);
      if (!at) return false;
      after = at + c.size;
    }
    pos = after;
  }
  return static_cast<size_t>(stop - pos) >= final_skip_;
}

const char* byte_wildcard::match_repeats(const core& c, const char* pos, const char* stop) const {
  piece_places places(piece_bytes_.data() + c.bytes_at, c.bytes_count, c.size, pos, stop);
  return places.place_copies(pos, c.repeats, c.skip, c.repeat_skip);
}

// "*a*b?*c*...": one pass over the text that takes each next letter as it
// comes costs the same whatever the number of stars.
const char* byte_wildcard::match_letters(const core& c, const char* pos, const char* stop) const {
  const letter* l = letters_.data() + c.letters_at;
  const letter* const l_end = l + c.letters_run;
  for (; l < l_end; ++l) {
    if (static_cast<size_t>(stop - pos) <= l->skip) return nullptr;
    pos += l->skip;
    while (upper(*pos) != l->upper) {
      if (++pos == stop) return nullptr;
    }
    ++pos;
  }
  return pos;
}

// The end of the first match of `c` that starts within near_span bytes of
// `pos`, looked for byte by byte, or nullptr when there is none so near. A
// miss hands the same bytes to find_core, once per piece.
const char* byte_wildcard::find_near(const core& c, const char* pos, const char* stop) const {
  const char* near_end = pos + std::min<size_t>(near_span, stop - pos);
  const char* at = pos;
  if (c.words == 0) {
    while (at < near_end && *at != c.anchor_lower && *at != c.anchor_upper) ++at;
    return at < near_end ? at + 1 : nullptr;
  }
  if (c.size <= short_core) {
    // As in find_core, a short piece is tried at each place in turn.
    const char* last = std::min(near_end, stop - c.size + 1);
    for (; at < last; ++at) {
      if (short_core_at(c, at)) return at + c.size;
    }
    return nullptr;
  }
  uint64_t state = 0;
  while (at < near_end && !(state & c.hit)) {
    state = ((state << 1) | 1) & c.masks[static_cast<unsigned char>(*at++)];
  }
  return state & c.hit ? at : nullptr;
}

}  // namespace catlog
