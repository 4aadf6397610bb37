#pragma once
// The one table of hostile texts: what a user may type or paste that an
// SQL literal, a driver or a field could take apart. The database layer's
// tests feed it through the quoting helper and through bound values; the
// sweep of the windows types and pastes it into every text field and cell.

#include <QString>

#include <vector>

namespace testsupport {

struct HostileText {
    const char *what;
    QString typed;
    // What the database layer stores when the text reaches it: NUL
    // characters dropped, an unpaired surrogate as U+FFFD.
    QString stored;
    // Refused where it is typed (an unpaired surrogate: no database can
    // store what the user sees).
    bool refused = false;
};

const std::vector<HostileText> &HostileTexts();

// What a field takes of a text typed key by key: each half of a character
// that has no other half comes alone and is refused; the rest stays.
QString WithoutHalves(const QString &text);

// A text typed beside the hostile one (the next value of the same
// statement): SQL once a literal before it has ended early.
QString InjectedText();

} // namespace testsupport
