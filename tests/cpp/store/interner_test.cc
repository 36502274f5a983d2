// Ids given by the term store: texts, IRIs, literals, blank scopes, triple terms, clones.
#include "src/store/interner.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/error/error.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"
#include "tests/cpp/store/store_fixture.h"

namespace shacl {
namespace {

// Prefix used to spell XSD datatype IRIs in the literal cases.
constexpr std::string_view XSD = "http://www.w3.org/2001/XMLSchema#";

// The texts of the StringIds from `first` on, in id order.
std::vector<std::string> texts_from(const TermStore& store, StringId first) {
  std::vector<std::string> out;
  // The bound is re-read each turn; from 233 on, the texts a test added to a vocabulary store come
  // out in the order they were given ids.
  for (StringId id = first; id < string_count(store); ++id) {
    out.emplace_back(string_text(store, id));
  }
  return out;
}

// Runs `body` on a thread with a 128 KiB stack, where deep recursion would overflow.
void run_on_small_stack(const std::function<void()>& body) {
  // The stack size has to be set on the attributes before pthread_create; 128 KiB is far too small
  // for recursion that goes one frame per nesting level thousands deep.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create takes; `arg`
  // carries the address of `body`.
  auto call = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // pthread passes a void*, hence the const_cast; the function object is only called. Joining
  // before returning keeps `body` and whatever it refers to alive while the thread runs.
  ASSERT_EQ(pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Text ids are handed out from 0 in first-seen order, the empty text gets an id of its own, and
// interning a known text returns its existing id without counting it again.
TEST(InternerTest, TextsAreDenseAndDeduplicated) {
  TermStore store = new_term_store();
  EXPECT_EQ(intern_str(store, "a"), 0u);
  EXPECT_EQ(intern_str(store, ""), 1u);
  EXPECT_EQ(intern_str(store, "b"), 2u);
  EXPECT_EQ(intern_str(store, "a"), 0u);
  EXPECT_EQ(intern_str(store, ""), 1u);
  EXPECT_EQ(find_str(store, "b"), 2u);
  EXPECT_EQ(find_str(store, "c"), std::nullopt);
  EXPECT_EQ(string_count(store), 3u);
  EXPECT_EQ(string_text(store, 1), "");
  // Texts are kept byte for byte, embedded NUL included.
  StringId nul = intern_str(store, std::string_view("x\0y", 3));
  EXPECT_EQ(string_text(store, nul), std::string_view("x\0y", 3));
  EXPECT_NE(intern_str(store, "x"), nul);
}

TEST(InternerTest, ManyTextsKeepTheirIdsAndViewsAcrossGrowth) {
  TermStore store = new_term_store();
  // The view is taken before 200000 more texts and one 3 MiB text are added; the check further
  // down needs earlier text bytes to stay where they are as the store grows.
  std::string_view first = string_text(store, intern_str(store, "first text"));
  constexpr int N = 200000;
  for (int i = 0; i < N; ++i) intern_str(store, rdf::str_cat("text ", i));
  std::string big(3 << 20, 'z');  // larger than one arena slot
  StringId big_id = intern_str(store, big);
  for (int i = 0; i < N; i += 997) {
    // "first text" holds id 0 in the fresh store, so "text i" has id i + 1.
    EXPECT_EQ(find_str(store, rdf::str_cat("text ", i)), StringId(i + 1));
  }
  EXPECT_EQ(first, "first text");  // the early view is still valid
  EXPECT_EQ(string_text(store, big_id), big);
  EXPECT_EQ(intern_str(store, big), big_id);
  EXPECT_EQ(string_text(store, intern_str(store, "after")), "after");
}

TEST(InternerTest, FirstDocumentTermFollowsTheVocabulary) {
  TermStore store = vocabulary_store();
  // The new term gets id 233 and the count becomes 234, so the vocabulary store holds 233 terms;
  // the record Term::iri(233) also names text 233, the first text after the vocabulary's.
  TermId id = intern_term(store, make_iri("http://example.org/x"), DATA_BLANK_SCOPE);
  EXPECT_EQ(id, 233u);
  EXPECT_EQ(term_record(store, id), Term::iri(233));
  EXPECT_EQ(intern_term(store, make_iri("http://example.org/x"), DATA_BLANK_SCOPE), 233u);
  EXPECT_EQ(term_count(store), 234u);
}

TEST(InternerTest, IriAndBlankNodeShareTheTextButNotTheTerm) {
  // The blank node interned in the store that holds the IRI, or in a copy of it.
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy);
    TermStore source = new_term_store();
    TermId iri = intern_term(source, make_iri("0:b0"), DATA_BLANK_SCOPE);
    TermStore store = copy ? clone_store(source) : std::move(source);
    TermId blank = intern_term(store, make_blank("a"), DATA_BLANK_SCOPE);
    EXPECT_NE(iri, blank);
    EXPECT_EQ(term_record(store, iri).text(), term_record(store, blank).label());
    EXPECT_TRUE(term_record(store, blank).is_blank());
    EXPECT_EQ(string_count(store), 1u);
  }
}

// Every stored label has the shape; texts that merely resemble one do not.
TEST(InternerTest, LabelShapedTexts) {
  // A label has the shape digits, ':', 'b', digits, with nothing missing and nothing after.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0:b0", true}, {"12:b345", true}, {"0:b", false},   {":b1", false},
      {"0:c1", false}, {"a:b1", false},  {"0:b1x", false}, {"", false},
  };
  for (const auto& [text, shaped] : cases) EXPECT_EQ(label_shaped(text), shaped) << text;
}

// What interning one new literal into a fresh vocabulary store adds, in order.
struct LiteralCase {
  const char* name;
  rdf::RdfTerm term;
  std::vector<std::string> new_texts;  // StringIds 233, 234, ...
  int new_terms;                       // TermIds 233, ...; the literal is the last
  TermId datatype;                     // the literal record's datatype
};

// Each new literal adds its lexical text first, so record.lexical() is always 233; a known
// datatype adds only the literal term, while a new datatype IRI, or the direction-language
// datatype text, is interned as term 233 before the literal becomes 234.
TEST(InternerTest, NewLiteralsAddTextsAndTermsInOrder) {
  const std::string DIR_LANG = std::string(rdf::RDF_DIR_LANG_STRING);
  const LiteralCase cases[] = {
      {"integer", make_typed_literal("5", std::string(XSD) + "integer"), {"5"}, 1, 197},
      {"simple", make_simple_literal("s"), {"s"}, 1, 195},
      {"explicit xsd:string", make_typed_literal("s", std::string(XSD) + "string"), {"s"}, 1, 195},
      {"language", make_lang_literal("a", "en"), {"a", "en"}, 1, 180},
      {"new datatype",
       make_typed_literal("x", "http://example.org/dt"),
       {"x", "http://example.org/dt"},
       2,
       233},
      {"directional",
       make_dir_literal("a", "en", rdf::Direction::Rtl),
       {"a", "en", DIR_LANG},
       2,
       233},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore store = vocabulary_store();
    TermId id = intern_term(store, c.term, DATA_BLANK_SCOPE);
    EXPECT_EQ(texts_from(store, 233), c.new_texts);
    EXPECT_EQ(term_count(store), 233u + c.new_terms);
    EXPECT_EQ(id, term_count(store) - 1);
    const Term& record = term_record(store, id);
    EXPECT_TRUE(record.is_literal());
    EXPECT_EQ(record.lexical(), 233u);
    EXPECT_EQ(record.datatype, c.datatype);
    EXPECT_EQ(record.has_language(), c.term.literal().has_language());
    EXPECT_EQ(intern_term(store, c.term, SHAPES_BLANK_SCOPE), id);  // the scope plays no part
    EXPECT_EQ(find_term(store, c.term), id);
  }
}

// Lexical spelling, datatype, tag case, direction, and IRI versus literal each make a separate
// term; "en" and "EN" give two ids, so tags are not case-folded here.
TEST(InternerTest, LiteralsAreOneTermOnlyWhenAllFieldsAgree) {
  TermStore store = vocabulary_store();
  std::string integer(XSD);
  integer += "integer";
  const rdf::RdfTerm distinct[] = {
      make_simple_literal("1"),
      make_typed_literal("1", integer),
      make_typed_literal("01", integer),
      make_lang_literal("1", "en"),
      make_lang_literal("1", "EN"),
      make_dir_literal("1", "en", rdf::Direction::Ltr),
      make_dir_literal("1", "en", rdf::Direction::Rtl),
      make_iri("1"),
  };
  std::vector<TermId> ids;
  for (const rdf::RdfTerm& term : distinct) ids.push_back(intern_term(store, term, 0));
  for (size_t i = 0; i < ids.size(); ++i) {
    for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]) << i << " " << j;
  }
  // Direct interning with the datatype text gives the same terms.
  EXPECT_EQ(intern_literal(store, "1", integer, std::nullopt, std::nullopt), ids[1]);
  EXPECT_EQ(intern_literal(store, "1", rdf::RDF_LANG_STRING, "en", std::nullopt), ids[3]);
  EXPECT_EQ(intern_literal(store, "1", rdf::RDF_DIR_LANG_STRING, "en", rdf::Direction::Rtl),
            ids[6]);
  EXPECT_EQ(intern_literal(store, "1", rdf::XSD_STRING, std::nullopt, std::nullopt), ids[0]);
}

