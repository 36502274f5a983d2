#!/usr/bin/env python3
"""Synthetic people, organisations and addresses as Turtle, with a shapes graph to validate them.

Deterministic for a given seed and size. The data comes in blocks of one organisation and its
staff: people (some typed ex:Employee, a subclass of ex:Person) with names, e-mail addresses,
phone numbers, dates, integers, decimals, booleans, language-tagged nicknames, links to their
employer and to other people, and an address (a blank node); organisations with a legal name,
a founding year, a website, an address (an IRI) and a list of keywords. About 1% of the focus
nodes carry one deliberate violation; every one is listed, with its kind, in the file
<data>.violations.tsv beside the data; <data>.meta.json holds the counts.

    bench/generate.py --triples 100k --out bench/out/data-100k.ttl
    bench/generate.py --shapes bench/out/shapes.ttl

Writes are streamed block by block, so 10M triples take well under a minute or two and little
memory.
"""
import argparse
import json
import random
import sys

PREFIXES = """@prefix ex: <http://example.org/bench/> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
"""

SHAPES = PREFIXES + r"""@prefix sh: <http://www.w3.org/ns/shacl#> .

ex:PersonShape a sh:NodeShape ;
  sh:targetClass ex:Person ;
  sh:not [ sh:class ex:Organisation ] ;
  sh:property [ sh:path ex:name ; sh:minCount 1 ; sh:maxCount 1 ; sh:datatype xsd:string ;
                sh:maxLength 60 ] ;
  sh:property [ sh:path ex:email ; sh:maxCount 2 ; sh:datatype xsd:string ;
                sh:pattern "^[A-Za-z0-9._-]+@[A-Za-z0-9.-]+[.][a-z]{2,}$" ] ;
  sh:property [ sh:path ex:phone ; sh:pattern "^[+][0-9]{2} [0-9]{2,3} [0-9]{5,8}$" ] ;
  sh:property [ sh:path ex:birthDate ; sh:maxCount 1 ; sh:datatype xsd:date ] ;
  sh:property [ sh:path ex:age ; sh:maxCount 1 ; sh:datatype xsd:integer ;
                sh:minInclusive 0 ; sh:maxInclusive 150 ] ;
  sh:property [ sh:path ex:height ; sh:datatype xsd:decimal ;
                sh:minInclusive 0.3 ; sh:maxInclusive 2.8 ] ;
  sh:property [ sh:path ex:active ; sh:maxCount 1 ; sh:datatype xsd:boolean ] ;
  sh:property [ sh:path ex:gender ; sh:maxCount 1 ; sh:in ( ex:Female ex:Male ex:NonBinary ) ] ;
  sh:property [ sh:path ex:nickname ; sh:datatype rdf:langString ; sh:uniqueLang true ;
                sh:languageIn ( "en" "de" "fr" "nl" "es" "it" ) ] ;
  sh:property [ sh:path ex:worksFor ; sh:maxCount 1 ; sh:nodeKind sh:IRI ;
                sh:class ex:Organisation ] ;
  sh:property [ sh:path ex:knows ; sh:nodeKind sh:IRI ; sh:class ex:Person ] ;
  sh:property [ sh:path ex:address ; sh:minCount 1 ; sh:maxCount 1 ;
                sh:nodeKind sh:BlankNodeOrIRI ; sh:node ex:AddressShape ] ;
  sh:property [ sh:path ( ex:worksFor ex:address ex:country ) ;
                sh:in ( "DE" "FR" "NL" "ES" "IT" "GB" ) ] ;
  sh:or ( [ sh:path ex:email ; sh:minCount 1 ] [ sh:path ex:phone ; sh:minCount 1 ] ) .

ex:EmployeeShape a sh:NodeShape ;
  sh:targetSubjectsOf ex:employeeId ;
  sh:property [ sh:path rdf:type ; sh:hasValue ex:Employee ] ;
  sh:property [ sh:path ex:employeeId ; sh:maxCount 1 ; sh:pattern "^E[0-9]{7}$" ] ;
  sh:property [ sh:path ex:worksFor ; sh:minCount 1 ] ;
  sh:property [ sh:path ex:birthDate ; sh:lessThan ex:hiredOn ] ;
  sh:property [ sh:path ex:hiredOn ; sh:maxCount 1 ; sh:datatype xsd:date ] ;
  sh:property [ sh:path ex:role ; sh:minCount 1 ;
                sh:in ( ex:CEO ex:Engineer ex:Sales ex:Support ex:Finance ) ] .

ex:OrganisationShape a sh:NodeShape ;
  sh:targetClass ex:Organisation ;
  sh:property [ sh:path ex:legalName ; sh:minCount 1 ; sh:maxCount 1 ; sh:datatype xsd:string ] ;
  sh:property [ sh:path ex:founded ; sh:maxCount 1 ; sh:datatype xsd:gYear ] ;
  sh:property [ sh:path ex:website ; sh:nodeKind sh:IRI ] ;
  sh:property [ sh:path ex:address ; sh:maxCount 1 ; sh:nodeKind sh:IRI ;
                sh:node ex:AddressShape ] ;
  sh:property [ sh:path [ sh:inversePath ex:worksFor ] ; sh:minCount 1 ; sh:class ex:Person ] ;
  sh:property [ sh:path [ sh:inversePath ex:worksFor ] ;
                sh:qualifiedValueShape [ sh:path ex:role ; sh:hasValue ex:CEO ] ;
                sh:qualifiedMinCount 1 ; sh:qualifiedMaxCount 1 ] ;
  sh:property [ sh:path ( ex:keywords [ sh:zeroOrMorePath rdf:rest ] rdf:first ) ;
                sh:maxCount 8 ; sh:datatype xsd:string ] .

ex:AddressShape a sh:NodeShape ;
  sh:targetClass ex:Address ;
  sh:closed true ;
  sh:ignoredProperties ( rdf:type ) ;
  sh:property [ sh:path ex:street ; sh:minCount 1 ; sh:maxCount 1 ; sh:datatype xsd:string ] ;
  sh:property [ sh:path ex:postalCode ; sh:minCount 1 ; sh:maxCount 1 ; sh:pattern "^[0-9]{5}$" ] ;
  sh:property [ sh:path ex:city ; sh:minCount 1 ; sh:maxCount 1 ; sh:minLength 2 ] ;
  sh:property [ sh:path ex:country ; sh:minCount 1 ; sh:maxCount 1 ;
                sh:in ( "DE" "FR" "NL" "ES" "IT" "GB" ) ] .
"""

