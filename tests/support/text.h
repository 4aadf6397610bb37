#pragma once
// The tests' Chinese texts: Q("...") turns a UTF-8 literal of the sources
// into a QString (the sources' own helper, under the tests' short name).

#include "components/base/sourcetext.h"

namespace testsupport {

inline QString Q(const char *utf8) { return sourcetext::T(utf8); }

} // namespace testsupport

#include <QStringList>

namespace testsupport {

// Names that show nothing: blanks of every kind, control and format
// characters, alone or together. A name dialog treats each as empty.
inline QStringList InvisibleNames()
{
    return {QStringLiteral("\t"),
            QString(QChar(0x00A0)),
            QString(QChar(0x200B)),
            QStringLiteral(" \r\n "),
            QString(QChar(0x3000)),
            QString(QChar(0xFEFF)) + QChar(0x2060) + QChar(0x00AD),
            QStringLiteral("\x01\x7f") + QChar(0x0085),
            QString(QChar(0xDB40)) + QChar(0xDC20), // U+E0020, a tag character
            QStringLiteral(" ") + QChar(0x200B) + QChar(0x3000) + QStringLiteral("\t")};
}

} // namespace testsupport