// `fast` interns through pre-hashed texts, `plain` through the plain calls; both start from
// identical contents, so each must hand out the same ids in the same order, and the last integer
// literal repeats the first to cover a hit.
TEST(InternerTest, HashedFormsGiveTheIdsOfThePlainForms) {
  // A clone keeps the seeds, so texts hashed for one store are hashed for the other.
  TermStore plain = vocabulary_store();
  TermStore fast = clone_store(plain);
  std::string integer(XSD);
  integer += "integer";
  struct Lit {
    std::string lexical, datatype;
    std::optional<std::string> language;
    std::optional<Direction> direction;
  };
  const Lit literals[] = {
      {"1", integer, std::nullopt, std::nullopt},
      {"1", std::string(rdf::XSD_STRING), std::nullopt, std::nullopt},
      {"1", std::string(rdf::RDF_LANG_STRING), "en", std::nullopt},
      {"1", std::string(rdf::RDF_LANG_STRING), "EN", std::nullopt},
      {"x", "http://example.org/new-datatype", std::nullopt, std::nullopt},
      {"a", std::string(rdf::RDF_DIR_LANG_STRING), "en", Direction::Rtl},
      {"a", std::string(rdf::RDF_DIR_LANG_STRING), "en", Direction::Ltr},
      {"1", integer, std::nullopt, std::nullopt},
  };
  for (const Lit& l : literals) {
    std::optional<std::string_view> language;
    std::optional<HashedText> hashed_language;
    // The comma operator assigns both the plain tag and its hashed form.
    if (l.language) language = *l.language, hashed_language = hashed(fast, *l.language);
    // Prefetching beforehand, in every step, changes nothing.
    for (PrefetchStep step : {PrefetchStep::Slots, PrefetchStep::Entries, PrefetchStep::Texts}) {
      // Every prefetch step runs before interning; the equal counts checked after the loop show
      // the prefetches added no texts or terms to `fast`.
      prefetch_literal(
          fast, hashed(fast, l.lexical).hash, hashed(fast, l.datatype).hash,
          hashed_language ? std::optional<uint32_t>(hashed_language->hash) : std::nullopt,
          l.direction, step);
      prefetch_str(fast, hashed(fast, l.lexical).hash, step);
      prefetch_iri(fast, hashed(fast, l.datatype).hash, step);
    }
    TermId want = intern_literal(plain, l.lexical, l.datatype, language, l.direction);
    TermId got = intern_literal(fast, hashed(fast, l.lexical), hashed(fast, l.datatype),
                                hashed_language, l.direction);
    EXPECT_EQ(got, want) << l.lexical << " " << l.datatype;
    // Pre-hashed and plain intern_str must agree on the id of a new text as well.
    EXPECT_EQ(intern_str(fast, hashed(fast, "t" + l.lexical)), intern_str(plain, "t" + l.lexical));
  }
  ASSERT_EQ(string_count(fast), string_count(plain));
  ASSERT_EQ(term_count(fast), term_count(plain));
  for (StringId id = 0; id < string_count(plain); ++id) {
    EXPECT_EQ(string_text(fast, id), string_text(plain, id));
  }
  for (TermId id = 0; id < term_count(plain); ++id) {
    EXPECT_EQ(term_record(fast, id), term_record(plain, id));
  }
  // What either road interned, both roads find.
  const rdf::RdfTerm found[] = {make_typed_literal("1", integer), make_simple_literal("1"),
                                make_lang_literal("1", "EN"),
                                make_dir_literal("a", "en", Direction::Ltr)};
  // Looking up and then re-interning a term that exists returns the found id; the unchanged term
  // count afterwards shows neither call inserted.
  for (const rdf::RdfTerm& term : found) {
    ASSERT_TRUE(find_term(fast, term).has_value());
    EXPECT_EQ(find_term(fast, term), find_term(plain, term));
    EXPECT_EQ(intern_term(fast, term, 0), *find_term(fast, term));
  }
  EXPECT_EQ(find_term(fast, make_lang_literal("1", "de")), std::nullopt);
  EXPECT_EQ(term_count(fast), term_count(plain));
}