# The same checks of people written as SPARQL: four sh:sparql constraints (a FILTER, a REGEX,
# OPTIONAL blocks, a property path) and a SPARQL-based custom component with two parameters.
SPARQL_SHAPES = PREFIXES + r"""@prefix sh: <http://www.w3.org/ns/shacl#> .

ex: sh:declare [ sh:prefix "ex" ; sh:namespace "http://example.org/bench/"^^xsd:anyURI ] ;
  sh:declare [ sh:prefix "xsd" ; sh:namespace "http://www.w3.org/2001/XMLSchema#"^^xsd:anyURI ] .

ex:AgeRangeConstraintComponent a sh:ConstraintComponent ;
  sh:parameter [ sh:path ex:minAge ; sh:datatype xsd:integer ] ;
  sh:parameter [ sh:path ex:maxAge ; sh:datatype xsd:integer ] ;
  sh:validator [ a sh:SPARQLAskValidator ; sh:prefixes ex: ;
    sh:message "age {$value} is outside {$minAge} to {$maxAge}" ;
    sh:ask "ASK { FILTER (datatype($value) = xsd:integer && $value >= $minAge && $value <= $maxAge) }" ] .

ex:SparqlPersonShape a sh:NodeShape ;
  sh:targetClass ex:Person ;
  sh:sparql [ sh:prefixes ex: ; sh:message "name {?value} is longer than 60 characters" ;
    sh:select "SELECT $this ?value WHERE { $this ex:name ?value . FILTER (STRLEN(STR(?value)) > 60) }" ] ;
  sh:sparql [ sh:prefixes ex: ; sh:message "e-mail address {?value} is malformed" ;
    sh:select "SELECT $this ?value WHERE { $this ex:email ?value . FILTER (!REGEX(STR(?value), '^[A-Za-z0-9._-]+@[A-Za-z0-9.-]+[.][a-z]{2,}$')) }" ] ;
  sh:sparql [ sh:prefixes ex: ; sh:message "neither e-mail address nor phone number" ;
    sh:select "SELECT $this WHERE { OPTIONAL { $this ex:email ?email } OPTIONAL { $this ex:phone ?phone } FILTER (!BOUND(?email) && !BOUND(?phone)) }" ] ;
  sh:sparql [ sh:prefixes ex: ; sh:message "employer's country {?value} is not served" ;
    sh:select "SELECT $this ?value WHERE { $this ex:worksFor/ex:address/ex:country ?value . FILTER (?value NOT IN ('DE', 'FR', 'NL', 'ES', 'IT', 'GB')) }" ] ;
  sh:property [ sh:path ex:age ; ex:minAge 0 ; ex:maxAge 150 ] .
"""

