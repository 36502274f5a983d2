// RDF/XML parser: expat events driven through a stack of element frames that
// follows the RDF/XML grammar (node elements, property elements, parse types).
#include "lib/io/rdfxml/rdfxml_parser.h"

#include <expat.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/io/rdfxml/expat_parser.h"
#include "lib/io/rdfxml/rdfxml_vocab.h"
#include "lib/io/rdfxml/xml_chars.h"
#include "lib/io/rdfxml/xml_literal.h"
#include "lib/iri/iri.h"
#include "lib/term/language_tag.h"
#include "lib/util/hash_containers.h"
#include "lib/util/str_cat.h"

namespace rdf::io {

namespace {

using namespace rdfxml;

// Set at push and decides what start_element accepts as children, what characters accepts as text,
// and what end_element emits.
enum class Kind : uint8_t {
  Node,        // a node element: children are property elements
  Resource,    // parseType="Resource": like a node element
  Property,    // a property element: text, one node element, or nothing
  Collection,  // parseType="Collection": node elements
  Literal,     // parseType="Literal" (or an unknown parse type): XML content
  Triple,      // parseType="Triple": one node element whose graph holds one triple
  Skip,        // parseType="Triple" without rdf:version 1.2: ignored
  Root,        // rdf:RDF: node elements
};

// The attributes of one element, sorted into the roles the grammar gives them.
struct Attributes {
  // Each slot is filled at most once per element; a repeat fails in read_attributes. The views
  // point into expat's attribute array, so they are valid only inside the start handler.
  std::optional<std::string_view> lang, base, dir, version;
  std::optional<std::string_view> id, about, node_id, resource, datatype, parse_type;
  std::optional<std::string_view> annotation, annotation_node_id;
  // The property attributes, in document order. Each IRI is the namespace joined with the local
  // name and has been checked as absolute.
  std::vector<std::pair<std::string, std::string_view>> properties;  // (IRI, value)

  // `attrs` is reused for every element. Clearing it resets all fields but keeps the capacity of
  // the properties vector.
  void clear() {
    auto kept = std::move(properties);  // keeps its buffer
    *this = Attributes{};
    properties = std::move(kept);
    properties.clear();
  }
};

// One frame per open element. push() copies base, language, direction, version and graph from the
// parent.
struct Frame {
  Kind kind = Kind::Node;
  std::string base;
  std::string lang;
  std::optional<Direction> dir;
  bool v12 = false;
  uint32_t graph = 0;  // 0: the sink; k: graphs_[k - 1]
  RdfTerm subject;     // Node, Resource: the node (others use their parent's)
  // The next rdf:_n number for this element's rdf:li children, starting at 1 in every frame.
  uint64_t li_counter = 1;
  // Property, Collection, Literal, Triple: the statement being built.
  RdfTerm predicate;
  std::string reifier;  // resolved rdf:ID, empty when absent
  std::optional<RdfTerm> annotation;
  std::optional<std::string> datatype;
  std::optional<RdfTerm> object;
  bool empty_only = false;  // rdf:resource, rdf:nodeID or property attributes were given
  std::string text;
  std::vector<RdfTerm> items;  // Collection
  // Counts open elements nested inside a Literal or Skip frame. Only a closing tag seen at 0 ends
  // the frame itself.
  int skip_depth = 0;          // Skip, Literal
};

}  // namespace

// Gets every expat callback. start_element, characters and end_element keep the frame stack and
// emit statements to `sink`, or into `graphs` while inside parseType="Triple". Once `error` is
// set, every handler returns at once and expat has been stopped.
struct RdfXmlParser::State {
  XML_Parser xml = nullptr;
  StatementSink sink;
  std::string base;
  std::vector<Frame> frames;  // frames[0..depth) are live; deeper ones keep their buffers
  size_t depth = 0;
  // One triple buffer per open Triple frame, innermost last. A frame with graph k writes into
  // graphs[k - 1].
  std::vector<std::vector<RdfTriple>> graphs;
  // Every resolved rdf:ID IRI in the document, used to refuse a second use in any element.
  HashSet<std::string> ids;
  uint64_t blank_counter = 0;
  std::optional<Error> error;
  bool seen_content = false;  // a byte other than white space was fed
  // Set when the document element closes, so that a second top-level element fails.
  bool root_done = false;
  Attributes attrs;
  XmlLiteralWriter literal;
  RdfTerm rdf_type = make_iri(std::string(RDF_TYPE));

