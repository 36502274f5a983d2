// serialize_graph: writer choice, prefixes, and the sort by N-Triples line.
#include "src/load/serializer.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "absl/hash/hash.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/hash_containers.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"
#include "src/load/formats.h"
#include "src/store/vocabulary.h"

namespace shacl {
namespace {

using rdf::io::Prefix;
using rdf::io::WriteResult;

// The writer of a syntax (from the format table), and its name for the message that writing
// it is not supported while it has none.
struct WriterChoice {
  GraphWriter writer = nullptr;
  bool prefixes = false;
  std::string_view name;
};

WriterChoice writer_for(RdfFormat format) {
  const FormatEntry* entry = format_entry(format);
  if (!entry) return {};
  return {entry->write, entry->write_prefixes, entry->title};
}

// The N-Triples texts of a graph's terms, each distinct text kept once, and per triple the
// texts of its subject, predicate and object: the triple's key (its N-Triples line without
// " ." and the line feed) in about a tenth of the memory of the keys themselves.
class TripleKeys {
 public:
  explicit TripleKeys(std::span<const rdf::RdfTriple> triples)
      : ids_(0, TextHash{this}, TextEq{this}) {
    parts_.reserve(triples.size());
    std::string text;
    auto id_of = [&](const rdf::RdfTerm& term) {
      text.clear();
      rdf::append_ntriples_text(text, term);
      auto it = ids_.find(std::string_view(text));
      if (it != ids_.end()) return *it;
      const uint32_t id = static_cast<uint32_t>(spans_.size());
      spans_.push_back({texts_.size(), text.size()});
      texts_ += text;
      ids_.insert(id);
      return id;
    };
    for (const rdf::RdfTriple& t : triples) {
      parts_.push_back({id_of(t.subject), id_of(t.predicate), id_of(t.object)});
    }
  }

  // True when the key of triple a sorts before that of triple b (bytes, unsigned, a prefix
  // first), comparing the texts in place of the joined keys.
  bool less(uint32_t a, uint32_t b) const {
    const std::array<std::string_view, 5> x = segments(a), y = segments(b);
    size_t i = 0, j = 0, p = 0, q = 0;  // segment and offset in x and in y
    while (true) {
      while (i < x.size() && p == x[i].size()) ++i, p = 0;
      while (j < y.size() && q == y[j].size()) ++j, q = 0;
      if (i == x.size() || j == y.size()) return i == x.size() && j != y.size();
      const size_t n = std::min(x[i].size() - p, y[j].size() - q);
      if (int c = x[i].substr(p, n).compare(y[j].substr(q, n)); c != 0) return c < 0;
      p += n;
      q += n;
    }
  }

 private:
  struct Span {
    size_t offset;
    size_t size;
  };
  std::string_view text(uint32_t id) const {
    return std::string_view(texts_).substr(spans_[id].offset, spans_[id].size);
  }
  std::array<std::string_view, 5> segments(uint32_t t) const {
    const std::array<uint32_t, 3>& p = parts_[t];
    return {text(p[0]), " ", text(p[1]), " ", text(p[2])};
  }

  // Text ids hashed and compared by their texts; a text can be looked up by itself.
  struct TextHash {
    using is_transparent = void;
    const TripleKeys* keys;
    size_t operator()(uint32_t id) const { return (*this)(keys->text(id)); }
    size_t operator()(std::string_view text) const { return absl::HashOf(text); }
  };
  struct TextEq {
    using is_transparent = void;
    const TripleKeys* keys;
    bool operator()(uint32_t a, uint32_t b) const { return a == b; }
    bool operator()(uint32_t a, std::string_view b) const { return keys->text(a) == b; }
    bool operator()(std::string_view a, uint32_t b) const { return a == keys->text(b); }
  };

  std::string texts_;
  std::vector<Span> spans_;
  rdf::HashSet<uint32_t, TextHash, TextEq> ids_;
  std::vector<std::array<uint32_t, 3>> parts_;
};

}  // namespace

const std::vector<Prefix>& output_prefixes() {
  static const std::vector<Prefix> prefixes = {
      {"sh", SHACL_VOCAB_NS_sh},
      {"rdf", SHACL_VOCAB_NS_rdf},
      {"rdfs", SHACL_VOCAB_NS_rdfs},
      {"xsd", SHACL_VOCAB_NS_xsd},
  };
  return prefixes;
}

std::expected<std::string, Error> serialize_graph(const rdf::RdfGraph& graph, RdfFormat format) {
  WriterChoice choice = writer_for(format);
  if (!choice.writer) {
    return std::unexpected(
        Error::io(rdf::str_cat("writing ", choice.name, " is not supported yet")));
  }
  std::span<const rdf::RdfTriple> all = graph.triples();
  // Sort positions by key, comparing term texts kept once each; equal keys keep their order.
  // The writer reads the triples in that order where they are: nothing is copied.
  std::vector<uint32_t> order(all.size());
  std::iota(order.begin(), order.end(), uint32_t{0});
  if (all.size() >= 2) {
    const TripleKeys keys(all);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return keys.less(a, b); });
  }
  std::span<const Prefix> prefixes;
  if (choice.prefixes) prefixes = output_prefixes();
  WriteResult text = choice.writer(rdf::io::TripleList(all, order), prefixes);
  if (!text) return std::unexpected(Error::io(std::move(text.error())));
  if (!rdf::utf8::is_valid(*text)) {
    return std::unexpected(Error::io("stream did not contain valid UTF-8"));
  }
  return std::move(*text);
}

}  // namespace shacl
