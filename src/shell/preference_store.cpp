#include "shell/preference_store.h"

#include "platform/debug_log.h"
#include "platform/store/secure_store.h"

namespace kestrum {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
size_t utf8_sequence(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  const auto b1 = static_cast<unsigned char>(s[1]);
  if (b1 < lo || b1 > hi) return 0;
  for (size_t i = 2; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80 || b > 0xBF) return 0;
  }
  return len;
}

}  // namespace

std::string decode_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const size_t n = utf8_sequence(bytes);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
    }
  }
  return out;
}

bool PreferenceStore::writedata(std::string_view value, std::string_view key) {
  if (store_.put(key, value)) return true;
  log_.write("secure store refused to write " + std::string(key));
  return false;
}

std::string PreferenceStore::getdata(std::string_view key) {
  auto value = store_.get(key);
  if (!value) return std::string(kNone);
  return decode_utf8(*value);
}

bool PreferenceStore::removedata(std::string_view key) {
  if (store_.remove(key)) return true;
  log_.write("secure store refused to remove " + std::string(key));
  return false;
}

void PreferenceStore::wipe_profile() {
  for (std::string_view key : kProfileKeys) removedata(key);
}

}  // namespace kestrum
