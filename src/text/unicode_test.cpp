#include "text/unicode.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace catlog {
namespace {

TEST(Unicode, DecodesValidCharactersAndTakesInvalidOnesByteByByte) {
  struct decode_case {
    const char* text;
    char32_t code;
    uint8_t size;
    bool valid;
  };
  const decode_case cases[] = {
      {"a", 'a', 1, true},
      {"\xc3\xa9", 0xe9, 2, true},             // é
      {"\xe6\x9d\xb1", 0x6771, 3, true},       // 東
      {"\xf0\x9f\x8e\xb5", 0x1f3b5, 4, true},  // a musical note
      {"\x80", 0x80, 1, false},                // a lone continuation byte
      {"\xc3", 0xc3, 1, false},                // cut short
      {"\xe6\x9d", 0xe6, 1, false},            //
      {"\xc0\xaf", 0xc0, 1, false},            // an overlong "/"
      {"\xe0\x80\xaf", 0xe0, 1, false},        //
      {"\xed\xa0\x80", 0xed, 1, false},        // an encoded surrogate
      {"\xf4\x90\x80\x80", 0xf4, 1, false},    // above U+10FFFF
      {"\xe9t\xe9", 0xe9, 1, false},           // Latin-1
  };
  for (const decode_case& c : cases) {
    const text_char got = decode_char(c.text);
    EXPECT_EQ(got.code, c.code) << c.text;
    EXPECT_EQ(got.size, c.size) << c.text;
    EXPECT_EQ(got.valid, c.valid) << c.text;
  }
}

// The decoder is our own for speed; it must take what utf8proc takes. Every
// lead byte with every second byte, and third and fourth bytes at the edges
// of the continuation range.
TEST(Unicode, DecodesAsUtf8procDoes) {
  const unsigned char edges[] = {0x00, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xff};
  for (int first = 0x80; first <= 0xff; ++first) {
    for (int second = 0; second <= 0xff; ++second) {
      for (unsigned char third : edges) {
        for (unsigned char fourth : edges) {
          const unsigned char bytes[] = {static_cast<unsigned char>(first),
                                         static_cast<unsigned char>(second), third, fourth};
          for (size_t size = 1; size <= 4; ++size) {
            utf8proc_int32_t code = -1;
            const utf8proc_ssize_t n =
                utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(size), &code);
            const text_char got =
                decode_char(std::string_view(reinterpret_cast<const char*>(bytes), size));
            const bool valid = n > 0 && code >= 0;
            ASSERT_EQ(got.valid, valid) << std::hex << first << " " << second << " " << +third;
            if (valid) {
              ASSERT_EQ(got.code, static_cast<char32_t>(code));
              ASSERT_EQ(got.size, n);
            }
          }
        }
      }
    }
  }
}

TEST(Unicode, LowerCaseMapsEachCharacterToOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"BEATLES.MP3", "beatles.mp3"},
      {"\xc3\x89T\xc3\x89 INDIEN.MP3", "\xc3\xa9t\xc3\xa9 indien.mp3"},  // ÉTÉ
      {"MOT\xc3\x96RHEAD", "mot\xc3\xb6rhead"},                          // Ö
      {"\xd0\x9c\xd1\x83\xd0\xbc\xd0\xb8\xd0\xb9",
       "\xd0\xbc\xd1\x83\xd0\xbc\xd0\xb8\xd0\xb9"},              // Мумий
      {"\xce\xa3\xce\x91", "\xcf\x83\xce\xb1"},                  // ΣΑ
      {"\xe2\x84\xaa", "k"},                                     // Kelvin sign
      {"\xc8\xba", "\xe2\xb1\xa5"},                              // Ⱥ grows a byte
      {"\xc4\xb0", "\xc4\xb0"},                                  // İ stays
      {"\xe1\xba\x9e", "\xc3\x9f"},                              // ẞ to ß
      {"\xe6\x9d\xb1\xe4\xba\xac", "\xe6\x9d\xb1\xe4\xba\xac"},  // 東京
      {"E\xcc\x81", "e\xcc\x81"},                                // kept decomposed
      {"A\xc9\xff\x80Z", "a\xc9\xff\x80z"},                      // invalid bytes kept
  };
  for (const auto& [name, title] : cases) EXPECT_EQ(lower_case(name), title) << name;
}

TEST(Unicode, IsAsciiLooksAtEveryByte) {
  EXPECT_TRUE(is_ascii(""));
  EXPECT_TRUE(is_ascii("plain text of more than eight bytes\r\n"));
  for (size_t at = 0; at < 20; ++at) {
    std::string text(20, 'a');
    text[at] = '\x80';
    EXPECT_FALSE(is_ascii(text)) << at;
  }
}

// The Unicode Character Database of the same version, where the machine has
// it (Debian's unicode-data), holds the mappings that utf8proc's tables must
// give.
std::ifstream open_ucd(const char* name) {
  return std::ifstream(std::string("/usr/share/unicode/") + name);
}

TEST(Unicode, SimpleFoldingIsTheDatabasesCommonAndSimpleFolding) {
  std::ifstream file = open_ucd("CaseFolding.txt");
  if (!file) GTEST_SKIP() << "no /usr/share/unicode/CaseFolding.txt (Debian's unicode-data)";
  std::string line;
  std::getline(file, line);
  ASSERT_NE(line.find(std::string("-") + unicode_version()), std::string::npos) << line;
  std::map<char32_t, char32_t> folds;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string code, status, mapping;
    std::getline(fields, code, ';');
    fields >> status;
    fields.ignore(1);
    std::getline(fields, mapping, ';');
    if (status != "C;" && status != "S;") continue;
    folds[std::stoul(code, nullptr, 16)] = std::stoul(mapping, nullptr, 16);
  }
  ASSERT_GT(folds.size(), 1000u);
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xd800 && c < 0xe000) continue;
    const auto at = folds.find(c);
    const char32_t expected = at == folds.end() ? c : at->second;
    ASSERT_EQ(simple_fold(c), expected) << std::hex << "U+" << static_cast<uint32_t>(c);
  }
}

TEST(Unicode, SimpleLowerIsTheDatabasesOneToOneMapping) {
  std::ifstream file = open_ucd("UnicodeData.txt");
  if (!file) GTEST_SKIP() << "no /usr/share/unicode/UnicodeData.txt (Debian's unicode-data)";
  std::string line;
  size_t mapped = 0;
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ';');) fields.push_back(field);
    if (fields.size() < 14) continue;
    const char32_t c = std::stoul(fields[0], nullptr, 16);
    // U+0130 lowers to two code points in full (i and a combining dot), so
    // it has no one-to-one mapping and stays.
    const char32_t expected =
        fields[13].empty() || c == 0x130 ? c : std::stoul(fields[13], nullptr, 16);
    if (expected != c) ++mapped;
    ASSERT_EQ(simple_lower(c), expected) << std::hex << "U+" << static_cast<uint32_t>(c);
  }
  EXPECT_GT(mapped, 1000u);
}

}  // namespace
}  // namespace catlog
