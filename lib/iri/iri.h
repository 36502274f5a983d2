// IRI references: validation against RFC 3987 and resolution of a relative
// reference against a base IRI (RFC 3986 section 5.2).
//
//   if (auto bad = rdf::iri::check_absolute_iri(base); !bad) report(bad.error().message());
//   std::string abs = rdf::iri::resolve(base, "../x#y");
//
// Validation is by the RFC grammars (IRI / irelative-ref, with ucschar and
// iprivate ranges, pct-encoded triplets, IPv6/IPvFuture literals). Resolution
// does exactly the RFC 3986 algorithm (merge, remove_dot_segments) and no other
// normalisation: case, percent-encoding and Unicode are left as written.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "lib/util/error.h"

namespace rdf::iri {

// An absolute IRI (scheme ":" ihier-part ["?" iquery] ["#" ifragment]).
// On refusal, an error saying what is wrong and where ("invalid character ' ' at 7").
std::expected<void, Error> check_absolute_iri(std::string_view text);

// An IRI reference: an absolute IRI or a relative reference.
std::expected<void, Error> check_iri_reference(std::string_view text);

// True when `text` starts with a scheme followed by ':'.
bool has_scheme(std::string_view text);

// Resolves `reference` against the absolute IRI `base`.
std::string resolve(std::string_view base, std::string_view reference);

// The same into `out` (cleared first), so a caller can reuse its capacity.
void resolve_into(std::string_view base, std::string_view reference, std::string& out);

}  // namespace rdf::iri
