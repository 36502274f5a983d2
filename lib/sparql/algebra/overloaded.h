// Overloaded: a visitor assembled from lambdas, for std::visit over the algebra.
#pragma once

namespace rdf::sparql {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace rdf::sparql
