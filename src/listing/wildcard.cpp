// PLACEHOLDER until the matcher lands.
#include "listing/wildcard.h"

namespace catlog {

Boolean_T patimat(std::string_view, std::string_view) { return False_; }
Boolean_T xstrincmp(const char*, const char*) { return Error_; }

}  // namespace catlog
