#pragma once
// Typing into a field as a user does: every key goes through the field's
// own editor (its validator sees each one, textEdited is emitted); a
// character no key of the test's keyboard gives (full-width digits, a NUL)
// arrives as an input method's commit, as a Chinese input method sends it.
// A spin box is typed into through the box itself, as its keys reach it.
// Leaving the field moves the focus on, as Tab does.

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace testsupport {

// Types `text` into `widget`, key by key. A character beyond the first
// plane comes as one commit of its two halves, as an input method sends it.
inline void TypeKeys(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            QInputMethodEvent commit;
            commit.setCommitString(pair ? text.mid(i++, 2) : QString(c));
            QCoreApplication::sendEvent(widget, &commit);
        }
    }
}

// Replaces what `field` holds by `text`, typed.
inline void TypeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    TypeKeys(field, text);
}

// Replaces the number a spin box shows by `text`, typed into the box as
// the user types it (the box hands keys and commits on to its line edit;
// its prefix and suffix stay).
inline void TypeIntoBox(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    TypeKeys(box, text);
}

// The user leaves the field (Tab), and what that starts has run.
inline void LeaveField(QWidget *field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &out);
    QCoreApplication::processEvents();
}

} // namespace testsupport
