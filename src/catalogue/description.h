#pragma once
// Description lookup: a song's description comes from the description file
// (desc.ini), one "key=description" per line.
//
// - The key is the text before the first "=" of a line, compared byte for
//   byte with the song's title, letter case included; a line without "="
//   never matches.
// - The description is the rest of the line with its line end (further "="
//   belong to it); the first matching line wins.
// - Lines come from the line reader, so each piece of an over-long line counts
//   as a line of its own, and a last line without a line end counts too.
// - A file that cannot be opened gives no descriptions and no message; a read
//   error ends the file there, silently, keeping the lines read before it.
//
// The file is read once, on the first lookup, into an index from key to its
// first description; every description is held once and shared by the songs
// that carry it. The descriptions handed out stay valid as long as the index.

#include <memory>
#include <string>
#include <string_view>

#include "catalogue/records.h"
#include "platform/file_system.h"

namespace catlog {

class description_index {
 public:
  description_index(file_system& fs, std::string dos_path);
  ~description_index();
  description_index(const description_index&) = delete;
  description_index& operator=(const description_index&) = delete;

  // Sets `s.description` from the song's title: a view into the index (with a
  // non-null data pointer even when empty), or a view with a null data pointer
  // when there is none.
  void get_description(song& s);

  // Reads the file now if no lookup has yet. After that, lookups only read
  // the index and may run on several threads at once.
  void prepare();

 private:
  struct index;
  const index& loaded();  // reads the file on the first call
  file_system& fs_;
  std::string dos_path_;
  std::unique_ptr<index> index_;  // built on the first lookup
};

}  // namespace catlog