  State(std::string_view base_iri, StatementSink s) : sink(s), base(base_iri) {}

  // --- errors ----------------------------------------------------------------

  void fail(std::string_view message) {
    // Only the first error is kept, at expat's position with the column made 1-based.
    // XML_StopParser is called without resume, so the current XML_Parse call returns an error.
    if (error) return;
    uint64_t line = XML_GetCurrentLineNumber(xml);
    uint64_t column = XML_GetCurrentColumnNumber(xml) + 1;
    error = error_at(line, column, std::string(message));
    XML_StopParser(xml, XML_FALSE);
  }

  // --- terms -----------------------------------------------------------------

  RdfTerm new_blank() { return make_blank(str_cat(blank_counter++)); }

  // Resolves an IRI reference against `base`; nullopt (after failing) when it is not one.
  std::optional<std::string> resolve(std::string_view base_iri, std::string_view ref) {
    // The syntax is checked first. With no base, only a reference that has a scheme passes: "a"
    // fails. A resolved result is checked again, since resolution can give a string that is not an
    // absolute IRI.
    if (auto ok = iri::check_iri_reference(ref); !ok) {
      fail(str_cat("invalid IRI <", ref, ">: ", ok.error().message()));
      return std::nullopt;
    }
    if (base_iri.empty()) {
      if (iri::has_scheme(ref)) return std::string(ref);
      fail(str_cat("relative IRI <", ref, "> without a base IRI"));
      return std::nullopt;
    }
    std::string resolved = iri::resolve(base_iri, ref);
    if (!checked(resolved)) return std::nullopt;
    return resolved;
  }

  // Whether an IRI the reader put together (namespace and local name, base and
  // rdf:ID) is one; fails when it is not. The parts may each be fine while their
  // concatenation is not.
  bool checked(std::string_view iri) {
    if (auto ok = iri::check_absolute_iri(iri); !ok) {
      fail(str_cat("invalid IRI <", iri, ">: ", ok.error().message()));
      return false;
    }
    return true;
  }

  std::optional<RdfTerm> id_iri(const Frame& f, std::string_view id) {
    // The id must be an XML name. With base B, rdf:ID="x" gives B#x.
    if (!xml::is_ncname(id)) {
      fail(str_cat("rdf:ID \"", id, "\" is not an XML name"));
      return std::nullopt;
    }
    auto iri = resolve(f.base, str_cat("#", id));
    if (!iri) return std::nullopt;
    // Duplicates are judged on the resolved IRI. The same id under two different xml:base values
    // is therefore allowed.
    if (!ids.insert(*iri).second) {
      fail(str_cat("rdf:ID \"", id, "\" is used twice (", *iri, ")"));
      return std::nullopt;
    }
    return make_iri(std::move(*iri));
  }

  // The label is kept as written, so the same rdf:nodeID anywhere in the document names one blank
  // node.
  std::optional<RdfTerm> node_id(std::string_view id) {
    if (!xml::is_ncname(id)) {
      fail(str_cat("rdf:nodeID \"", id, "\" is not an XML name"));
      return std::nullopt;
    }
    return make_blank(std::string(id));
  }

  RdfTerm plain_literal(const Frame& f, std::string value) {
    // An empty xml:lang clears the inherited language and gives a simple literal. A direction is
    // only ever set in rdf:version 1.2 content (see apply_context).
    if (f.lang.empty()) return make_simple_literal(std::move(value));
    if (f.dir) return make_dir_literal(std::move(value), f.lang, *f.dir);
    return make_lang_literal(std::move(value), f.lang);
  }

  // --- output ----------------------------------------------------------------

  void emit(uint32_t graph, const RdfTerm& s, const RdfTerm& p, const RdfTerm& o) {
    // Graph 0 goes straight to the sink, in the default graph. Any other graph is buffered for the
    // enclosing parseType="Triple" element.
    if (graph == 0) {
      sink(s, p, o, nullptr);
    } else {
      graphs[graph - 1].push_back(RdfTriple{s, p, o});
    }
  }

