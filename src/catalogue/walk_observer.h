#pragma once
// Whoever wants to follow a walk as it goes (the terminal's status line): told
// of every folder entered and every song found, from any of the walk's
// threads. The catalogue knows nothing of how it is shown.

#include <string_view>

namespace catlog {

class walk_observer {
 public:
  virtual void folder_entered(std::string_view path) = 0;
  virtual void song_found() = 0;

 protected:
  ~walk_observer() = default;
};

}  // namespace catlog
