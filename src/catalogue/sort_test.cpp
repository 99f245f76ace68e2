#include "catalogue/sort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace catlog {
namespace {

// The plain bubble sort on the chain: exchange neighbours until a pass makes
// no exchange. Slow, but obviously right; the merge sort must agree with it.
void bubble_sort_listing(people* person) {
  if (!person || !person->firstsong) return;
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    song* previous = nullptr;
    song* current = person->firstsong;
    while (current->next) {
      song* successor = current->next;
      if (compare_titles(current->title, successor->title) > 0) {
        (previous ? previous->next : person->firstsong) = successor;
        current->next = successor->next;
        successor->next = current;
        exchanged = true;
        previous = successor;
      } else {
        previous = current;
        current = successor;
      }
    }
  }
}

// A chain of songs over the given titles, in that order.
struct chain {
  explicit chain(const std::vector<std::string>& titles) : titles(titles), songs(titles.size()) {
    for (size_t i = 0; i < songs.size(); ++i) {
      songs[i].title = this->titles[i].c_str();
      songs[i].next = i + 1 < songs.size() ? &songs[i + 1] : nullptr;
    }
    person.firstsong = songs.empty() ? nullptr : &songs[0];
  }
  std::vector<const song*> order() const {
    std::vector<const song*> result;
    for (const song* s = person.firstsong; s; s = s->next) result.push_back(s);
    return result;
  }
  std::vector<std::string> title_order() const {
    std::vector<std::string> result;
    for (const song* s = person.firstsong; s; s = s->next) result.push_back(s->title);
    return result;
  }

  std::vector<std::string> titles;
  std::vector<song> songs;
  people person;
};

int sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareTitles, OrdersByFoldedUnsignedBytes) {
  struct compare_case {
    const char* a;
    const char* b;
    int expected;
  };
  const compare_case cases[] = {
      {"a.mp3", "a.mp3", 0}, {"A.MP3", "a.mp3", 0}, {"a.mp3", "b.mp3", -1},
      {"B.mp3", "a.mp3", 1}, {"a", "a.mp3", -1},    {"", "a", -1},
      {"", "", 0},           {"_a", "a", -1},       {"_a", "A", -1},
      {"~a", "z", 1},        {"~a", "Z", 1},        {"[", "a", -1},
      {"\x80", "~", 1},      {"\xff", "\x80", 1},   {"ab\xe9", "abz", 1},
      {"\xc9", "\xe9", -1},  // only ASCII letters fold
  };
  for (const compare_case& c : cases) {
    EXPECT_EQ(sign(compare_titles(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(compare_titles(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    EXPECT_EQ(sign(compare_key_to_title(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(compare_key_to_title(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    // Prefixes that differ are in the same order.
    const title_prefix a(c.a);
    const title_prefix b(c.b);
    if (a != b) {
      EXPECT_EQ(a < b ? -1 : 1, c.expected) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(a, title_prefix(std::string_view(c.a))) << c.a;
  }
  // Texts that differ only past their first 16 bytes share a prefix; ones that
  // differ within them do not.
  EXPECT_EQ(title_prefix("0123456789abcdefX"), title_prefix("0123456789ABCDEFy"));
  EXPECT_LT(title_prefix("0123456789abcdeX"), title_prefix("0123456789abcdey"));
  EXPECT_LT(title_prefix("0123456X"), title_prefix("0123456y"));
  // A key may hold a NUL, which no title does: it sorts as the smallest byte,
  // after the end of a title it continues.
  using namespace std::string_literals;
  EXPECT_EQ(sign(compare_key_to_title("a\0"s, "a")), 1);
  EXPECT_EQ(sign(compare_key_to_title("a\0"s, "a\x01")), -1);
  EXPECT_EQ(sign(compare_key_to_title("a\0b"s, "ab")), -1);
}

// Both sorts, which must give the same order.
struct sorter {
  const char* name;
  void (*sort)(people*);
};
const sorter sorters[] = {{"sort_listing", sort_listing},
                          {"merge_sort_listing", merge_sort_listing}};

TEST(SortListing, SmallChains) {
  const std::vector<std::vector<std::string>> inputs = {
      {}, {"a.mp3"}, {"b.mp3", "a.mp3", "c.mp3"}, {"a.mp3", "_b.mp3", "~c.mp3", "B.mp3"}};
  const std::vector<std::vector<std::string>> expected = {
      {}, {"a.mp3"}, {"a.mp3", "b.mp3", "c.mp3"}, {"_b.mp3", "a.mp3", "B.mp3", "~c.mp3"}};
  for (const sorter& sorter : sorters) {
    for (size_t i = 0; i < inputs.size(); ++i) {
      chain c(inputs[i]);
      sorter.sort(&c.person);
      EXPECT_EQ(c.title_order(), expected[i]) << sorter.name << " case " << i;
    }
    sorter.sort(nullptr);  // no person: nothing to do, and no crash
  }
}

// Titles from a small alphabet so that equal titles, prefixes and folded
// letter case all turn up often.
std::string random_title(std::mt19937& rng) {
  static const char alphabet[] = {'a', 'b', 'A', 'B', '_', '~', '.', '\x80', '\xe9', '\xff'};
  std::uniform_int_distribution<int> length(0, 4);
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  std::string title;
  for (int n = length(rng); n > 0; --n) title += alphabet[pick(rng)];
  return title;
}

// Sorts the titles with `sort` and with the bubble sort; the same records
// must end in the same places, so equal titles kept their order too.
void expect_bubble_order(const sorter& sorter, const std::vector<std::string>& titles,
                         const std::string& what) {
  chain sorted(titles);
  chain bubbled(titles);
  sorter.sort(&sorted.person);
  bubble_sort_listing(&bubbled.person);
  std::vector<size_t> sorted_index, bubbled_index;
  for (const song* s : sorted.order()) sorted_index.push_back(s - sorted.songs.data());
  for (const song* s : bubbled.order()) bubbled_index.push_back(s - bubbled.songs.data());
  ASSERT_EQ(sorted_index, bubbled_index) << sorter.name << ", " << what;
}

TEST(SortListing, AgreesWithBubbleSortOnRandomChains) {
  for (const sorter& sorter : sorters) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> size(0, 300);
    for (int round = 0; round < 400; ++round) {
      std::vector<std::string> titles(round < 40 ? round : size(rng));
      for (std::string& t : titles) t = random_title(rng);
      expect_bubble_order(sorter, titles, "round " + std::to_string(round));
    }
  }
}

// Long titles that agree, letter case aside, in their first bytes up to and
// beyond the bytes the fast sort keeps per song, some equal in full: the sort
// must go on comparing past those bytes, in small and large groups of ties.
TEST(SortListing, AgreesWithBubbleSortOnLongSharedPrefixes) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coin(0, 1);
  const std::vector<size_t> prefix_lengths = {0, 7, 8, 11, 12, 13, 23, 24, 25, 40};
  std::uniform_int_distribution<size_t> pick(0, prefix_lengths.size() - 1);
  for (const sorter& sorter : sorters) {
    for (int count : {20, 100, 1500}) {
      std::vector<std::string> titles(count);
      for (std::string& t : titles) {
        for (size_t n = prefix_lengths[pick(rng)]; n > 0; --n) t += coin(rng) ? 'a' : 'A';
        t += random_title(rng);
      }
      expect_bubble_order(sorter, titles, std::to_string(count) + " titles");
    }
  }
}

}  // namespace
}  // namespace catlog

namespace catlog {
namespace {

// Chains long enough to be cut between threads: the sort on several threads
// must put the same records in the same places as the merge sort, whose
// order the bubble sort checks above, and hand back the chain's order. Some
// chains share their first bytes throughout (the cut then finds no two
// parts) or are all one title.
TEST(SortListing, OnSeveralThreadsAgreesWithTheMergeSort) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coin(0, 1);
  const std::vector<std::string> prefixes = {"", "aaaaaaaaaaaaaaaaaaa", "same title"};
  for (const std::string& prefix : prefixes) {
    for (const bool all_equal : {false, true}) {
      std::vector<std::string> titles(100'000);
      for (std::string& t : titles) {
        t = prefix;
        if (!all_equal) {
          if (!t.empty() && coin(rng)) t[0] = 'A';
          t += random_title(rng) + random_title(rng);
        }
      }
      chain merged(titles);
      merge_sort_listing(&merged.person);
      for (const unsigned threads : {2u, 3u, 4u}) {
        chain sorted(titles);
        const std::vector<song*> order = sort_listing_in_order(&sorted.person, threads);
        std::vector<size_t> sorted_index, merged_index, order_index;
        for (const song* s : sorted.order()) sorted_index.push_back(s - sorted.songs.data());
        for (const song* s : merged.order()) merged_index.push_back(s - merged.songs.data());
        for (const song* s : order) order_index.push_back(s - sorted.songs.data());
        const std::string what = "prefix '" + prefix + "', " + std::to_string(threads) +
                                 " threads" + (all_equal ? ", all equal" : "");
        ASSERT_EQ(sorted_index, merged_index) << what;
        ASSERT_EQ(order_index, sorted_index) << what;
      }
    }
  }
}

}  // namespace
}  // namespace catlog