FIRST = ("Anna Ben Clara David Emma Felix Greta Hugo Ida Jonas Karla Leon Mia Noah Olga Paul "
         "Quinn Rosa Sven Tara Uwe Vera Willem Xenia Yusuf Zoe").split()
LAST = ("Schmidt Martin Jansen Garcia Rossi Smith Weber Dubois Bakker Lopez Bianchi Jones "
        "Fischer Bernard Visser Sanchez Romano Taylor").split()
CITIES = (("Berlin", "DE"), ("Hamburg", "DE"), ("K\u00f6ln", "DE"), ("Paris", "FR"), ("Lyon", "FR"),
          ("Amsterdam", "NL"), ("Utrecht", "NL"), ("Madrid", "ES"), ("Sevilla", "ES"), ("M\u00e1laga", "ES"),
          ("Roma", "IT"), ("Milano", "IT"), ("London", "GB"), ("Leeds", "GB"))
STREETS = "Main Street|Hauptstrasse|Rue de la Paix|Keizersgracht|Calle Mayor|Via Roma|High Street"
STREETS = STREETS.split("|")
ROLES = ("ex:Engineer", "ex:Sales", "ex:Support", "ex:Finance")
GENDERS = ("ex:Female", "ex:Male", "ex:NonBinary")
KEYWORDS = ("software", "consulting", "cloud", "logistics", "retail", "energy", "health",
            "finance", "media", "research")
LANGS = ("en", "de", "fr", "nl", "es", "it")
STAFF_PER_ORGANISATION = 40
VIOLATION_RATE = 0.01

PERSON_VIOLATIONS = ("missing_name", "two_names", "age_string", "age_ill_typed", "age_too_high",
                     "age_negative", "bad_email", "bad_gender", "works_for_person",
                     "works_for_literal", "no_contact", "knows_organisation", "bad_birth_date",
                     "two_addresses", "name_with_language", "age_as_int", "knows_blank_node",
                     "gender_literal", "three_emails", "phone_as_iri", "impossible_date",
                     "height_as_double", "typed_as_organisation", "long_name",
                     "nickname_same_language", "nickname_other_language")
EMPLOYEE_VIOLATIONS = ("id_untyped", "bad_id", "no_role", "bad_role", "hired_before_birth")
ORGANISATION_VIOLATIONS = ("missing_legal_name", "founded_as_string", "keyword_not_string",
                           "two_ceos", "no_ceo", "website_literal")
CEO_KEEPS = ("works_for_person", "works_for_literal", "no_role", "bad_role")
ADDRESS_VIOLATIONS = ("bad_postal_code", "extra_property", "missing_city", "bad_country",
                      "short_city", "country_with_language")


def parse_count(text):
    """'10k' -> 10000, '1M' -> 1000000, '250000' -> 250000."""
    text = text.strip()
    scale = {"k": 1000, "K": 1000, "m": 1000000, "M": 1000000}.get(text[-1:], 1)
    return int(float(text[:-1] if scale != 1 else text) * scale)


class Writer:
    """Counts triples and writes Turtle blocks; records the injected violations."""

    def __init__(self, out, violations):
        self.out = out
        self.violations = violations
        self.triples = 0
        self.buffer = []

    def subject(self, subject, pairs):
        """One subject block; `pairs` is a list of (predicate, object text, triple count)."""
        parts = []
        for predicate, obj, count in pairs:
            parts.append("%s %s" % (predicate, obj))
            self.triples += count
        self.buffer.append("%s %s .\n" % (subject, " ;\n  ".join(parts)))

    def flush(self):
        self.out.write("".join(self.buffer))
        self.buffer.clear()

    def violation(self, node, kind):
        self.violations.write("%s\t%s\n" % (node, kind))