  // Emits the statement of a property element with its reification (rdf:ID)
  // and annotation (rdf:annotation, rdf:annotationNodeID).
  // Called while `f` is the innermost frame: the statement's subject is its parent's.
  void emit_statement(const Frame& f, const RdfTerm& object) {
    // Precondition: depth >= 2. Property frames are only pushed under Node or Resource frames, so
    // frames[depth - 2] is the node that owns the property. Reification adds four triples,
    // annotation one rdf:reifies triple. All of them go into the statement's own graph.
    const RdfTerm& subject = frames[depth - 2].subject;
    emit(f.graph, subject, f.predicate, object);
    if (!f.reifier.empty()) {
      RdfTerm r = make_iri(f.reifier);
      emit(f.graph, r, rdf_type, make_iri(std::string(RDF_STATEMENT)));
      emit(f.graph, r, make_iri(std::string(RDF_SUBJECT)), subject);
      emit(f.graph, r, make_iri(std::string(RDF_PREDICATE)), f.predicate);
      emit(f.graph, r, make_iri(std::string(RDF_OBJECT)), object);
    }
    if (f.annotation) {
      emit(f.graph, *f.annotation, make_iri(std::string(RDF_REIFIES)),
           make_triple(subject, f.predicate, object));
    }
  }

  // --- frames ----------------------------------------------------------------

  Frame& top() { return frames[depth - 1]; }

  // Pushes a frame that inherits the context of the current top (or the document).
  Frame& push(Kind kind) {
    // The vector grows only when nesting goes deeper than ever before, and reused frames are reset
    // field by field to keep their buffers. Growth may reallocate, so a Frame reference taken
    // before push must not be used after it. subject and predicate are not reset: each kind that
    // reads them sets them first.
    if (depth == frames.size()) frames.emplace_back();
    Frame& f = frames[depth];
    const Frame* parent = depth > 0 ? &frames[depth - 1] : nullptr;
    f.kind = kind;
    f.base = parent ? parent->base : base;
    f.lang = parent ? parent->lang : std::string();
    f.dir = parent ? parent->dir : std::nullopt;
    f.v12 = parent ? parent->v12 : false;
    f.graph = parent ? parent->graph : 0;
    f.li_counter = 1;
    f.reifier.clear();
    f.annotation.reset();
    f.datatype.reset();
    f.object.reset();
    f.empty_only = false;
    f.text.clear();
    f.items.clear();
    f.skip_depth = 0;
    ++depth;
    return f;
  }

  // Applies xml:base, xml:lang, rdf:version and its:dir of `attrs` to a new frame.
  bool apply_context(Frame& f) {
    // Reads `attrs`, so it must run during the element's start handler. A base drops its fragment:
    // "doc#part" becomes "doc". An empty xml:lang is allowed and clears the language.
    if (attrs.base) {
      auto b = resolve(f.base, *attrs.base);
      if (!b) return false;
      // A base keeps no fragment.
      if (size_t hash = b->find('#'); hash != std::string::npos) b->resize(hash);
      f.base = std::move(*b);
    }
    if (attrs.lang) {
      if (!attrs.lang->empty() && !is_well_formed_language_tag(*attrs.lang)) {
        fail(str_cat("xml:lang \"", *attrs.lang, "\" is not a language tag"));
        return false;
      }
      f.lang = *attrs.lang;
    }
    // attrs.version holds only rdf:version, since its:version is skipped in read_attributes. Any
    // value except "1.1" enables 1.2 features for this element and its descendants.
    if (attrs.version && *attrs.version != "1.1") f.v12 = true;
    // Without rdf:version 1.2 in effect, its:dir is ignored. An empty its:dir removes an inherited
    // direction.
    if (attrs.dir && f.v12) {
      if (*attrs.dir == "ltr") {
        f.dir = Direction::Ltr;
      } else if (*attrs.dir == "rtl") {
        f.dir = Direction::Rtl;
      } else if (attrs.dir->empty()) {
        f.dir.reset();
      } else {
        fail(str_cat("its:dir must be \"ltr\" or \"rtl\", not \"", *attrs.dir, "\""));
        return false;
      }
    }
    return true;
  }

  // --- attributes ------------------------------------------------------------

