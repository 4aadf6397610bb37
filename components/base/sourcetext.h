#pragma once
// Texts written in the sources: the sources are UTF-8, and their Chinese
// texts become QStrings through T("..."). A source brings the helper into
// its own scope with "using sourcetext::T;".

#include <QString>

namespace sourcetext {

inline QString T(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace sourcetext