def address_pairs(rng, writer, node):
    """The address's predicate/object pairs (rdf:type included), maybe with a violation."""
    city, country = CITIES[rng.randrange(len(CITIES))]
    pairs = [("a", "ex:Address", 1),
             ("ex:street", '"%d %s"' % (rng.randint(1, 200), rng.choice(STREETS)), 1),
             ("ex:postalCode", '"%05d"' % rng.randint(1000, 99999), 1),
             ("ex:city", '"%s"' % city, 1),
             ("ex:country", '"%s"' % country, 1)]
    if rng.random() < VIOLATION_RATE:
        kind = rng.choice(ADDRESS_VIOLATIONS)
        writer.violation(node, kind)
        if kind == "bad_postal_code":
            pairs[2] = ("ex:postalCode", '"D-%04d"' % rng.randint(0, 9999), 1)
        elif kind == "extra_property":
            pairs.append(("ex:floor", str(rng.randint(1, 30)), 1))
        elif kind == "missing_city":
            del pairs[3]
        elif kind == "bad_country":
            pairs[4] = ("ex:country", '"Germany"', 1)
        elif kind == "country_with_language":
            pairs[4] = ("ex:country", '"%s"@en' % country, 1)
        elif kind == "short_city":  # one character; "\u00c5" takes two bytes in UTF-8
            pairs[3] = ("ex:city", rng.choice(('"X"', '"\u00c5"')), 1)
    return pairs


def write_organisation(rng, writer, o):
    node = "ex:o%d" % o
    pairs = [("a", "ex:Organisation", 1),
             ("ex:legalName", '"%s %s %d"' % (rng.choice(LAST), rng.choice(("GmbH", "SA", "BV",
                                                                           "Ltd", "SpA")), o), 1),
             ("ex:founded", '"%d"^^xsd:gYear' % rng.randint(1850, 2024), 1),
             ("ex:website", "<http://org%d.example.com/>" % o, 1)]
    keywords = rng.sample(KEYWORDS, rng.randint(1, 4))
    pairs.append(("ex:keywords", "( %s )" % " ".join('"%s"' % k for k in keywords),
                  1 + 2 * len(keywords)))
    pairs.append(("ex:address", "ex:o%d-address" % o, 1))
    wrong = None
    if rng.random() < VIOLATION_RATE:
        wrong = rng.choice(ORGANISATION_VIOLATIONS)
        writer.violation(node, wrong)
        if wrong == "missing_legal_name":
            del pairs[1]
        elif wrong == "founded_as_string":
            pairs[2] = ("ex:founded", '"around %d"' % rng.randint(1850, 2024), 1)
        elif wrong == "keyword_not_string":
            keywords = keywords + [str(rng.randint(1, 99))]
            pairs[4] = ("ex:keywords", "( %s )" % " ".join(
                k if k.isdigit() else '"%s"' % k for k in keywords), 1 + 2 * len(keywords))
        elif wrong == "website_literal":
            pairs[3] = ("ex:website", '"org%d.example.com"' % o, 1)
    writer.subject(node, pairs)
    writer.subject("ex:o%d-address" % o,
                   address_pairs(rng, writer, "ex:o%d-address" % o))
    return wrong