  // Sorts the attributes of an element into `attrs`; false after failing.
  bool read_attributes(const XML_Char** atts) {
    // Names arrive as namespace and local name, which split_name separates. xml:lang and xml:base
    // are taken and other xml: attributes ignored. A few unqualified names are moved into the RDF
    // namespace and any other unqualified name fails. Role attributes fill slots, and everything
    // else becomes a property attribute.
    attrs.clear();
    for (const XML_Char** a = atts; *a; a += 2) {
      QName q = split_name(a[0]);
      std::string_view value = a[1];
      if (q.ns == XML_NS) {
        if (q.local == "lang") attrs.lang = value;
        if (q.local == "base") attrs.base = value;
        continue;  // other xml: attributes carry nothing for RDF
      }
      if (is_reserved_xml_name(q)) continue;
      if (q.ns == ITS_NS && (q.local == "dir" || q.local == "version")) {
        if (q.local == "dir") attrs.dir = value;
        continue;
      }
      if (q.ns.empty()) {
        // Unqualified names kept from the first RDF syntax.
        if (q.local == "ID" || q.local == "about" || q.local == "resource" ||
            q.local == "parseType" || q.local == "type") {
          // Unqualified "type" has no slot. It becomes a property attribute with the full rdf:type
          // IRI, as rdf:type="T" does.
          q.ns = RDF_NS;
        } else {
          fail(str_cat("attribute \"", q.local, "\" has no namespace"));
          return false;
        }
      }
      if (q.ns == RDF_NS) {
        std::string_view n = q.local;
        std::optional<std::string_view>* slot = nullptr;
        if (n == "ID")
          slot = &attrs.id;
        else if (n == "about")
          slot = &attrs.about;
        else if (n == "nodeID")
          slot = &attrs.node_id;
        else if (n == "resource")
          slot = &attrs.resource;
        else if (n == "datatype")
          slot = &attrs.datatype;
        else if (n == "parseType")
          slot = &attrs.parse_type;
        else if (n == "annotation")
          slot = &attrs.annotation;
        else if (n == "annotationNodeID")
          slot = &attrs.annotation_node_id;
        else if (n == "version")
          slot = &attrs.version;
        if (slot) {
          if (slot->has_value()) {
            fail(str_cat("attribute rdf:", n, " is given twice"));
            return false;
          }
          *slot = value;
          continue;
        }
        // Other rdf: names, such as rdf:value or rdf:type, fall through as property attributes.
        if (n == "li" || n == "Description" || n == "RDF" || is_old_term(n)) {
          fail(str_cat("rdf:", n, " is not allowed as an attribute"));
          return false;
        }
      }
      std::string iri = str_cat(q.ns, q.local);
      if (!checked(iri)) return false;
      attrs.properties.emplace_back(std::move(iri), value);
    }
    return true;
  }

  // --- elements --------------------------------------------------------------

  void start_element(const XML_Char* name, const XML_Char** atts) {
    // Inside a Literal frame, child elements go to the XML literal writer, and their depth is
    // limited separately from the frame depth. Inside Skip they are only counted.
    if (error) return;
    if (depth > 0) {
      Frame& t = top();
      if (t.kind == Kind::Literal) {
        ++t.skip_depth;
        if (t.skip_depth > RDFXML_MAX_DEPTH) return fail("elements nested too deeply");
        literal.start_element(name, atts);
        return;
      }
      if (t.kind == Kind::Skip) {
        ++t.skip_depth;
        return;
      }
    }
    if (depth >= static_cast<size_t>(RDFXML_MAX_DEPTH)) return fail("elements nested too deeply");
    if (!read_attributes(atts)) return;
    QName q = split_name(name);
    if (q.ns.empty()) return fail(str_cat("element \"", q.local, "\" has no namespace"));
    std::string iri = str_cat(q.ns, q.local);
    if (!checked(iri)) return;
    // The document element is either rdf:RDF or a single node element.
    if (depth == 0) {
      if (root_done) return fail("content after the document element");
      if (iri == RDF_RDF) return start_rdf_root();
      return start_node(iri);
    }
    Frame& parent = top();
    switch (parent.kind) {
      case Kind::Root:
      case Kind::Collection:
      case Kind::Triple:
        return start_node(iri);
      case Kind::Property:
        // A property element with rdf:resource, rdf:nodeID, rdf:datatype or property attributes
        // already holds its object. A child element there fails.
        if (parent.empty_only || parent.datatype) {
          return fail(str_cat("property element <", parent.predicate.iri().text,
                              "> with these attributes must be empty"));
        }
        if (parent.object) return fail("a property element holds at most one node element");
        // Only white space may come before the node element.
        if (!xml::is_all_space(parent.text)) return fail("text and a node element mixed");
        return start_node(iri);
      case Kind::Node:
      case Kind::Resource:
        return start_property(std::move(iri));
      default:
        return;
    }
  }

