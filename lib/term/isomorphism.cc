// Isomorphism by colour refinement of blank nodes, then a backtracking search for the bijection.
#include "lib/term/isomorphism.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "absl/hash/hash.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/hash_containers.h"

namespace rdf {
namespace {

// A statement with its blank nodes replaced by numbers: the text of each of the
// four positions with every blank node written as "_:" and a slot mark, and the
// blank-node numbers in order of appearance.
struct Shape {
  std::string text;              // positions joined; blank nodes as "\x01"
  std::vector<uint32_t> blanks;  // the blank nodes met, in text order
};

class Side {
 public:
  void add(const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm* g) {
    Shape shape;
    write(s, shape);
    shape.text += ' ';
    write(p, shape);
    shape.text += ' ';
    write(o, shape);
    shape.text += ' ';
    if (g) write(*g, shape);
    if (shape.blanks.empty()) {
      ground.insert(std::move(shape.text));
      return;
    }
    std::string key = shape.text;
    for (uint32_t b : shape.blanks) key += std::to_string(b) + ",";
    if (seen.insert(std::move(key)).second) shapes.push_back(std::move(shape));
  }

  // Colour refinement: a blank node's colour is a hash of the statements it is
  // in, with its own places marked and the other blank nodes' colours.
  void refine(int rounds) {
    colors.assign(labels.size(), 0);
    for (int round = 0; round < rounds; ++round) {
      std::vector<std::vector<uint64_t>> signatures(labels.size());
      for (const Shape& shape : shapes) {
        for (size_t i = 0; i < shape.blanks.size(); ++i) {
          uint64_t h = absl::HashOf(shape.text, i);
          for (size_t j = 0; j < shape.blanks.size(); ++j) {
            h = absl::HashOf(h,
                             shape.blanks[j] == shape.blanks[i] ? ~0ull : colors[shape.blanks[j]]);
          }
          signatures[shape.blanks[i]].push_back(h);
        }
      }
      std::vector<uint64_t> next(labels.size());
      for (size_t b = 0; b < labels.size(); ++b) {
        std::sort(signatures[b].begin(), signatures[b].end());
        uint64_t h = absl::HashOf(colors[b]);
        for (uint64_t s : signatures[b]) h = absl::HashOf(h, s);
        next[b] = h;
      }
      colors = std::move(next);
    }
  }

  rdf::HashSet<std::string> ground;
  std::vector<Shape> shapes;
  rdf::HashSet<std::string> seen;
  rdf::HashMap<std::string, uint32_t> labels;
  std::vector<uint64_t> colors;

 private:
  void write(const RdfTerm& term, Shape& shape) {
    if (term.is_blank()) {
      auto [it, added] =
          labels.try_emplace(term.blank().label, static_cast<uint32_t>(labels.size()));
      shape.text += '\x01';
      shape.blanks.push_back(it->second);
    } else if (term.is_triple()) {
      const TripleParts& parts = *term.triple().parts;
      shape.text += "<<( ";
      write(parts.subject, shape);
      shape.text += ' ';
      write(parts.predicate, shape);
      shape.text += ' ';
      write(parts.object, shape);
      shape.text += " )>>";
    } else {
      append_ntriples_text(shape.text, term);
    }
  }
};

class Matcher {
 public:
  Matcher(const Side& a, const Side& b) : a_(a), b_(b) {
    // B's statements as (text, blank list) keys for look-up of images.
    for (const Shape& s : b.shapes) b_keys_.insert(key(s.text, s.blanks));
    // The statements of A that each blank node is in.
    by_blank_.resize(a.labels.size());
    for (size_t i = 0; i < a.shapes.size(); ++i) {
      for (uint32_t x : a.shapes[i].blanks) by_blank_[x].push_back(i);
    }
    map_.assign(a.labels.size(), UINT32_MAX);
    used_.assign(b.labels.size(), false);
    // Try the blank nodes with the rarest colours first.
    rdf::HashMap<uint64_t, size_t> count;
    for (uint64_t c : a.colors) ++count[c];
    order_.resize(a.labels.size());
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&](uint32_t x, uint32_t y) {
      return count[a.colors[x]] < count[a.colors[y]];
    });
  }

  bool search(size_t k) {
    if (k == order_.size()) return true;
    uint32_t x = order_[k];
    for (uint32_t y = 0; y < b_.labels.size(); ++y) {
      if (used_[y] || b_.colors[y] != a_.colors[x]) continue;
      map_[x] = y;
      used_[y] = true;
      if (consistent(x) && search(k + 1)) return true;
      map_[x] = UINT32_MAX;
      used_[y] = false;
    }
    return false;
  }

 private:
  static std::string key(const std::string& text, const std::vector<uint32_t>& blanks) {
    std::string k = text;
    for (uint32_t b : blanks) k += std::to_string(b) + ",";
    return k;
  }

  // Every statement of `x` whose blank nodes are all mapped has its image in B.
  bool consistent(uint32_t x) {
    for (size_t i : by_blank_[x]) {
      const Shape& s = a_.shapes[i];
      std::vector<uint32_t> image;
      bool complete = true;
      for (uint32_t b : s.blanks) {
        if (map_[b] == UINT32_MAX) {
          complete = false;
          break;
        }
        image.push_back(map_[b]);
      }
      if (complete && !b_keys_.contains(key(s.text, image))) return false;
    }
    return true;
  }

  const Side& a_;
  const Side& b_;
  rdf::HashSet<std::string> b_keys_;
  std::vector<std::vector<size_t>> by_blank_;
  std::vector<uint32_t> map_;
  std::vector<bool> used_;
  std::vector<uint32_t> order_;
};

bool compare(Side& a, Side& b) {
  if (a.ground != b.ground) return false;
  if (a.shapes.size() != b.shapes.size() || a.labels.size() != b.labels.size()) return false;
  int rounds = static_cast<int>(std::min<size_t>(a.labels.size(), 8)) + 1;
  a.refine(rounds);
  b.refine(rounds);
  std::vector<uint64_t> ca = a.colors, cb = b.colors;
  std::sort(ca.begin(), ca.end());
  std::sort(cb.begin(), cb.end());
  if (ca != cb) return false;
  return Matcher(a, b).search(0);
}

}  // namespace

bool isomorphic(std::span<const RdfTriple> a, std::span<const RdfTriple> b) {
  Side sa, sb;
  for (const RdfTriple& t : a) sa.add(t.subject, t.predicate, t.object, nullptr);
  for (const RdfTriple& t : b) sb.add(t.subject, t.predicate, t.object, nullptr);
  return compare(sa, sb);
}

bool isomorphic(std::span<const RdfQuad> a, std::span<const RdfQuad> b) {
  Side sa, sb;
  for (const RdfQuad& q : a)
    sa.add(q.subject, q.predicate, q.object, q.graph ? &*q.graph : nullptr);
  for (const RdfQuad& q : b)
    sb.add(q.subject, q.predicate, q.object, q.graph ? &*q.graph : nullptr);
  return compare(sa, sb);
}

}  // namespace rdf
