#include "catalogue/records.h"

#include <atomic>

#include "catalogue/split_work.h"

namespace catlog {

namespace {

const char* const built_in_owner = "^Lanterns^";
const char* const built_in_channel = "#songharbor";
const char* const built_in_descript_ini = "desc.ini";

uint32_t add_text(uint32_t sum, std::string_view text) {
  for (char c : text)
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return sum;
}

uint32_t owner_sum(const people& person) {
  uint32_t sum = 0;
  if (person.owner) sum = add_text(sum, person.owner);
  if (person.channel) sum = add_text(sum, person.channel);
  return sum;
}

uint32_t add_song(uint32_t sum, const song& s) {
  sum = add_text(sum, s.title);
  if (s.has_description()) sum = add_text(sum, s.description);
  return sum + static_cast<uint32_t>(s.size);
}

}  // namespace

bool setup_catalogue(catalogue& cat) {
  arena& a = cat.memory;
  struct script* s = a.make<struct script>();
  if (!s) return false;
  // Nothing ever writes to these texts, so the records point at the
  // program's own constants rather than at copies in the arena.
  s->owner = built_in_owner;
  s->channel = built_in_channel;
  s->descript_ini = built_in_descript_ini;
  cat.script = s;

  people* p = a.make<people>();
  if (!p) return false;
  p->owner = s->owner;
  p->channel = s->channel;
  p->next = cat.firstperson;
  cat.firstperson = p;
  return true;
}

uint32_t chksum(const people& person) {
  uint32_t sum = owner_sum(person);
  for (const song* s = person.firstsong; s; s = s->next) sum = add_song(sum, *s);
  return sum;
}

uint32_t chksum(const people& person, std::span<song* const> songs, unsigned threads) {
  // A wrapping sum comes out the same whichever range adds first.
  std::atomic<uint32_t> sum = owner_sum(person);
  split_work(songs.size(), threads, [&](size_t begin, size_t end) {
    uint32_t part = 0;
    for (size_t i = begin; i < end; ++i) {
      // Sorted songs lie scattered over memory: asking ahead for them and
      // their texts overlaps the cache misses.
      if (i + 16 < end) __builtin_prefetch(songs[i + 16]);
      if (i + 8 < end) {
        __builtin_prefetch(songs[i + 8]->title);
        __builtin_prefetch(songs[i + 8]->description.data());
      }
      part = add_song(part, *songs[i]);
    }
    sum += part;
  });
  return sum;
}

}  // namespace catlog