  void start_rdf_root() {
    if (attrs.id || attrs.about || attrs.node_id || attrs.resource || attrs.datatype ||
        attrs.parse_type || attrs.annotation || attrs.annotation_node_id) {
      return fail("rdf:RDF takes no RDF attributes other than rdf:version");
    }
    Frame& f = push(Kind::Root);
    // A failure in apply_context has already been recorded by fail. Later handlers then do
    // nothing.
    apply_context(f);
  }

  // The subject comes from rdf:ID, rdf:about or rdf:nodeID, or else is a new blank node. Any
  // element other than rdf:Description also types its subject with the element's IRI, and that
  // triple comes before the property attributes.
  void start_node(const std::string& iri) {
    if (!is_node_element_iri(iri)) return fail(str_cat("<", iri, "> cannot be a node element"));
    if (attrs.resource || attrs.datatype || attrs.parse_type || attrs.annotation ||
        attrs.annotation_node_id) {
      return fail(
          "a node element takes none of rdf:resource, rdf:datatype, rdf:parseType, "
          "rdf:annotation, rdf:annotationNodeID");
    }
    if ((attrs.id ? 1 : 0) + (attrs.about ? 1 : 0) + (attrs.node_id ? 1 : 0) > 1) {
      return fail("a node element takes only one of rdf:ID, rdf:about, rdf:nodeID");
    }
    Frame& f = push(Kind::Node);
    // Context is applied first, so rdf:ID and rdf:about resolve against this element's own
    // xml:base.
    if (!apply_context(f)) return;
    if (attrs.id) {
      auto s = id_iri(f, *attrs.id);
      if (!s) return;
      f.subject = std::move(*s);
    } else if (attrs.about) {
      auto s = resolve(f.base, *attrs.about);
      if (!s) return;
      f.subject = make_iri(std::move(*s));
    } else if (attrs.node_id) {
      auto s = node_id(*attrs.node_id);
      if (!s) return;
      f.subject = std::move(*s);
    } else {
      f.subject = new_blank();
    }
    if (iri != RDF_DESCRIPTION) emit(f.graph, f.subject, rdf_type, make_iri(iri));
    emit_property_attributes(f, f.subject);
  }

  // Property attributes of a node element or an empty property element.
  void emit_property_attributes(const Frame& f, const RdfTerm& subject) {
    // rdf:type's value is resolved as an IRI reference. Every other value becomes a literal
    // carrying the frame's language and direction. An unresolvable type stops here, after the
    // triples already emitted.
    for (auto& [p, value] : attrs.properties) {
      if (p == RDF_TYPE) {
        auto o = resolve(f.base, value);
        if (!o) return;
        emit(f.graph, subject, rdf_type, make_iri(std::move(*o)));
      } else {
        emit(f.graph, subject, make_iri(p), plain_literal(f, std::string(value)));
      }
    }
  }