// The key is scope plus label, while the stored label number comes from one counter for the whole
// store: b0 in the shapes scope, b1 in the data scope, then b2 in scope 2 × stride + 1 = 131073,
// which makes the stride 65536.
TEST(InternerTest, BlankNodesAreKeyedByScopeAndLabel) {
  TermStore store = new_term_store();
  TermId shapes_a = intern_term(store, make_blank("a"), SHAPES_BLANK_SCOPE);
  TermId data_a = intern_term(store, make_blank("a"), DATA_BLANK_SCOPE);
  EXPECT_NE(shapes_a, data_a);
  EXPECT_EQ(intern_term(store, make_blank("a"), DATA_BLANK_SCOPE), data_a);
  EXPECT_EQ(term_text(store, shapes_a), "1:b0");
  EXPECT_EQ(term_text(store, data_a), "0:b1");
  TermId chunk = intern_term(store, make_blank("a"), 2 * CHUNK_BLANK_SCOPE_STRIDE + 1);
  EXPECT_EQ(term_text(store, chunk), "131073:b2");
  // The key is scope:label, so a label holding ':' cannot pose as another scope.
  TermId odd = intern_term(store, make_blank("1:a"), DATA_BLANK_SCOPE);
  EXPECT_EQ(term_text(store, odd), "0:b3");
}

