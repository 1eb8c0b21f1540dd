// Any bytes as a key-value answer and as a percent-encoded value. What decodes must encode
// and decode back to the same fields; a value encoded must decode to itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/key_value_answer.h"
#include "protocol/key_value_codec.h"
#include "protocol/percent_codec.h"

using namespace kestrum::protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto answer = KeyValueAnswer::parse(text);
  const auto pairs = decode_key_values(text);
  if (answer.has_value() != pairs.has_value()) __builtin_trap();
  if (pairs) {
    const auto again = decode_key_values(encode_key_values(*pairs));
    if (!again || *again != *pairs) __builtin_trap();
    // The answer finds every field; the first of a name counts.
    for (auto it = pairs->rbegin(); it != pairs->rend(); ++it)
      if (answer->get(it->first) != std::find_if(pairs->begin(), pairs->end(), [&](const auto& p) {
                                      return p.first == it->first;
                                    })->second)
        __builtin_trap();
  }

  for (const PlusMeans plus : {PlusMeans::kPlus, PlusMeans::kSpace}) {
    const auto decoded = percent_decode(text, plus);
    if (decoded && decoded->size() > text.size()) __builtin_trap();
  }
  const auto round = percent_decode(percent_encode(text), PlusMeans::kPlus);
  if (!round || *round != text) __builtin_trap();
  return 0;
}
