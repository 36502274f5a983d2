// Message digests for MD5, SHA1, SHA256, SHA384 and SHA512 as lower-case hex.
#pragma once

#include <string>
#include <string_view>

namespace rdf::sparql {

std::string md5_hex(std::string_view data);
std::string sha1_hex(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string sha384_hex(std::string_view data);
std::string sha512_hex(std::string_view data);

}  // namespace rdf::sparql