  void start_property(std::string iri) {
    Frame& parent = top();
    // The counter belongs to the parent and is read before push, which may reallocate `frames`.
    // The first rdf:li gives rdf:_1, the second rdf:_2.
    if (iri == RDF_LI) iri = str_cat(RDF_NS, "_", parent.li_counter++);  // well formed as made
    if (!is_property_element_iri(iri)) {
      return fail(str_cat("<", iri, "> cannot be a property element"));
    }
    if (attrs.about) return fail("a property element takes no rdf:about");
    if (attrs.annotation && attrs.annotation_node_id) {
      return fail("rdf:annotation and rdf:annotationNodeID together");
    }
    if (attrs.resource && attrs.node_id) return fail("rdf:resource and rdf:nodeID together");
    bool empty_only = attrs.resource || attrs.node_id || !attrs.properties.empty();
    if (attrs.datatype && empty_only) {
      return fail("rdf:datatype with rdf:resource, rdf:nodeID or property attributes");
    }
    if (attrs.parse_type && (empty_only || attrs.datatype)) {
      return fail(
          "rdf:parseType with rdf:resource, rdf:nodeID, rdf:datatype or property "
          "attributes");
    }
    Kind kind = Kind::Property;
    // Any parse type other than Resource, Collection or Triple, "Literal" included, is read as an
    // XML literal.
    if (attrs.parse_type) {
      std::string_view pt = *attrs.parse_type;
      if (pt == "Resource") {
        kind = Kind::Resource;
      } else if (pt == "Collection") {
        kind = Kind::Collection;
      } else if (pt == "Triple") {
        kind = Kind::Triple;
      } else {
        kind = Kind::Literal;
      }
    }
    Frame& f = push(kind);
    if (!apply_context(f)) return;
    // Tested after apply_context, so an rdf:version on this element itself counts.
    if (kind == Kind::Triple && !f.v12) {
      f.kind = Kind::Skip;  // a triple term needs rdf:version 1.2
      return;
    }
    if (f.predicate.is_iri()) {
      std::get<Iri>(f.predicate.value).text.swap(iri);  // keeps the frame's buffer in use
    } else {
      f.predicate = make_iri(std::move(iri));
    }
    // rdf:ID on a property element names the reification of its statement. It is emitted when the
    // statement is.
    if (attrs.id) {
      auto r = id_iri(f, *attrs.id);
      if (!r) return;
      f.reifier = std::move(r->iri().text);
    }
    if (attrs.annotation) {
      auto a = resolve(f.base, *attrs.annotation);
      if (!a) return;
      f.annotation = make_iri(std::move(*a));
    } else if (attrs.annotation_node_id) {
      auto a = node_id(*attrs.annotation_node_id);
      if (!a) return;
      f.annotation = std::move(*a);
    }
    // Resource emits its statement now, with a new blank node that then serves as the subject of
    // its children. Triple opens a buffer that its child node writes into. Literal and Collection
    // wait for the end tag.
    switch (kind) {
      case Kind::Resource: {
        RdfTerm n = new_blank();
        emit_statement(f, n);
        f.subject = std::move(n);  // the frame now acts as a node element
        return;
      }
      case Kind::Literal:
        literal.begin();
        return;
      case Kind::Triple:
        graphs.emplace_back();
        f.graph = static_cast<uint32_t>(graphs.size());
        return;
      case Kind::Collection:
        return;
      default:
        break;
    }
    if (attrs.datatype) {
      auto d = resolve(f.base, *attrs.datatype);
      if (!d) return;
      f.datatype = std::move(*d);
    }
    // The object is known at once: the property attributes describe it and the statement is
    // emitted now. For <ex:p rdf:resource="r" ex:q="v"/>, "r ex:q v" comes first and the subject's
    // ex:p r after it. end_element then only checks that no text came.
    if (empty_only) {
      f.empty_only = true;
      RdfTerm r;
      if (attrs.resource) {
        auto o = resolve(f.base, *attrs.resource);
        if (!o) return;
        r = make_iri(std::move(*o));
      } else if (attrs.node_id) {
        auto o = node_id(*attrs.node_id);
        if (!o) return;
        r = std::move(*o);
      } else {
        r = new_blank();
      }
      emit_property_attributes(f, r);
      emit_statement(f, r);
    }
  }

  void end_element() {
    if (error) return;
    Frame& f = top();
    // End tags of elements nested inside a Literal or Skip frame close only that nesting.
    if ((f.kind == Kind::Literal || f.kind == Kind::Skip) && f.skip_depth > 0) {
      --f.skip_depth;
      if (f.kind == Kind::Literal) literal.end_element();
      return;
    }
    switch (f.kind) {
      case Kind::Node: {
        // A node element hands its subject to the parent, as a Property's object or as a
        // Collection's next item. Under Root or Triple it hands nothing.
        if (depth >= 2) {
          Frame& parent = frames[depth - 2];
          if (parent.kind == Kind::Property) parent.object = f.subject;
          if (parent.kind == Kind::Collection) parent.items.push_back(f.subject);
        }
        break;
      }
      case Kind::Property:
        if (f.empty_only) {
          if (!xml::is_all_space(f.text)) {
            return fail(str_cat("property element <", f.predicate.iri().text,
                                "> with these attributes must be empty"));
          }
        } else if (f.object) {
          emit_statement(f, *f.object);
        } else if (f.datatype) {
          // The text is used exactly as collected, white space included. An element with no
          // content gives an empty literal.
          emit_statement(f, make_typed_literal(std::move(f.text), *f.datatype));
        } else {
          emit_statement(f, plain_literal(f, std::move(f.text)));
        }
        break;
      case Kind::Literal:
        emit_statement(f, make_typed_literal(literal.finish(), std::string(RDF_XML_LITERAL)));
        break;
      case Kind::Collection:
        end_collection(f);
        break;
      case Kind::Triple: {
        std::vector<RdfTriple> g = std::move(graphs.back());
        graphs.pop_back();
        // Everything the inner node element emitted counts. A typed node with one property makes
        // two triples and fails.
        if (g.size() != 1) {
          return fail(
              str_cat("rdf:parseType=\"Triple\" must describe exactly one triple, not ", g.size()));
        }
        // The triple-term statement goes to the parent's graph, not the buffer just taken out.
        f.graph = depth >= 2 ? frames[depth - 2].graph : 0;
        emit_statement(f, make_triple(std::move(g[0].subject), std::move(g[0].predicate),
                                      std::move(g[0].object)));
        break;
      }
      case Kind::Root:
      case Kind::Resource:
      case Kind::Skip:
        break;
    }
    // On failure the frame stays pushed. This has no effect, since the parser has stopped.
    if (error) return;
    --depth;
    if (depth == 0) root_done = true;
  }