// A clone answers with the source's ids, and its counters go on from the source's: the first
// data-scope blank in the copy is "0:b1" because the shapes blank already took b0.
TEST(InternerTest, CloneContinuesNumberingAndLeavesTheSourceAlone) {
  TermStore shapes = vocabulary_store();
  TermId shape_blank = intern_term(shapes, make_blank("s"), SHAPES_BLANK_SCOPE);
  TermId lit = intern_term(shapes, make_lang_literal("v", "en"), SHAPES_BLANK_SCOPE);
  uint32_t shapes_terms = term_count(shapes);
  uint32_t shapes_texts = string_count(shapes);

  TermStore copy = clone_store(shapes);
  EXPECT_EQ(term_count(copy), shapes_terms);
  EXPECT_EQ(intern_term(copy, make_lang_literal("v", "en"), 0), lit);
  EXPECT_EQ(intern_term(copy, make_blank("s"), SHAPES_BLANK_SCOPE), shape_blank);
  TermId data_blank = intern_term(copy, make_blank("s"), DATA_BLANK_SCOPE);
  EXPECT_EQ(term_text(copy, data_blank), "0:b1");
  TermId fresh = intern_term(copy, make_iri("http://example.org/new"), 0);
  EXPECT_EQ(fresh, term_count(copy) - 1);

  // The source keeps its counts, and both stores now give the same next id to different terms.
  EXPECT_EQ(term_count(shapes), shapes_terms);
  EXPECT_EQ(string_count(shapes), shapes_texts);
  EXPECT_EQ(find_term(shapes, make_iri("http://example.org/new")), std::nullopt);
  // Both stores grow apart with the same next ids.
  EXPECT_EQ(intern_term(shapes, make_iri("http://example.org/other"), 0), shapes_terms);
}

