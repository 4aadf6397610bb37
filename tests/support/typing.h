#pragma once
// Typing into a field as a user does: every key goes through the field's
// own editor (its validator sees each one, textEdited is emitted); a
// character no key of the test's keyboard gives (full-width digits, a NUL)
// arrives as an input method's commit, as a Chinese input method sends it.
// Leaving the field moves the focus on, as Tab does.

#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace testsupport {

// Replaces what `field` holds by `text`, typed. A character beyond the
// first plane comes as one commit of its two halves, as an input method
// sends it.
inline void TypeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(field, c.toLatin1());
        } else {
            const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            QInputMethodEvent commit;
            commit.setCommitString(pair ? text.mid(i++, 2) : QString(c));
            QCoreApplication::sendEvent(field, &commit);
        }
    }
}

// The user leaves the field (Tab), and what that starts has run.
inline void LeaveField(QWidget *field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &out);
    QCoreApplication::processEvents();
}

} // namespace testsupport
