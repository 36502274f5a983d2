// Upper-case mapping by binary search over generated ranges.
#include "lib/util/upper_case.h"

#include <algorithm>
#include <iterator>

#include "lib/util/utf8.h"

namespace rdf::unicode {

namespace {

// A run of code points from first to last, stepping by stride, each upper-cased by adding delta;
// with first 10, last 20 and stride 2 it covers 10, 12, …, 20, and stride must not be zero because
// of the modulo below.
struct UpperRange {
  uint32_t first;
  uint32_t last;
  uint32_t stride;
  int32_t delta;
};

// One code point whose upper case is up to three code points; unused slots of upper hold 0 and are
// skipped when written.
struct UpperSpecial {
  uint32_t cp;
  uint32_t upper[3];
};

#include "lib/util/upper_case_data.inc"

}  // namespace

void append_upper_case(std::string& out, uint32_t cp) {
  // The binary search needs UPPER_SPECIAL sorted by cp; a special entry is checked first, so it
  // wins over any range that also covers cp.
  auto special = std::lower_bound(std::begin(UPPER_SPECIAL), std::end(UPPER_SPECIAL), cp,
                                  [](const UpperSpecial& s, uint32_t c) { return s.cp < c; });
  if (special != std::end(UPPER_SPECIAL) && special->cp == cp) {
    for (uint32_t u : special->upper) {
      if (u != 0) utf8::append(out, u);
    }
    return;
  }
  // The last range that starts at or before cp.
  auto range = std::upper_bound(std::begin(UPPER_RANGES), std::end(UPPER_RANGES), cp,
                                [](uint32_t c, const UpperRange& r) { return c < r.first; });
  if (range != std::begin(UPPER_RANGES)) {
    const UpperRange& r = *std::prev(range);
    if (cp <= r.last && (cp - r.first) % r.stride == 0) {
      utf8::append(out, static_cast<uint32_t>(static_cast<int32_t>(cp) + r.delta));
      return;
    }
  }
  // A code point in no table keeps its own value.
  utf8::append(out, cp);
}

}  // namespace rdf::unicode