  // An empty collection makes the object rdf:nil. Otherwise, for items a and b: S p c0, c0 first
  // a, c0 rest c1, c1 first b, c1 rest nil, where c0 and c1 are new blank nodes. The statement
  // comes before the list triples.
  void end_collection(Frame& f) {
    RdfTerm nil = make_iri(std::string(RDF_NIL));
    if (f.items.empty()) {
      emit_statement(f, nil);
      return;
    }
    std::vector<RdfTerm> cells;
    cells.reserve(f.items.size());
    for (size_t i = 0; i < f.items.size(); ++i) cells.push_back(new_blank());
    emit_statement(f, cells[0]);
    RdfTerm first = make_iri(std::string(RDF_FIRST));
    RdfTerm rest = make_iri(std::string(RDF_REST));
    for (size_t i = 0; i < cells.size(); ++i) {
      emit(f.graph, cells[i], first, f.items[i]);
      emit(f.graph, cells[i], rest, i + 1 < cells.size() ? cells[i + 1] : nil);
    }
  }

  void characters(std::string_view text) {
    if (error || depth == 0) return;
    Frame& f = top();
    switch (f.kind) {
      case Kind::Property:
        // expat can deliver one text in several calls, hence the append. Text after the node
        // element fails unless it is white space.
        if (f.object && !xml::is_all_space(text)) return fail("text and a node element mixed");
        f.text.append(text);
        return;
      case Kind::Literal:
        literal.text(text);
        return;
      case Kind::Skip:
        return;
      default:
        // Outside property and literal content, only white space is allowed. The message quotes at
        // most the first 40 bytes.
        if (!xml::is_all_space(text)) {
          return fail(str_cat("text \"", text.substr(0, 40), "\" where elements are expected"));
        }
    }
  }

  void namespace_declared(const XML_Char* uri) {
    if (error || !uri) return;
    std::string_view u = uri;
    // A namespace that strictly extends the RDF namespace fails. The RDF namespace itself is
    // allowed.
    if (u.size() > RDF_NS.size() && u.starts_with(RDF_NS)) {
      fail(str_cat("namespace <", u, "> extends the RDF namespace"));
    }
  }
};

namespace {

using State = RdfXmlParser::State;

void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
  static_cast<State*>(data)->start_element(name, atts);
}
void on_end(void* data, const XML_Char*) { static_cast<State*>(data)->end_element(); }
void on_text(void* data, const XML_Char* s, int len) {
  static_cast<State*>(data)->characters(std::string_view(s, static_cast<size_t>(len)));
}
void on_ns_start(void* data, const XML_Char*, const XML_Char* uri) {
  static_cast<State*>(data)->namespace_declared(uri);
}
// Any external entity reference is refused. The error status makes expat stop, and `fail` supplies
// the message.
int on_external_entity(XML_Parser parser, const XML_Char*, const XML_Char*,
                       const XML_Char* system_id, const XML_Char*) {
  auto* st = static_cast<State*>(XML_GetUserData(parser));
  st->fail(str_cat("external entity \"", system_id ? system_id : "", "\" is not read"));
  return XML_STATUS_ERROR;
}

// A reference to an entity whose declaration was never read (it would be in an
// external DTD or parameter entity): refused rather than silently dropped.
void on_skipped_entity(void* data, const XML_Char* name, int is_parameter_entity) {
  if (is_parameter_entity) return;  // the DTD just lacks what it would declare
  static_cast<State*>(data)->fail(
      str_cat("entity &", name, "; is not declared in the document (external DTDs are not read)"));
}

}  // namespace

