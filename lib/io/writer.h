// The contract of the RDF writers: a writer is given the triples in the order
// it must write them and a list of prefix declarations, and hands back the
// whole document as text or a message saying why it cannot.
//
//   std::vector<rdf::io::Prefix> prefixes = {{"ex", "http://example.org/"}};
//   auto text = rdf::io::write_turtle(graph.triples(), prefixes);
//   if (!text) report(text.error().message());  // the writer's own message (no position)
//
// Every writer has this signature:
//
//   WriteResult write_X(TripleList triples, std::span<const Prefix> prefixes);
//
// A TripleList is a span of triples, or a span of triples and the order to take them in
// (positions into it), or a TextGraph read one triple at a time, so that a caller can hand
// over a sorted graph without copying it. A writer writes the document twice: once measuring
// it piece by piece, then into a text of exactly that length (write_measured), so that
// writing takes the text's own memory and little more.
//
// Writers keep the given order (a syntax that groups, such as Turtle, groups
// consecutive triples of one subject), write blank-node labels as given, and
// declare the prefixes whose syntax has declarations (a prefix whose namespace is
// not an absolute IRI is refused with "bad prefix {name}: {message}"); others
// ignore them. Quad syntaxes write the triples into the default graph.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "lib/term/rdf_term.h"
#include "lib/term/text_graph.h"
#include "lib/util/error.h"

namespace rdf::io {

// A prefix declaration: `name` without the colon, `iri` the namespace.
struct Prefix {
  std::string name;
  std::string iri;
};

// The document, or the writer's message.
using WriteResult = std::expected<std::string, Error>;

// The triples a writer writes, in order: `triples` itself, or triples[order[0]],
// triples[order[1]], ... when an order is given, or the triples of a TextGraph. A triple of a
// TextGraph is read back when asked for and stays valid until another one is asked for: a
// writer keeps copies of the terms it compares with later triples.
class TripleList {
 public:
  TripleList() = default;
  // Any contiguous run of triples (a span, a vector).
  template <typename Triples>
    requires std::convertible_to<const Triples&, std::span<const RdfTriple>>
  TripleList(const Triples& triples) : triples_(triples) {}
  TripleList(std::span<const RdfTriple> triples, std::span<const uint32_t> order)
      : triples_(triples), order_(order), ordered_(true) {}
  TripleList(const TextGraph& graph) : graph_(&graph) {}

  size_t size() const {
    return graph_ ? graph_->size() : ordered_ ? order_.size() : triples_.size();
  }
  bool empty() const { return size() == 0; }
  const RdfTriple& operator[](size_t i) const {
    return graph_ ? read(i) : triples_[ordered_ ? order_[i] : i];
  }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RdfTriple;
    using difference_type = std::ptrdiff_t;
    using pointer = const RdfTriple*;
    using reference = const RdfTriple&;
    iterator() = default;
    iterator(const TripleList* list, size_t i) : list_(list), i_(i) {}
    const RdfTriple& operator*() const { return (*list_)[i_]; }
    const RdfTriple* operator->() const { return &(*list_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) { return iterator(list_, i_++); }
    friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }

   private:
    const TripleList* list_ = nullptr;
    size_t i_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

  // The TextGraph the triples are read from, if any.
  const TextGraph* text_graph() const { return graph_; }

 private:
  // Triple i of the text graph, its subject and predicate kept from the triple read before
  // when they are the same.
  const RdfTriple& read(size_t i) const;