// The source is destroyed before the copy is read, so every text, table and triple term the copy
// needs must belong to the copy.
TEST(InternerTest, CloneOutlivesItsSource) {
  auto source = std::make_unique<TermStore>(vocabulary_store());
  for (int i = 0; i < 5000; ++i) {
    intern_term(*source, make_iri(rdf::str_cat("http://example.org/", i)), 0);
    intern_term(*source, make_blank(rdf::str_cat("b", i)), 1);
    intern_term(*source, make_simple_literal(std::to_string(i)), 0);
  }
  rdf::RdfTerm quoted = make_triple(make_iri("http://example.org/1"),
                                    make_iri("http://example.org/2"), make_simple_literal("3"));
  TermId quoted_id = intern_term(*source, quoted, 0);
  TermStore copy = clone_store(*source);
  source.reset();

  EXPECT_EQ(string_text(copy, 0), "http://www.w3.org/ns/shacl#NodeShape");
  for (int i = 0; i < 5000; i += 101) {
    // Each turn interns three new terms (IRI, blank, literal), so IRI i sits at 233 + 3 × i.
    EXPECT_EQ(find_term(copy, make_iri(rdf::str_cat("http://example.org/", i))), 233u + 3 * i);
    EXPECT_EQ(find_term(copy, make_simple_literal(std::to_string(i))).has_value(), true);
  }
  EXPECT_EQ(find_term(copy, quoted), quoted_id);
  EXPECT_EQ(intern_term(copy, quoted, 0), quoted_id);
  for (int i = 0; i < 5000; ++i) intern_str(copy, rdf::str_cat("more ", i));
  EXPECT_EQ(find_str(copy, "more 4999"), string_count(copy) - 1);
  // Term 234 is the first blank, interned in scope 1; it is exported with '_' in place of ':'.
  EXPECT_EQ(export_term(copy, 233 + 1), make_blank("1_b0"));
}

TEST(InternerTest, MovedStoreKeepsWorking) {
  TermStore store = vocabulary_store();
  TermId id = intern_term(store, make_simple_literal("kept"), 0);
  TermStore moved = std::move(store);
  EXPECT_EQ(find_term(moved, make_simple_literal("kept")), id);
  EXPECT_EQ(intern_term(moved, make_simple_literal("kept"), 0), id);
}

struct FindCase {
  const char* name;
  rdf::RdfTerm term;
  std::optional<TermId> expected;
};

// Blank nodes are found only by their exported label ("0_b1"); the label as written and the stored
// form with ':' find nothing. find_iri_or_literal agrees for non-blank terms and refuses blanks,
// and the counts checked at the end show no lookup added anything.
TEST(InternerTest, FindTermNeverInserts) {
  TermStore store = vocabulary_store();
  TermId b0 = intern_term(store, make_blank("x"), DATA_BLANK_SCOPE);  // 0:b0
  TermId b1 = intern_term(store, make_blank("y"), DATA_BLANK_SCOPE);  // 0:b1
  TermId iri = intern_term(store, make_iri("http://example.org/a"), 0);
  TermId lit = intern_term(store, make_lang_literal("a", "en"), 0);
  const FindCase cases[] = {
      {"exported blank", make_blank("0_b1"), b1},
      {"exported blank 0", make_blank("0_b0"), b0},
      {"label as written", make_blank("x"), std::nullopt},
      {"no underscore", make_blank("0b1"), std::nullopt},
      {"unknown label", make_blank("x_y"), std::nullopt},
      {"stored form", make_blank("0:b1"), std::nullopt},
      {"iri", make_iri("http://example.org/a"), iri},
      {"vocabulary iri", make_iri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"), 175},
      {"missing iri", make_iri("http://example.org/b"), std::nullopt},
      {"literal", make_lang_literal("a", "en"), lit},
      {"literal other tag", make_lang_literal("a", "de"), std::nullopt},
      {"literal other form", make_simple_literal("a"), std::nullopt},
      {"unseen datatype", make_typed_literal("a", "http://example.org/dt"), std::nullopt},
      {"unseen lexical", make_simple_literal("zzz"), std::nullopt},
  };
  uint32_t terms = term_count(store);
  uint32_t texts = string_count(store);
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_term(store, c.term), c.expected);
    if (!c.term.is_blank()) {
      EXPECT_EQ(find_iri_or_literal(store, c.term), c.expected);
    }
  }
  EXPECT_EQ(find_iri_or_literal(store, make_blank("0_b1")), std::nullopt);
  EXPECT_EQ(term_count(store), terms);
  EXPECT_EQ(string_count(store), texts);
}

