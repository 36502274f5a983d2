// The in-memory Dataset.
#include "lib/sparql/memory_dataset.h"

#include <algorithm>

#include "lib/term/rdf_graph.h"
#include "lib/util/ascii.h"

namespace rdf::sparql {
namespace {

using Triple = std::array<TermId, 3>;

// The triples of `sorted` whose first `n` positions equal those of `key`.
std::pair<const Triple*, const Triple*> prefix_range(const std::vector<Triple>& sorted,
                                                     const Triple& key, int n) {
  // Only the first n positions are compared, so equal_range over a vector sorted on all three
  // finds the contiguous block sharing the key's prefix. Key positions from n onward are ignored.
  auto less = [n](const Triple& a, const Triple& b) {
    for (int i = 0; i < n; ++i) {
      if (a[i] != b[i]) return a[i] < b[i];
    }
    return false;
  };
  auto [lo, hi] = std::equal_range(sorted.begin(), sorted.end(), key, less);
  // Iterators become pointers into the vector's storage, which stay valid only until the vector
  // changes.
  return {sorted.data() + (lo - sorted.begin()), sorted.data() + (hi - sorted.begin())};
}

// The term with its language tags in lower case: terms that differ only in the
// case of a language tag are one term.
bool needs_key(const RdfTerm& t) {
  // Triple terms always take the keyed path, since a nested literal may carry an upper-case tag.
  // Plain literals need it only when their tag contains an ASCII capital.
  if (t.is_triple()) return true;
  if (!t.is_literal()) return false;
  for (char c : t.literal().language) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

// Rebuilds triple terms recursively and lowers the language tag of each literal. Other terms are
// returned unchanged.
RdfTerm identity_key(const RdfTerm& t) {
  if (t.is_triple()) {
    const TripleParts& p = *t.triple().parts;
    return make_triple(identity_key(p.subject), identity_key(p.predicate), identity_key(p.object));
  }
  if (!t.is_literal()) return t;
  Literal l = t.literal();
  l.language = ascii_lower(std::move(l.language));
  return RdfTerm(std::move(l));
}

}  // namespace

size_t MemoryDataset::TermHash::operator()(const RdfTerm& t) const { return hash_term(t); }

// Creates graphs_[0], the default graph, whose name is NO_TERM_ID.
MemoryDataset::MemoryDataset() { graphs_.emplace_back(); }
MemoryDataset::~MemoryDataset() = default;

// This is a linear search. The default graph's name NO_TERM_ID matches here, which is how add()
// without a graph lands in graphs_[0].
MemoryDataset::GraphIndex& MemoryDataset::graph_for(TermId name) {
  for (GraphIndex& g : graphs_) {
    if (g.name == name) return g;
  }
  graphs_.emplace_back();
  graphs_.back().name = name;
  return graphs_.back();
}

void MemoryDataset::add(const RdfTerm& subject, const RdfTerm& predicate, const RdfTerm& object,
                        const RdfTerm* graph) {
  TermId s = encode_term(subject);
  TermId p = encode_term(predicate);
  TermId o = encode_term(object);
  TermId g = graph ? encode_term(*graph) : NO_TERM_ID;
  // Triples are only appended here; the indexes stay unsorted until build().
  graph_for(g).spo.push_back({s, p, o});
}

void MemoryDataset::build() {
  for (GraphIndex& g : graphs_) {
    std::sort(g.spo.begin(), g.spo.end());
    // Repeated triples within a graph are dropped after sorting. pos and osp are rebuilt from spo,
    // so all three hold the same distinct triples.
    g.spo.erase(std::unique(g.spo.begin(), g.spo.end()), g.spo.end());
    g.pos.clear();
    g.osp.clear();
    g.pos.reserve(g.spo.size());
    g.osp.reserve(g.spo.size());
    for (const Triple& t : g.spo) {
      g.pos.push_back({t[1], t[2], t[0]});
      g.osp.push_back({t[2], t[0], t[1]});
    }
    std::sort(g.pos.begin(), g.pos.end());
    std::sort(g.osp.begin(), g.osp.end());
  }
}

void MemoryDataset::lookup(const GraphIndex& g, std::optional<TermId> s, std::optional<TermId> p,
                           std::optional<TermId> o, std::vector<Quad>& out) const {
  auto emit = [&](const Triple* begin, const Triple* end, int rotation) {
    for (const Triple* t = begin; t != end; ++t) {
      // rotation 0: s p o; 1: p o s; 2: o s p.
      TermId a = (*t)[(3 - rotation) % 3], b = (*t)[(4 - rotation) % 3],
             c = (*t)[(5 - rotation) % 3];
      out.push_back(Quad{a, b, c, g.name});
    }
  };
  if (s && p) {
    // With s and p fixed, o joins the prefix only when it is given. The 0 filler sits in a
    // position the comparison ignores.
    auto [lo, hi] = prefix_range(g.spo, {*s, *p, o.value_or(0)}, o ? 3 : 2);
    emit(lo, hi, 0);
  } else if (s && o) {
    // Fixed s and o without p use the osp index, where o followed by s forms a two-position
    // prefix.
    auto [lo, hi] = prefix_range(g.osp, {*o, *s, 0}, 2);
    emit(lo, hi, 2);
  } else if (s) {
    auto [lo, hi] = prefix_range(g.spo, {*s, 0, 0}, 1);
    emit(lo, hi, 0);
  } else if (p) {
    // With p fixed and s free, the pos index serves both p alone and p with o.
    auto [lo, hi] = prefix_range(g.pos, {*p, o.value_or(0), 0}, o ? 2 : 1);
    emit(lo, hi, 1);
  } else if (o) {
    auto [lo, hi] = prefix_range(g.osp, {*o, 0, 0}, 1);
    emit(lo, hi, 2);
  } else {
    emit(g.spo.data(), g.spo.data() + g.spo.size(), 0);
  }
}

void MemoryDataset::quads_for_pattern(std::optional<TermId> subject,
                                      std::optional<TermId> predicate, std::optional<TermId> object,
                                      GraphSelector graph, std::vector<Quad>& out) {
  switch (graph.kind) {
    case GraphSelector::Kind::Default:
      lookup(graphs_[0], subject, predicate, object, out);
      return;
    case GraphSelector::Kind::Named:
      // The loop starts at 1, so a named selector never matches the default graph.
      for (size_t i = 1; i < graphs_.size(); ++i) {
        if (graphs_[i].name == graph.graph) lookup(graphs_[i], subject, predicate, object, out);
      }
      return;
    case GraphSelector::Kind::Any:
      for (const GraphIndex& g : graphs_) lookup(g, subject, predicate, object, out);
      return;
  }
}

TermId MemoryDataset::encode_term(RdfTerm term) {
  // Lookup uses the lower-cased key while terms_ keeps the form first seen, so decode_term returns
  // the first spelling of a tag.
  if (needs_key(term)) {
    RdfTerm key = identity_key(term);
    auto it = ids_.find(key);
    if (it != ids_.end()) return it->second;
    // Ids are dense indexes into terms_, given out in order of first encoding.
    TermId id = static_cast<TermId>(terms_.size());
    terms_.push_back(std::move(term));
    ids_.emplace(std::move(key), id);
    return id;
  }
  auto it = ids_.find(term);
  if (it != ids_.end()) return it->second;
  TermId id = static_cast<TermId>(terms_.size());
  terms_.push_back(term);
  ids_.emplace(std::move(term), id);
  return id;
}

// Returns the stored form by value; `id` must have come from encode_term.
RdfTerm MemoryDataset::decode_term(TermId id) { return terms_[id]; }

}  // namespace rdf::sparql
