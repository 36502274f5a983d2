// Test helper: gzip-compresses a text into one gzip member.
#pragma once

#include <zlib.h>

#include <string>

namespace rdf::io::testing {

inline std::string gzip_bytes(const std::string& text) {
  z_stream zs{};
  // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer rather than a zlib wrapper.
  deflateInit2(&zs, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case output size for this input, padded by 32 bytes, so a single
  // Z_FINISH call can write the whole member.
  std::string out(deflateBound(&zs, text.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // total_out trims the buffer to the bytes actually written.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace rdf::io::testing
