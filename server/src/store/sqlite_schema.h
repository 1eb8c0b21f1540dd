#pragma once

namespace kestrum::server {

// The tables of the embedded store, created when missing.
extern const char* const kSqliteSchema;

}  // namespace kestrum::server