  std::span<const RdfTriple> triples_;
  std::span<const uint32_t> order_;
  bool ordered_ = false;
  const TextGraph* graph_ = nullptr;
  mutable size_t read_index_ = SIZE_MAX;
  mutable TextTriple read_ids_{};
  mutable RdfTriple read_;
};

// The written form of each term of a TextGraph, by the id of its text, for a writer that writes
// a term the same way wherever it stands: made (and checked) once per term, then copied. A form
// that is the term's own text less a few bytes at either end (an IRI without its angle brackets,
// a blank node's label) is kept as that slice of the graph's text, not as a copy.
class TermTexts {
 public:
  explicit TermTexts(const TextGraph& graph) : graph_(&graph), slots_(graph.texts.size(), NONE) {}
  bool made(uint32_t id) const { return slots_[id] != NONE; }
  std::string_view operator[](uint32_t id) const {
    const uint32_t slot = slots_[id];
    if (slot >= SLICED) {
      const std::string_view text = graph_->texts[id];
      const size_t front = (slot - SLICED) >> 2, back = (slot - SLICED) & 3;
      return text.substr(front, text.size() - front - back);
    }
    const Form& form = forms_[slot];
    return std::string_view(arena_).substr(form.start, form.length);
  }
  // The form of `id` is appended to arena(), from `start` on; keep(id, start) once it is whole.
  std::string& arena() { return arena_; }
  void keep(uint32_t id, size_t start) {
    slots_[id] = static_cast<uint32_t>(forms_.size());
    forms_.push_back({start, arena_.size() - start});
  }
  // The form of `id` is its text in the graph without its first `front` and last `back` bytes
  // (each at most 3).
  void keep_slice(uint32_t id, size_t front, size_t back) {
    slots_[id] = SLICED + static_cast<uint32_t>(front << 2 | back);
  }
  // Keeps the form of `id` that was appended to arena() from `start` on, or, when it equals the
  // slice keep_slice(id, front, back) names, that slice, dropping the copy.
  void keep_or_slice(uint32_t id, size_t start, size_t front, size_t back) {
    const std::string_view text = graph_->texts[id];
    if (text.size() >= front + back &&
        std::string_view(arena_).substr(start) == text.substr(front, text.size() - front - back)) {
      arena_.resize(start);
      keep_slice(id, front, back);
    } else {
      keep(id, start);
    }
  }

 private:
  static constexpr uint32_t NONE = UINT32_MAX;
  static constexpr uint32_t SLICED = UINT32_MAX - 16;  // and up: a slice of the text
  struct Form {
    size_t start;
    size_t length;
  };
  const TextGraph* graph_;
  std::vector<uint32_t> slots_;  // the form of each text id made so far
  std::vector<Form> forms_;
  std::string arena_;
};

// Where a writer puts its text: it appends to `text` and calls piece_done() after each piece
// (a triple, a subject's group). Measuring, the pieces are counted and dropped; writing into a
// place given, each piece is copied there, after the one before, and dropped.
class TextOut {
 public:
  explicit TextOut(bool measuring) : measuring_(measuring) {}
  explicit TextOut(char* place) : measuring_(true), place_(place) {}
  std::string text;
  void piece_done() {
    if (measuring_) {
      if (place_) text.copy(place_ + measured_, text.size());
      measured_ += text.size();
      text.clear();
    }
  }
  size_t measured() const { return measured_; }

 private:
  bool measuring_;
  char* place_ = nullptr;
  size_t measured_ = 0;
};

// The document that `write` (TextOut& -> std::expected<void, Error>) writes, written
// once to measure it and once into a text of that length.
template <typename Write>
WriteResult write_measured(Write write) {
  TextOut measure(true);
  if (auto done = write(measure); !done) return std::unexpected(std::move(done.error()));
  measure.piece_done();
  TextOut out(false);
  out.text.reserve(measure.measured());
  if (auto done = write(out); !done) return std::unexpected(std::move(done.error()));
  return std::move(out.text);
}

// A writer of the triples [begin, end) of `size`: with the head of the document when begin is 0
// and its tail when end is `size`. It may look at the triples before `begin`.
using WriteRange = std::function<std::expected<void, Error>(TextOut&, size_t begin, size_t end)>;

// The document of `size` triples that `write` writes, as write_measured makes it, written on the
// worker pool when there are several CPUs and many triples: measured on the calling thread in
// chunks of triples that each start where `cut(i)` allows (making the writer's tables and
// finding its refusal), then each chunk written at once into its place in a text of exactly the
// document's length. Writing a chunk must only read what measuring made.
WriteResult write_in_chunks(size_t size, const std::function<bool(size_t)>& cut,
                            const WriteRange& write);

}  // namespace rdf::io
