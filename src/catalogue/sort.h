#pragma once
// Catalogue sort: orders an owner's song chain by title, ascending, with ASCII
// letters folded to lower case and all bytes then compared as unsigned values;
// a prefix comes before the longer title; equal titles keep their order.
// Relinks the records in place (a merge sort, n log n, no allocation, no deep
// recursion).

#include "catalogue/records.h"

namespace catlog {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compare_titles(const char* a, const char* b);

void sort_listing(people* person);

}  // namespace catlog