// expat reports names as namespace, separator, local name and prefix, which split_name takes
// apart. The parser is released from its unique_ptr, so the destructor frees it. Parameter
// entities are never parsed, and undeclared general entities fail.
RdfXmlParser::RdfXmlParser(std::string_view base_iri, StatementSink sink)
    : state_(std::make_unique<State>(base_iri, sink)) {
  State& st = *state_;
  st.xml = xml::new_expat_parser(nullptr, NAME_SEPARATOR).release();
  XML_SetReturnNSTriplet(st.xml, 1);
  XML_SetUserData(st.xml, &st);
  XML_SetElementHandler(st.xml, on_start, on_end);
  XML_SetCharacterDataHandler(st.xml, on_text);
  XML_SetStartNamespaceDeclHandler(st.xml, on_ns_start);
  XML_SetParamEntityParsing(st.xml, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetExternalEntityRefHandler(st.xml, on_external_entity);
  XML_SetSkippedEntityHandler(st.xml, on_skipped_entity);
}

RdfXmlParser::~RdfXmlParser() {
  if (state_ && state_->xml) XML_ParserFree(state_->xml);
}

namespace {

// Errors are sticky: once set, every call returns the same error. Leading input made only of white
// space never reaches expat, so such a document parses as an empty graph. When a handler has
// failed, its message takes precedence over expat's error string.
std::expected<void, Error> run(State& st, std::string_view bytes, bool final) {
  if (st.error) return std::unexpected(*st.error);
  if (!st.seen_content) {
    if (xml::is_all_space(bytes)) return {};  // nothing yet; an empty text is an empty graph
    st.seen_content = true;
  }
  // expat takes an int length: feed huge texts in slices.
  constexpr size_t SLICE = 1 << 30;
  // do-while makes even an empty final call reach expat once, which lets finish report an
  // unfinished document. Slicing 3 GiB gives three 1 GiB calls, and only the last is final.
  do {
    size_t n = std::min(bytes.size(), SLICE);
    bool last = final && n == bytes.size();
    if (xml::parse_or_throw(st.xml, bytes.data(), static_cast<int>(n), last) != XML_STATUS_OK) {
      if (!st.error) {
        uint64_t line = XML_GetCurrentLineNumber(st.xml);
        uint64_t column = XML_GetCurrentColumnNumber(st.xml) + 1;
        st.error = error_at(line, column, XML_ErrorString(XML_GetErrorCode(st.xml)));
      }
      return std::unexpected(*st.error);
    }
    bytes.remove_prefix(n);
  } while (!bytes.empty());
  if (st.error) return std::unexpected(*st.error);
  return {};
}

}  // namespace

// May be called any number of times. Element and text boundaries need not match the chunks.
std::expected<void, Error> RdfXmlParser::feed(std::string_view bytes) {
  return run(*state_, bytes, false);
}

std::expected<void, Error> RdfXmlParser::finish() {
  State& st = *state_;
  // Input that was empty or only white space ends without any parse.
  if (!st.error && !st.seen_content) return {};
  return run(st, {}, true);
}

std::expected<void, Error> parse_rdfxml(std::string_view text, std::string_view base_iri,
                                        StatementSink sink) {
  RdfXmlParser parser(base_iri, sink);
  if (auto r = parser.feed(text); !r) return r;
  return parser.finish();
}

// Read errors are returned as they are. A read of 0 bytes ends the input, and finish then checks
// that the document is complete.
std::expected<void, Error> parse_rdfxml(Reader& reader, std::string_view base_iri,
                                        StatementSink sink) {
  RdfXmlParser parser(base_iri, sink);
  char buffer[Reader::BUFFER_SIZE];
  while (true) {
    auto n = reader.read(buffer, sizeof buffer);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) break;
    if (auto r = parser.feed(std::string_view(buffer, *n)); !r) return r;
  }
  return parser.finish();
}

}  // namespace rdf::io
