#pragma once
// Catalogue sort: orders an owner's song chain by title, ascending, with ASCII
// letters folded to lower case and all bytes then compared as unsigned values;
// a prefix comes before the longer title; equal titles keep their order.
// Relinks the records in place. The walk's titles are in lower case already
// (scanner.h), so for them the folding changes nothing and the order is that
// of their bytes, UTF-8 or not.

#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/records.h"

namespace catlog {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compare_titles(const char* a, const char* b);

// The same order between a text of any bytes (a NUL included) and a title:
// negative, zero or positive as `key` sorts before, with or after `title`.
int compare_key_to_title(std::string_view key, const char* title);

// The first 16 bytes of a title (up to its NUL) or of a key, folded, as two
// big-endian numbers with 0 past the end: where two prefixes differ, they are
// in the order of their texts (compare_titles, compare_key_to_title).
struct title_prefix {
  title_prefix() = default;
  explicit title_prefix(const char* title);
  explicit title_prefix(std::string_view key);

  auto operator<=>(const title_prefix&) const = default;

  uint64_t high = 0;
  uint64_t low = 0;
};

// Sorts an array of keys made of the titles' first bytes, 24 bytes a song,
// reading a title again only while its key ties with another's; without
// memory for the array it falls back to merge_sort_listing, so it never fails.
void sort_listing(people* person);

// The same sort, which also returns the songs in their new order, taken from
// its array at little cost: a search of the titles needs them side by side.
// The array is cut into ranges of keys that `threads` threads sort at once.
// Throws std::bad_alloc when there is no memory for the result.
std::vector<song*> sort_listing_in_order(people* person, unsigned threads = 1);

// The same order by a merge sort of the chain itself, n log n, with no
// allocation and no recursion; slower, as it reads the titles at every step.
void merge_sort_listing(people* person);

}  // namespace catlog
