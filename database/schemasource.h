#pragma once
// The neutral text of the schema (tables, indexes, views, seed rows) from
// which both dialects are produced. Internal to the database module.

#include <QString>

namespace database::detail {

// The whole schema at the current version, in the neutral form of
// dialectsql.h: statements separated by ";", "--" comments, type markers.
QString SchemaSource();

} // namespace database::detail
