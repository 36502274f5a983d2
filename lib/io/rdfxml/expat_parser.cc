// expat's memory functions on operator new, and the parser constructor that checks for null.
#include "lib/io/rdfxml/expat_parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace rdf::io::xml {
namespace {

// Each block starts with its size (realloc must know it), padded to keep the alignment of
// malloc.
constexpr size_t HEADER = alignof(std::max_align_t);

// Allocations of expat that failed on this thread.
thread_local uint64_t failed_allocations = 0;

void* expat_malloc(size_t size) {
  auto* block = static_cast<char*>(::operator new(HEADER + size, std::nothrow));
  if (block == nullptr) {
    ++failed_allocations;
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  return block + HEADER;
}

void expat_free(void* p) {
  if (p != nullptr) ::operator delete(static_cast<char*>(p) - HEADER);
}

void* expat_realloc(void* p, size_t size) {
  if (p == nullptr) return expat_malloc(size);
  size_t old_size;
  std::memcpy(&old_size, static_cast<char*>(p) - HEADER, sizeof old_size);
  void* moved = expat_malloc(size);
  if (moved == nullptr) return nullptr;  // expat keeps the old block, as with realloc
  std::memcpy(moved, p, std::min(old_size, size));
  expat_free(p);
  return moved;
}

const XML_Memory_Handling_Suite MEMORY = {expat_malloc, expat_realloc, expat_free};

}  // namespace

ExpatParser new_expat_parser(const XML_Char* encoding, XML_Char separator) {
  XML_Parser parser = XML_ParserCreate_MM(encoding, &MEMORY, separator != 0 ? &separator : nullptr);
  if (parser == nullptr) throw std::bad_alloc();
  return ExpatParser(parser);
}

XML_Status parse_or_throw(XML_Parser parser, const char* data, int size, bool final) {
  const uint64_t failed_before = failed_allocations;
  XML_Status status = XML_Parse(parser, data, size, final ? XML_TRUE : XML_FALSE);
  if (failed_allocations != failed_before ||
      (status != XML_STATUS_OK && XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY)) {
    throw std::bad_alloc();
  }
  return status;
}

}  // namespace rdf::io::xml
