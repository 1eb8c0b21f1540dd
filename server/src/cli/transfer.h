#pragma once
#include <iosfwd>

#include "cli/admin_commands.h"
#include "cli/data_folder.h"

namespace kestrum::server {

// Moving a deployment between back ends: every row of every table and every photo's
// bytes, as JSON lines. The last line holds each table's row count and a SHA-256 over
// its rows, which import checks against what it wrote before it commits.

// Writes the dump; false (with the reason on `err`) when the database cannot be read.
bool export_data(DataFolder& data, std::ostream& out, std::ostream& err);

// Reads a dump into an empty database, all or nothing: on any fault (a malformed line, a
// count or digest that does not match, a database error) the target is left as it was.
bool import_data(DataFolder& data, std::istream& in, std::ostream& out, std::ostream& err);

// The schema's version after the server's steps, with the database it is in.
int admin_migrate(DataFolder& data, AdminIo io);

}  // namespace kestrum::server
