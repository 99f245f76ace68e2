#include "catalogue/sort.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "catalogue/split_work.h"
#include "platform/ascii.h"

namespace catlog {

namespace {

constexpr const std::array<unsigned char, 256>& fold = ascii_lower_table;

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

// A song in the sort: the next 12 folded bytes of its title, from the offset
// the sort has reached, as a big-endian 8-byte and 4-byte number, so that
// comparing the numbers compares those bytes; past the end of the title the
// bytes are 0, which sorts first just as the terminating NUL does. `position`
// is the song's place in the original chain and settles equal titles, which
// keeps the sort stable.
struct sort_key {
  uint64_t high;
  uint32_t low;
  uint32_t position;
  song* s;
};

constexpr size_t key_bytes = 12;

void load_key(sort_key& key, const char* title, size_t offset) {
  const auto* p = reinterpret_cast<const unsigned char*>(title) + offset;
  uint64_t high = 0;
  uint32_t low = 0;
  size_t i = 0;
  for (; i < 8 && p[i]; ++i) high |= uint64_t{fold[p[i]]} << (8 * (7 - i));
  if (i == 8) {
    for (; i < key_bytes && p[i]; ++i) low |= uint32_t{fold[p[i]]} << (8 * (11 - i));
  }
  key.high = high;
  key.low = low;
}

bool key_less(const sort_key& a, const sort_key& b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  return a.position < b.position;
}

bool same_bytes(const sort_key& a, const sort_key& b) { return a.high == b.high && a.low == b.low; }

// A title that goes on past the key has no 0 among its key bytes.
bool title_goes_on(const sort_key& key) { return (key.low & 0xff) != 0; }

// Sorts keys[begin, end) by their titles from `offset` on. Equal titles keep
// their order, which within a run of equal keys is already the chain order.
void insertion_sort(sort_key* keys, size_t begin, size_t end, size_t offset) {
  for (size_t i = begin + 1; i < end; ++i) {
    sort_key moving = keys[i];
    const char* title = moving.s->title + offset;
    size_t j = i;
    for (; j > begin && compare_titles(title, keys[j - 1].s->title + offset) < 0; --j) {
      keys[j] = keys[j - 1];
    }
    keys[j] = moving;
  }
}

// Below this many songs, a run of tied keys is sorted by its titles directly:
// once read, they stay in the cache for the few comparisons it takes.
constexpr size_t small_run = 16;

// How far ahead the key loading asks for the songs and titles it will need,
// so that their cache misses overlap.
constexpr size_t prefetch_distance = 8;

// Sorts keys[begin, end), whose titles agree in their first `offset` bytes,
// by the bytes from there on. Songs that also agree in the next key bytes
// and go on are sorted again by the bytes after those, so a title is read
// again only while it ties with another; most titles differ in their first
// bytes. The nesting is at most as deep as the longest title is long / 12.
void sort_keys(sort_key* keys, size_t begin, size_t end, size_t offset) {
  if (offset > 0) {
    if (end - begin <= small_run) return insertion_sort(keys, begin, end, offset);
    for (size_t i = begin; i < end; ++i) {
      if (i + 2 * prefetch_distance < end) {
        __builtin_prefetch(keys[i + 2 * prefetch_distance].s);
      }
      if (i + prefetch_distance < end) {
        __builtin_prefetch(keys[i + prefetch_distance].s->title + offset);
      }
      load_key(keys[i], keys[i].s->title, offset);
    }
  }
  std::sort(keys + begin, keys + end, key_less);
  for (size_t i = begin; i < end;) {
    size_t j = i + 1;
    while (j < end && same_bytes(keys[i], keys[j])) ++j;
    // Titles that end within the key are equal and already in chain order.
    if (j - i > 1 && title_goes_on(keys[i])) sort_keys(keys, i, j, offset + key_bytes);
    i = j;
  }
}

// Keys before the pivot's first bytes, for the cut between two threads' ranges.
bool before_pivot(const sort_key& key, const sort_key& pivot) {
  return key.high != pivot.high ? key.high < pivot.high : key.low < pivot.low;
}

// Below this many keys a range is not cut for another thread.
constexpr size_t parallel_minimum = 1 << 15;

// Sorts keys[0, count), loaded from offset 0, on up to `threads` threads: the
// keys are cut in two at the first bytes of the median of a sample, so that
// every key of the first part sorts before every key of the second, and each
// part is sorted on its own share of the threads. Keys with the same first
// bytes stay in one part, and the order of keys within a part does not
// matter: ties are settled by position.
void sort_keys_on_threads(sort_key* keys, size_t count, unsigned threads) {
  if (threads <= 1 || count < parallel_minimum) return sort_keys(keys, 0, count, 0);
  constexpr size_t samples = 255;
  std::array<sort_key, samples> sample;
  for (size_t i = 0; i < samples; ++i) sample[i] = keys[count / samples * i];
  std::nth_element(sample.begin(), sample.begin() + samples / 2, sample.end(),
                   [](const sort_key& a, const sort_key& b) { return before_pivot(a, b); });
  const sort_key pivot = sample[samples / 2];
  sort_key* const cut = std::partition(
      keys, keys + count, [&pivot](const sort_key& key) { return before_pivot(key, pivot); });
  const size_t first = static_cast<size_t>(cut - keys);
  const unsigned first_threads = threads / 2;
  std::jthread other;
  try {
    other = std::jthread([=] { sort_keys_on_threads(keys, first, first_threads); });
  } catch (const std::system_error&) {
    sort_keys_on_threads(keys, first, 1);
  }
  sort_keys_on_threads(cut, count - first, threads - first_threads);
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

int compare_key_to_title(std::string_view key, const char* title) {
  const auto* y = reinterpret_cast<const unsigned char*>(title);
  for (const char c : key) {
    // A title that ends here is a prefix of the key, and sorts first.
    if (*y == 0) return 1;
    const int difference =
        static_cast<int>(fold[static_cast<unsigned char>(c)]) - static_cast<int>(fold[*y]);
    if (difference != 0) return difference;
    ++y;
  }
  return *y == 0 ? 0 : -1;
}

// A bottom-up merge sort in one walk of the chain: slot k holds a sorted run
// of 2^k songs or nothing, like the digits of a binary counter. Each song
// taken from the chain is carried up through the filled slots. The songs in a
// higher slot all came earlier in the chain than those in a lower one, which
// is what merge() needs for stability.
void merge_sort_listing(people* person) {
  if (!person) return;
  song* rest = person->firstsong;
  std::array<song*, 64> slots{};  // enough for 2^64 songs
  size_t used = 0;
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

title_prefix::title_prefix(const char* title) {
  const auto* p = reinterpret_cast<const unsigned char*>(title);
  size_t i = 0;
  for (; i < 8 && p[i]; ++i) high |= uint64_t{fold[p[i]]} << (8 * (7 - i));
  if (i < 8) return;
  for (; i < 16 && p[i]; ++i) low |= uint64_t{fold[p[i]]} << (8 * (15 - i));
}

title_prefix::title_prefix(std::string_view key) {
  for (size_t i = 0; i < 16 && i < key.size(); ++i) {
    const uint64_t byte = fold[static_cast<unsigned char>(key[i])];
    (i < 8 ? high : low) |= byte << (8 * (7 - i % 8));
  }
}

namespace {

// Sorts an array of title keys, which stays in the cache far better than the
// chain and its titles do, then relinks the chain in the array's order, and
// puts that order into `order` when asked. Without memory for the array, the
// chain is merge-sorted in place instead.
void sort_chain(people* person, std::vector<song*>* order, unsigned threads) {
  if (!person || !person->firstsong) return;
  size_t count = 0;
  for (const song* s = person->firstsong; s; s = s->next) ++count;
  std::unique_ptr<sort_key[]> keys;
  if (count <= UINT32_MAX) keys.reset(new (std::nothrow) sort_key[count]);
  if (!keys) {
    merge_sort_listing(person);
    if (order) {
      for (song* s = person->firstsong; s; s = s->next) order->push_back(s);
    }
    return;
  }
  size_t n = 0;
  for (song* s = person->firstsong; s; s = s->next, ++n) {
    load_key(keys[n], s->title, 0);
    keys[n].position = static_cast<uint32_t>(n);
    keys[n].s = s;
  }
  sort_keys_on_threads(keys.get(), count, threads);
  if (order) order->resize(count);
  split_work(count, threads, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      if (i + prefetch_distance < end) __builtin_prefetch(keys[i + prefetch_distance].s);
      keys[i].s->next = i + 1 < count ? keys[i + 1].s : nullptr;
      if (order) (*order)[i] = keys[i].s;
    }
  });
  person->firstsong = keys[0].s;
}

}  // namespace

void sort_listing(people* person) { sort_chain(person, nullptr, 1); }

std::vector<song*> sort_listing_in_order(people* person, unsigned threads) {
  std::vector<song*> order;
  sort_chain(person, &order, threads);
  return order;
}

}  // namespace catlog