TEST(InternerTest, TripleTermsAreInternedDepthFirstOnce) {
  TermStore store = vocabulary_store();
  rdf::RdfTerm inner =
      make_triple(make_blank("s"), make_iri("http://ex/p"), make_simple_literal("o"));
  rdf::RdfTerm outer = make_triple(make_iri("http://ex/a"), make_iri("http://ex/p"), inner);
  TermId outer_id = intern_term(store, outer, DATA_BLANK_SCOPE);
  // a 233, p 234, then the inner triple: blank 235, "o" 236, inner 237; outer 238.
  EXPECT_EQ(outer_id, 238u);
  EXPECT_EQ(texts_from(store, 233),
            (std::vector<std::string>{"http://ex/a", "http://ex/p", "0:b0", "o"}));
  EXPECT_EQ(intern_term(store, inner, DATA_BLANK_SCOPE), 237u);
  EXPECT_EQ(intern_term(store, outer, DATA_BLANK_SCOPE), 238u);
  // Each triple term is a row of part ids in `triple_terms`; the inner triple is interned before
  // the outer one, so it holds row 0, and Term::triple(1) points the outer term at row 1.
  EXPECT_EQ(store.triple_terms.size(), 2u);
  EXPECT_EQ(store.triple_terms[0], (Triple{235, 234, 236}));
  EXPECT_EQ(store.triple_terms[1], (Triple{233, 234, 237}));
  EXPECT_EQ(term_record(store, 238), Term::triple(1));

  // Found only when every part and the triple itself are present.
  rdf::RdfTerm other =
      make_triple(make_iri("http://ex/a"), make_iri("http://ex/p"), make_simple_literal("o"));
  // All three parts have ids, but this combination was never interned, so the lookup fails and,
  // being a lookup, adds nothing.
  EXPECT_EQ(find_term(store, other), std::nullopt);  // parts known, triple not
  rdf::RdfTerm missing_part =
      make_triple(make_iri("http://ex/zz"), make_iri("http://ex/p"), make_simple_literal("o"));
  EXPECT_EQ(find_term(store, missing_part), std::nullopt);
  rdf::RdfTerm exported =
      make_triple(make_blank("0_b0"), make_iri("http://ex/p"), make_simple_literal("o"));
  EXPECT_EQ(find_term(store, exported), 237u);
  EXPECT_EQ(find_term(store, inner), std::nullopt);  // a label as written finds nothing
  EXPECT_EQ(find_iri_or_literal(store, exported), std::nullopt);
}

// Interning, finding, exporting and printing a 3000-deep nest on a 128 KiB stack only succeed if
// none of them recurses once per level.
TEST(InternerTest, DeepTripleTermsNeedNoDeepStack) {
  constexpr int DEPTH = 3000;
  rdf::RdfTerm term = make_iri("http://ex/leaf");
  for (int i = 0; i < DEPTH; ++i)
    term = make_triple(make_iri("http://ex/s"), make_iri("http://ex/p"), term);
  TermStore store = new_term_store();
  TermId id = 0;
  std::optional<TermId> found;
  rdf::RdfTerm exported;
  std::string text;
  run_on_small_stack([&] {
    id = intern_term(store, term, 0);
    found = find_term(store, term);
    exported = export_term(store, id);
    text = ntriples_text(exported);
  });
  EXPECT_EQ(store.triple_terms.size(), size_t{DEPTH});
  EXPECT_EQ(found, id);
  EXPECT_EQ(exported, term);
  // Each level wraps its inner term in the same frame, whose two adjacent spaces mark where the
  // inner term goes, so the length is 3000 frames plus the leaf.
  EXPECT_EQ(text.size(), DEPTH * std::string("<<( <http://ex/s> <http://ex/p>  )>>").size() +
                             std::string("<http://ex/leaf>").size());
}

TEST(InternerTest, IdsRunOutAsAnInternalFailure) {
  // next_id returns its argument up to 0xFFFFFFFE and refuses 0xFFFFFFFF with an InternalFailure
  // that names the kind of id that ran out.
  EXPECT_EQ(next_id(0, "terms"), 0u);
  EXPECT_EQ(next_id(0xFFFFFFFE, "terms"), 0xFFFFFFFEu);
  try {
    next_id(0xFFFFFFFF, "terms");
    // Reached only if next_id returned instead of throwing.
    ADD_FAILURE() << "no failure";
  } catch (const InternalFailure& failure) {
    EXPECT_EQ(failure.message, "the term store holds at most 4294967295 terms");
  }
}

}  // namespace
}  // namespace shacl
