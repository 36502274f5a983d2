// Fuzz target: compiling a shapes graph (Turtle), then validating the same text as data.
#include "fuzz/fuzz_check.h"
#include "fuzz/shacl_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::text_of(data, size);
  auto shapes = fuzz::compile_turtle(text);
  if (shapes) (void)fuzz::validate_turtle(*shapes, text, shacl::InferenceMode::None);
  return 0;
}
