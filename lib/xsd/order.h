// Order: the outcome of comparing two XML Schema values; partial orders give none.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace rdf::xsd {

enum class Order : int8_t { Less = -1, Equal = 0, Greater = 1 };

// An outcome of a partial order: none when the two values are incomparable.
using PartialOrder = std::optional<Order>;

inline Order order_of(std::strong_ordering o) {
  return o < 0 ? Order::Less : (o > 0 ? Order::Greater : Order::Equal);
}

template <typename T>
Order order_of(const T& a, const T& b) {
  return a < b ? Order::Less : (b < a ? Order::Greater : Order::Equal);
}

// IEEE 754 comparison: -0 equals +0; NaN is incomparable with everything.
inline PartialOrder order_of_floating(double a, double b) {
  if (a < b) return Order::Less;
  if (a > b) return Order::Greater;
  if (a == b) return Order::Equal;
  return std::nullopt;
}

inline Order reverse(Order o) { return static_cast<Order>(-static_cast<int8_t>(o)); }

}  // namespace rdf::xsd
