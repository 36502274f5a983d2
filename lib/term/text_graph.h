// TextGraph: a graph held as the N-Triples texts of its terms, each distinct text kept once in a
// TextPool, and its triples as three text ids each, sorted by their N-Triples lines and each
// kept once. About a tenth of the memory of the same triples as RdfTerms, and in the order in
// which a writer wants them.
//
//   rdf::TextGraphBuilder builder;
//   builder.insert(triple);                       // any order, duplicates allowed
//   rdf::TextGraph graph = std::move(builder).finish();
//   for (size_t i = 0; i < graph.size(); ++i) use(graph.triple(i));   // sorted, RdfTriples
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/term/rdf_graph.h"
#include "lib/term/rdf_term.h"
#include "lib/util/hash_containers.h"

namespace rdf {

// Texts kept once each, numbered from 0 in the order they were first added. The characters live
// in blocks that never move, so the pool grows without copying what it holds.
class TextPool {
 public:
  TextPool();
  TextPool(TextPool&&) noexcept = default;
  TextPool& operator=(TextPool&&) noexcept = default;

  // The id of `text`, added when new.
  uint32_t intern(std::string_view text);
  // Adds `text` as the next id without looking it up, for a text the caller knows the pool does
  // not hold yet.
  uint32_t add_new(std::string_view text);
  // Room for `count` texts in all.
  void reserve(size_t count);
  std::string_view operator[](uint32_t id) const {
    const Span& s = store_->spans[id];
    return {s.data, s.size};
  }
  size_t size() const { return store_->spans.size(); }
  // Drops the lookup table and spare room once every text is in: the texts stay readable, and
  // interning afterwards builds the table again.
  void shrink();

 private:
  struct Span {
    const char* data;
    uint32_t size;
  };
  struct Store {
    std::vector<Span> spans;
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t block_used = 0;  // bytes taken in blocks.back()
    size_t block_size = 0;  // capacity of blocks.back()
  };
  // Text ids hashed and compared by their texts; a text can be looked up by itself.
  struct TextHash {
    using is_transparent = void;
    const Store* store;
    size_t operator()(uint32_t id) const;
    size_t operator()(std::string_view text) const;
  };
  struct TextEq {
    using is_transparent = void;
    const Store* store;
    bool operator()(uint32_t a, uint32_t b) const { return a == b; }
    bool operator()(uint32_t a, std::string_view b) const;
    bool operator()(std::string_view a, uint32_t b) const { return (*this)(b, a); }
  };
  std::string_view stored(std::string_view text);
  // Adds the text's span as the next id, the lookup table untouched.
  uint32_t push(std::string_view text);

  // On the heap so that the table's functors stay valid when the pool moves.
  std::unique_ptr<Store> store_;
  HashSet<uint32_t, TextHash, TextEq> ids_;
};

// A triple as the ids of its terms' texts.
struct TextTriple {
  uint32_t subject;
  uint32_t predicate;
  uint32_t object;
  friend bool operator==(const TextTriple&, const TextTriple&) = default;
};

// The N-Triples texts of a graph's terms and its triples in ascending order of their N-Triples
// lines (bytes, unsigned, a prefix first), each once. Other texts may share the pool: only the
// ids the triples use are terms.
struct TextGraph {
  TextPool texts;
  std::vector<TextTriple> triples;
  // Triple terms by the id of their text, since their texts are not read back.
  HashMap<uint32_t, RdfTerm> triple_terms;

  size_t size() const { return triples.size(); }
  bool empty() const { return triples.empty(); }
  // The term whose N-Triples text has id `id`.
  RdfTerm term(uint32_t id) const;
  RdfTriple triple(size_t i) const;
};

// Collects triples into a TextGraph, or into the graph of a pool that other texts share.
class TextGraphBuilder {
 public:
  TextGraphBuilder() = default;
  explicit TextGraphBuilder(TextPool texts) { graph_.texts = std::move(texts); }

  TextPool& texts() { return graph_.texts; }
  // The id of the N-Triples text of `term`.
  uint32_t term(const RdfTerm& term);
  void insert(const RdfTriple& triple);
  // Sorts the triples by N-Triples line, keeps each once and drops the lookup tables.
  TextGraph finish() &&;

 private:
  TextGraph graph_;
  std::string scratch_;
};

// The graph of `graph`'s triples.
TextGraph text_graph(const RdfGraph& graph);
// Every triple of `graph` in an RdfGraph, in the text graph's order.
RdfGraph to_rdf_graph(const TextGraph& graph);

// Reads back the text that ntriples_text wrote for an IRI, a blank node or a literal.
RdfTerm flat_term_from_ntriples(std::string_view text);

}  // namespace rdf