def write_person(rng, writer, p, organisation, role, people_so_far, organisations_so_far):
    node = "ex:p%d" % p
    first, last = rng.choice(FIRST), rng.choice(LAST)
    employee = organisation is not None
    year = rng.randint(1950, 2006)
    pairs = [("a", "ex:Employee" if employee else "ex:Person", 1),
             ("ex:name", '"%s %s"' % (first, last), 1)]
    has_email = rng.random() < 0.85
    if has_email:
        pairs.append(("ex:email", '"%s.%s%d@example.org"' % (first.lower(), last.lower(), p), 1))
    if not has_email or rng.random() < 0.4:
        pairs.append(("ex:phone", '"+%02d %d %d"' % (rng.randint(30, 49), rng.randint(10, 999),
                                                     rng.randint(10000, 99999999)), 1))
    pairs += [("ex:birthDate", '"%d-%02d-%02d"^^xsd:date' % (year, rng.randint(1, 12),
                                                            rng.randint(1, 28)), 1),
              ("ex:age", str(2025 - year), 1),
              ("ex:height", "%.2f" % rng.uniform(1.45, 2.05), 1),
              ("ex:active", rng.choice(("true", "false")), 1),
              ("ex:gender", rng.choice(GENDERS), 1)]
    if rng.random() < 0.3:
        pairs.append(("ex:nickname", '"%s%s"@%s' % (first[:3], rng.choice(("i", "y", "o")),
                                                    rng.choice(LANGS)), 1))
    if employee:
        pairs += [("ex:employeeId", '"E%07d"' % p, 1), ("ex:role", role, 1),
                  ("ex:hiredOn", '"%d-%02d-%02d"^^xsd:date' % (
                      rng.randint(max(year + 18, 1990), 2025), rng.randint(1, 12),
                      rng.randint(1, 28)), 1),
                  ("ex:worksFor", "ex:o%d" % organisation, 1)]
    known = sorted({rng.randrange(people_so_far) for _ in range(rng.randint(0, 3))})
    if known:
        pairs.append(("ex:knows", ", ".join("ex:p%d" % k for k in known), len(known)))
    inline = address_pairs(rng, writer, node + " ex:address")
    address = ("ex:address", "[ %s ]" % " ; ".join("%s %s" % (pr, ob) for pr, ob, _ in inline),
               1 + sum(c for _, _, c in inline))
    pairs.append(address)

    if rng.random() < VIOLATION_RATE:
        kinds = PERSON_VIOLATIONS + (EMPLOYEE_VIOLATIONS if employee else ())
        if role == "ex:CEO":  # the organisation keeps its one CEO
            kinds = tuple(k for k in kinds if k not in CEO_KEEPS)
        kind = rng.choice(kinds)
        writer.violation(node, kind)
        index = {pr: i for i, (pr, _, _) in enumerate(pairs)}
        if kind == "missing_name":
            del pairs[index["ex:name"]]
        elif kind == "two_names":
            pairs.insert(2, ("ex:name", '"%s %s-%s"' % (first, last, rng.choice(LAST)), 1))
        elif kind == "age_string":
            pairs[index["ex:age"]] = ("ex:age", '"%d"' % (2025 - year), 1)
        elif kind == "age_ill_typed":
            pairs[index["ex:age"]] = ("ex:age", '"forty"^^xsd:integer', 1)
        elif kind == "age_too_high":
            pairs[index["ex:age"]] = ("ex:age", str(rng.randint(151, 300)), 1)
        elif kind == "age_negative":
            pairs[index["ex:age"]] = ("ex:age", str(-rng.randint(1, 50)), 1)
        elif kind == "bad_email":
            if "ex:email" in index:
                pairs[index["ex:email"]] = ("ex:email", '"%s at example dot org"' % first, 1)
            else:
                pairs.append(("ex:email", '"%s at example dot org"' % first, 1))
        elif kind == "bad_gender":
            pairs[index["ex:gender"]] = ("ex:gender", "ex:Unknown", 1)
        elif kind == "works_for_person":
            pairs.append(("ex:worksFor", "ex:p%d" % rng.randrange(people_so_far), 1))
            if employee:
                del pairs[index["ex:worksFor"]]
        elif kind == "works_for_literal":
            pairs.append(("ex:worksFor", '"Org %d"' % rng.randrange(organisations_so_far), 1))
            if employee:
                del pairs[index["ex:worksFor"]]
        elif kind == "no_contact":
            pairs = [x for x in pairs if x[0] not in ("ex:email", "ex:phone")]
        elif kind == "knows_organisation":
            pairs.append(("ex:knows", "ex:o%d" % rng.randrange(organisations_so_far), 1))
        elif kind == "bad_birth_date":
            pairs[index["ex:birthDate"]] = ("ex:birthDate", '"%d/%d"' % (rng.randint(1, 12),
                                                                         year), 1)
        elif kind == "two_addresses":
            pairs.append(("ex:address", "ex:o%d-address" % rng.randrange(organisations_so_far), 1))
        elif kind == "name_with_language":
            pairs[index["ex:name"]] = ("ex:name", '"%s %s"@%s' % (first, last, rng.choice(LANGS)), 1)
        elif kind == "age_as_int":  # a subtype of xsd:integer is not xsd:integer
            pairs[index["ex:age"]] = ("ex:age", '"%d"^^xsd:int' % (2025 - year), 1)
        elif kind == "knows_blank_node":
            pairs.append(("ex:knows", '[ ex:name "%s" ]' % rng.choice(FIRST), 2))
        elif kind == "gender_literal":
            pairs[index["ex:gender"]] = ("ex:gender", '"Female"', 1)
        elif kind == "three_emails":
            pairs = [x for x in pairs if x[0] != "ex:email"]
            pairs.append(("ex:email", ", ".join('"%s%d@example.org"' % (first.lower(), k)
                                                for k in range(3)), 3))
        elif kind == "phone_as_iri":
            pairs.append(("ex:phone", "<tel:+49%d>" % rng.randint(10000000, 99999999), 1))
        elif kind == "impossible_date":
            pairs[index["ex:birthDate"]] = ("ex:birthDate", '"%d-02-30"^^xsd:date' % year, 1)
        elif kind == "height_as_double":
            pairs[index["ex:height"]] = ("ex:height", "%.2fE0" % rng.uniform(1.45, 2.05), 1)
        elif kind == "typed_as_organisation":
            pairs.insert(1, ("a", "ex:Organisation", 1))
        elif kind == "long_name":
            pairs[index["ex:name"]] = ("ex:name", '"%s %s"' % (first, "-".join(LAST)), 1)
        elif kind == "nickname_same_language":
            pairs.append(("ex:nickname", '"%si"@en, "%sy"@en' % (first[:3], first[:3]), 2))
        elif kind == "nickname_other_language":
            pairs.append(("ex:nickname", '"%si"@pt' % first[:3], 1))
        elif kind == "hired_before_birth":
            pairs[index["ex:hiredOn"]] = ("ex:hiredOn", '"%d-01-01"^^xsd:date' % (year - 1), 1)
        elif kind == "id_untyped":
            pairs[0] = ("a", "ex:Person", 1)
        elif kind == "bad_id":
            pairs[index["ex:employeeId"]] = ("ex:employeeId", '"E-%d"' % p, 1)
        elif kind == "no_role":
            del pairs[index["ex:role"]]
        elif kind == "bad_role":
            pairs[index["ex:role"]] = ("ex:role", "ex:Intern", 1)
    writer.subject(node, pairs)


