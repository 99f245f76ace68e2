// Times the catalogue sort on a file of titles, one per line, in the order a
// walk found them: the keyed sort (sort_listing), the linked merge sort
// (merge_sort_listing) and std::stable_sort over an array of the songs with
// the same comparison, each on the same chain, in turn, for several rounds.
// Prints the median of each and checks that all three give the same order.
//
//   sort_bench TITLES [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/sort.h"

namespace {

using catlog::people;
using catlog::song;

void stable_sort_listing(people* person) {
  std::vector<song*> songs;
  for (song* s = person->firstsong; s; s = s->next) songs.push_back(s);
  std::stable_sort(songs.begin(), songs.end(), [](const song* a, const song* b) {
    return catlog::compare_titles(a->title, b->title) < 0;
  });
  for (size_t i = 0; i + 1 < songs.size(); ++i) songs[i]->next = songs[i + 1];
  songs.back()->next = nullptr;
  person->firstsong = songs.front();
}

// Puts the chain back into the walk's order: the last song found first.
void relink(people& person, const std::vector<song*>& found) {
  person.firstsong = nullptr;
  for (song* s : found) {
    s->next = person.firstsong;
    person.firstsong = s;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sort_bench TITLES [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
  catlog::catalogue cat;
  catlog::setup_catalogue(cat);
  std::vector<song*> found;
  std::ifstream in(argv[1]);
  for (std::string line; std::getline(in, line);) {
    song* s = cat.memory.make<song>();
    s->title = cat.memory.copy(line);
    found.push_back(s);
  }
  struct way {
    const char* name;
    void (*sort)(people*);
    std::vector<double> seconds;
    std::vector<const song*> order;
  };
  way ways[] = {{"keyed sort (sort_listing)", catlog::sort_listing, {}, {}},
                {"linked merge sort", catlog::merge_sort_listing, {}, {}},
                {"std::stable_sort, same comparison", stable_sort_listing, {}, {}}};
  for (int round = 0; round <= rounds; ++round) {
    for (way& w : ways) {
      relink(*cat.firstperson, found);
      const auto start = std::chrono::steady_clock::now();
      w.sort(cat.firstperson);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (round == 0) {  // a warm-up round, whose order is checked
        for (const song* s = cat.firstperson->firstsong; s; s = s->next) w.order.push_back(s);
        if (w.order != ways[0].order) {
          std::fprintf(stderr, "%s: another order than the keyed sort\n", w.name);
          return 1;
        }
      } else {
        w.seconds.push_back(took.count());
      }
    }
  }
  std::printf("%zu titles, medians of %d rounds\n", found.size(), rounds);
  for (way& w : ways) {
    std::sort(w.seconds.begin(), w.seconds.end());
    std::printf("  %-36s %.3f s\n", w.name, w.seconds[w.seconds.size() / 2]);
  }
  return 0;
}
