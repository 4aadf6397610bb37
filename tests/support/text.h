#pragma once
// The tests' Chinese texts: Q("...") turns a UTF-8 literal of the sources
// into a QString (the sources' own helper, under the tests' short name).

#include "components/base/sourcetext.h"

namespace testsupport {

inline QString Q(const char *utf8) { return sourcetext::T(utf8); }

} // namespace testsupport

#include <QStringList>

#include <vector>

namespace testsupport {

// Names that show nothing: every character that is a space (White_Space),
// a control or format character, or a default-ignorable code point (the
// Unicode properties as ICU gives them), or a Hangul filler (U+115F,
// U+1160, U+3164, U+FFA0) or the Braille blank U+2800 - each assigned code
// point alone, in code-point order; then all of them in one name. A name
// dialog treats each as empty.
QStringList InvisibleNames();

// Names typed with what shows nothing around them - fillers, joiners and
// the characters the add trims - or pasted with line breaks, each with the
// name it is stored as on every add and every rename. The visible names
// differ from case to case (名1, 名2...), so that no duplicate test meets
// a case before.
struct TypedName {
    QString typed;
    QString stored;
};
std::vector<TypedName> TypedNames();

} // namespace testsupport
