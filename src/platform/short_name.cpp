#include "platform/short_name.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "platform/ascii.h"

namespace catlog {

namespace {

constexpr unsigned max_tail = 9999999;  // "~" and seven digits fill the 8 characters

bool allowed(char c) {
  if (is_ascii_letter(c) || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

std::string upper_case(std::string_view name) {
  std::string result(name);
  std::transform(result.begin(), result.end(), result.begin(), ascii_upper);
  return result;
}

struct basis {
  std::string base;  // upper case, never empty, not yet cut
  std::string ext;   // upper case, at most 3 characters, may be empty
};

basis basis_of(std::string_view name) {
  std::string kept;
  for (char c : name) {
    if (c == ' ') continue;
    if (c == '.' && kept.empty()) continue;
    kept += c == '.' ? '.' : allowed(c) ? ascii_upper(c) : '_';
  }
  basis b;
  const size_t last_dot = kept.rfind('.');
  std::string_view before = std::string_view(kept).substr(0, last_dot);
  for (char c : before) {
    if (c != '.') b.base += c;
  }
  if (last_dot != std::string::npos) b.ext = kept.substr(last_dot + 1, 3);
  if (b.base.empty()) b.base = "_";
  return b;
}

std::string alias_for(const basis& b, unsigned n) {
  const std::string tail = "~" + std::to_string(n);
  std::string alias = b.base.substr(0, 8 - tail.size()) + tail;
  if (!b.ext.empty()) alias += "." + b.ext;
  return alias;
}

}  // namespace

bool fits_short_name(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
    if (!std::all_of(ext.begin(), ext.end(), allowed)) return false;
  }
  return std::all_of(base.begin(), base.end(), allowed);
}

std::vector<std::string> short_names(const std::vector<std::string_view>& names) {
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });

  std::vector<std::string> aliases(names.size());
  std::set<std::string> taken;
  std::vector<size_t> generated;
  for (size_t i : order) {
    if (fits_short_name(names[i]) && taken.insert(upper_case(names[i])).second) {
      aliases[i] = upper_case(names[i]);
    } else {
      generated.push_back(i);
    }
  }
  // The aliases of one basis only ever use up more numbers, so each basis
  // goes on from where its last search stopped: a directory full of names
  // alike costs one step per name, not one per name and number.
  std::map<std::string, unsigned> next_tail;
  for (size_t i : generated) {
    const basis b = basis_of(names[i]);
    unsigned& n = next_tail.try_emplace(b.base.substr(0, 6) + "." + b.ext, 1).first->second;
    while (n <= max_tail && !taken.insert(alias_for(b, n)).second) ++n;
    if (n > max_tail) continue;
    aliases[i] = alias_for(b, n++);
  }
  return aliases;
}

bool long_names_disabled(const char* value) {
  return value != nullptr && (value[0] == 'n' || value[0] == 'N');
}

}  // namespace catlog
