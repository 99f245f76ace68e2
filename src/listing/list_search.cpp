// PLACEHOLDER until the search lands.
#include "listing/list_search.h"

#include <cerrno>

namespace catlog {

bool search_list(std::string_view, int32_t, std::string_view, file_system&, console& con) {
  con.error_report("search", ENOSYS);
  return false;
}

}  // namespace catlog
