// Any bytes as the server's query string, request target and form body. What the server
// writes as an answer must read back as the same fields.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/form_codec.h"

using kestrum::server::FormFields;
using kestrum::server::KvAnswer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto form = FormFields::parse(text);
  (void)FormFields::from_target(text);
  if (!form) return 0;

  KvAnswer answer;
  for (const auto& [name, value] : form->all()) answer.add(name, value);
  const auto again = FormFields::parse(answer.body());
  if (!again) __builtin_trap();
  // An empty name with an empty value is an empty piece on the way back; all else stays.
  std::vector<std::pair<std::string, std::string>> kept;
  for (const auto& field : form->all())
    if (!field.first.empty() || !field.second.empty()) kept.push_back(field);
  std::vector<std::pair<std::string, std::string>> read;
  for (const auto& field : again->all())
    if (!field.first.empty() || !field.second.empty()) read.push_back(field);
  if (read != kept) __builtin_trap();
  for (const auto& [name, value] : form->all())
    if (!form->get(name)) __builtin_trap();
  return 0;
}
