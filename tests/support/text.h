#pragma once
// The tests' Chinese texts: Q("...") turns a UTF-8 literal of the sources
// into a QString (the sources' own helper, under the tests' short name).

#include "components/base/sourcetext.h"

namespace testsupport {

inline QString Q(const char *utf8) { return sourcetext::T(utf8); }

} // namespace testsupport
