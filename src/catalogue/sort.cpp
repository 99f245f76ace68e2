#include "catalogue/sort.h"

#include <array>
#include <cstddef>

namespace catlog {

namespace {

constexpr std::array<unsigned char, 256> make_fold_table() {
  std::array<unsigned char, 256> table{};
  for (size_t c = 0; c < table.size(); ++c) {
    table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return table;
}

constexpr std::array<unsigned char, 256> fold = make_fold_table();

// Merges two sorted chains; on equal titles `older` goes first, which keeps
// the sort stable as long as every song of `older` came before every song of
// `newer` in the original chain.
song* merge(song* older, song* newer) {
  song* head = nullptr;
  song** tail = &head;
  while (older && newer) {
    if (compare_titles(newer->title, older->title) < 0) {
      *tail = newer;
      newer = newer->next;
    } else {
      *tail = older;
      older = older->next;
    }
    tail = &(*tail)->next;
  }
  *tail = older ? older : newer;
  return head;
}

}  // namespace

int compare_titles(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  // The terminating NUL folds to the smallest value, so a prefix sorts first.
  while (*x && fold[*x] == fold[*y]) {
    ++x;
    ++y;
  }
  return static_cast<int>(fold[*x]) - static_cast<int>(fold[*y]);
}

// A bottom-up merge sort in one walk of the chain: slot k holds a sorted run
// of 2^k songs or nothing, like the digits of a binary counter. Each song
// taken from the chain is carried up through the filled slots. The songs in a
// higher slot all came earlier in the chain than those in a lower one, which
// is what merge() needs for stability.
void sort_listing(people* person) {
  if (!person || !person->firstsong) return;
  std::array<song*, 64> slots{};  // enough for 2^64 songs
  size_t used = 0;
  song* rest = person->firstsong;
  while (rest) {
    song* carry = rest;
    rest = rest->next;
    carry->next = nullptr;
    size_t k = 0;
    for (; k < used && slots[k]; ++k) {
      carry = merge(slots[k], carry);
      slots[k] = nullptr;
    }
    slots[k] = carry;
    if (k == used) ++used;
  }
  song* sorted = nullptr;
  for (size_t k = 0; k < used; ++k) {
    if (slots[k]) sorted = merge(slots[k], sorted);
  }
  person->firstsong = sorted;
}

}  // namespace catlog
