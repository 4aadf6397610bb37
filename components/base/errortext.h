#pragma once
// The optional error text of calls that report why they failed through a
// QString *error (which may be null). A source brings the helpers into its
// own scope with "using errortext::SetError;" or "using errortext::Fail;".

#include <QString>

namespace errortext {

// Stores the text when the caller asked for one.
inline void SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// SetError, then false: "return Fail(error, text);".
inline bool Fail(QString *error, const QString &text)
{
    SetError(error, text);
    return false;
}

} // namespace errortext
