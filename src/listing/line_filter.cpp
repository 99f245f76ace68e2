#include "listing/line_filter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "listing/list_bytes.h"
#include "platform/ascii.h"
#include "text/match_chars.h"

#if defined(__SSE2__)
#include "listing/event_scan.h"
#include "listing/vector_ops.h"
#endif

namespace catlog {

namespace {

// The folded ASCII character a pattern character stands for in an ASCII
// line, or -1 when it matches no ASCII character.
int ascii_key(const match_char& c) {
  if (c.key.size() != 1 || c.key[0] >= 0x80) return -1;
  return static_cast<int>(c.key[0]);
}

size_t commonness_of(char lower) { return list_byte_commonness(ascii_upper(lower)); }

// Offsets of the rarest byte of `run` and of the next rarest at another place
// (the same offset twice for one byte), and how common the two are together:
// a pair of rare bytes at a fixed distance rules out almost every place.
struct probe_choice {
  size_t offsets[2] = {0, 0};
  size_t score = 0;
};

probe_choice choose_probes(const std::string& run) {
  std::vector<size_t> order(run.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&run](size_t a, size_t b) {
    return commonness_of(run[a]) < commonness_of(run[b]);
  });
  probe_choice choice;
  choice.offsets[0] = order[0];
  choice.offsets[1] = order.size() > 1 ? order[1] : order[0];
  // A lone byte counts twice: it rules out no more than itself.
  choice.score = commonness_of(run[choice.offsets[0]]) + commonness_of(run[choice.offsets[1]]);
  return choice;
}

}  // namespace

line_filter::line_filter(std::string_view pattern) : non_ascii_(pattern) {
  std::vector<std::string> runs(1);
  for (const match_char& c : split_match_chars(pattern, true)) {
    const int key = c.kind == match_kind::literal ? ascii_key(c) : -2;
    if (c.kind == match_kind::literal && key < 0) {
      kind_ = rule::non_ascii_only;
      return;
    }
    if (key < 0 || key == '\r' || key == '\n') {
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    if (runs.back().size() < max_needle) runs.back() += static_cast<char>(key);
  }
  if (runs.back().empty()) runs.pop_back();
  if (runs.empty()) return;
  probe_choice best;
  for (const std::string& run : runs) {
    const probe_choice choice = choose_probes(run);
    if (needle_.empty() || choice.score < best.score ||
        (choice.score == best.score && run.size() > needle_.size())) {
      needle_ = run;
      best = choice;
    }
  }
  // Every list line pads its name with blanks: a needle of blanks alone is
  // in nearly every line, and a scan for it would stop at each and pass over
  // none.
  if (needle_.find_first_not_of(' ') == std::string::npos) {
    needle_.clear();
    return;
  }
  kind_ = rule::needle;
  for (int i = 0; i < 2; ++i) {
    probe_offset_[i] = best.offsets[i];
    const char c = needle_[best.offsets[i]];
    probe_[i] = static_cast<unsigned char>(c);
    probe_case_[i] = is_ascii_letter(c) ? 0x20 : 0;
  }
}

bool line_filter::needle_at(const char* at) const {
  for (size_t i = 0; i < needle_.size(); ++i) {
    if (ascii_lower_table[static_cast<unsigned char>(at[i])] !=
        static_cast<unsigned char>(needle_[i])) {
      return false;
    }
  }
  return true;
}

#if defined(__SSE2__)

#if defined(CATLOG_AVX2_SCAN)
// Whether the processor has AVX2, asked once.
static const bool has_avx2 = __builtin_cpu_supports("avx2");

static const char* scan_blocks(const event_scan& scan, const char* from, const char* end) {
  return has_avx2 ? scan_events_avx2(scan, from, end) : scan_events<sse2>(scan, from, end);
}
#else
static const char* scan_blocks(const event_scan& scan, const char* from, const char* end) {
  return scan_events<sse2>(scan, from, end);
}
#endif

const char* line_filter::next_event(const char* from, const char* end) const {
  const event_scan scan{probe_offset_[0], probe_offset_[1], probe_[0],
                        probe_[1],        probe_case_[0],   probe_case_[1],
                        needle_.data(),   needle_.size(),   kind_ == rule::needle};
  return scan_blocks(scan, from, end);
}

const char* line_filter::next_odd_byte(const char* from, const char* end) {
  const event_scan scan{0, 0, 0, 0, 0, 0, nullptr, 0, false};
  return scan_blocks(scan, from, end);
}

#else

const char* line_filter::next_event(const char* from, const char* end) const {
  for (const char* at = from; at < end; ++at) {
    const unsigned char b = static_cast<unsigned char>(*at);
    if ((b < ' ' || b >= 0x80) && b != '\n' && !(b == '\r' && at[1] == '\n')) return at;
    if (kind_ == rule::needle && needle_at(at)) return at;
  }
  return end;
}

const char* line_filter::next_odd_byte(const char* from, const char* end) {
  for (const char* at = from; at < end; ++at) {
    const unsigned char b = static_cast<unsigned char>(*at);
    if ((b < ' ' || b >= 0x80) && b != '\n' && !(b == '\r' && at[1] == '\n')) return at;
  }
  return end;
}

#endif

}  // namespace catlog