def generate(triples, seed, out, violations):
    rng = random.Random(seed)
    writer = Writer(out, violations)
    out.write(PREFIXES)
    writer.subject("ex:Employee", [("rdfs:subClassOf", "ex:Person", 1)])
    person = 0
    organisation = 0
    while writer.triples < triples:
        wrong = write_organisation(rng, writer, organisation)
        staff = rng.randint(STAFF_PER_ORGANISATION // 2, STAFF_PER_ORGANISATION * 3 // 2)
        ceos = 0 if wrong == "no_ceo" else 2 if wrong == "two_ceos" else 1
        for i in range(staff):
            if writer.triples >= triples and i >= ceos:
                break
            employed = i < ceos or rng.random() < 0.7
            role = "ex:CEO" if i < ceos else rng.choice(ROLES)
            write_person(rng, writer, person, organisation if employed else None, role,
                         person + 1, organisation + 1)
            person += 1
        organisation += 1
        writer.flush()
    writer.flush()
    return writer.triples, person, organisation


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--triples", default="10k", help="approximate size: 10k, 100k, 1M, 10M")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", help="data file to write (Turtle)")
    parser.add_argument("--shapes", help="shapes file to write (Turtle)")
    parser.add_argument("--sparql-shapes", help="SPARQL shapes file to write (Turtle)")
    args = parser.parse_args()
    if args.shapes:
        with open(args.shapes, "w", encoding="utf-8") as f:
            f.write(SHAPES)
    if args.sparql_shapes:
        with open(args.sparql_shapes, "w", encoding="utf-8") as f:
            f.write(SPARQL_SHAPES)
    if args.out:
        with open(args.out, "w", encoding="utf-8", buffering=1 << 20) as out, \
                open(args.out + ".violations.tsv", "w", encoding="utf-8") as violations:
            count, people, organisations = generate(parse_count(args.triples), args.seed, out,
                                                    violations)
        with open(args.out + ".meta.json", "w", encoding="utf-8") as meta:
            json.dump({"triples": count, "people": people, "organisations": organisations,
                       "seed": args.seed}, meta)
        print("%s: %d triples, %d people, %d organisations" % (args.out, count, people,
                                                                organisations), file=sys.stderr)
    if not args.shapes and not args.sparql_shapes and not args.out:
        parser.error("nothing to do: give --out and/or --shapes")


if __name__ == "__main__":
    main()
