#pragma once
// Catalogue sort: orders an owner's song chain by title, ascending, with ASCII
// letters folded to lower case and all bytes then compared as unsigned values;
// a prefix comes before the longer title; equal titles keep their order.
// Relinks the records in place. The walk's titles are in lower case already
// (scanner.h), so for them the folding changes nothing and the order is that
// of their bytes, UTF-8 or not.

#include <string_view>

#include "catalogue/records.h"

namespace catlog {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compare_titles(const char* a, const char* b);

// The same order between a text of any bytes (a NUL included) and a title:
// negative, zero or positive as `key` sorts before, with or after `title`.
int compare_key_to_title(std::string_view key, const char* title);

// Sorts an array of keys made of the titles' first bytes, 24 bytes a song,
// reading a title again only while its key ties with another's; without
// memory for the array it falls back to merge_sort_listing, so it never fails.
void sort_listing(people* person);

// The same order by a merge sort of the chain itself, n log n, with no
// allocation and no recursion; slower, as it reads the titles at every step.
void merge_sort_listing(people* person);

}  // namespace catlog
