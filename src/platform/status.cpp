/*
 * Builds the single failure text, "cant <action> <path>: <error>".
 */
#include "platform/status.h"

#include "platform/errors.h"

namespace catlog {

std::string status::message() const {
  return "cant " + action_ + " " + path_ + ": " + error_text(code_);
}

}  // namespace catlog
