// PLACEHOLDER until the sort lands: the chain keeps its order.
#include "catalogue/sort.h"

namespace catlog {

int compare_titles(const char*, const char*) { return 0; }
void sort_listing(people*) {}

}  // namespace catlog
