#include "components/ui/typedtext.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QValidator>

namespace ui {

namespace {

// Removes the NUL characters, then leaves the text to the field's own
// validator (a number check), or accepts it.
class NulDropper : public QValidator {
public:
    NulDropper(const QValidator *own, QObject *parent) : QValidator(parent), m_own(own) {}
    State validate(QString &input, int &pos) const override
    {
        const qsizetype before = input.size();
        input.remove(QChar(0));
        pos = int(qMax<qsizetype>(0, pos - (before - input.size())));
        return m_own ? m_own->validate(input, pos) : Acceptable;
    }
    void fixup(QString &input) const override
    {
        input.remove(QChar(0));
        if (m_own)
            m_own->fixup(input);
    }

private:
    QPointer<const QValidator> m_own;
};

// Removes the NUL characters of a multi-line box after each change (the
// removal changes the text once more, without a NUL).
template <typename Box>
void DropNulCharactersOfBox(Box *box)
{
    static const char kMarked[] = "vedarudDropsNul";
    if (!box || box->property(kMarked).toBool())
        return;
    box->setProperty(kMarked, true);
    QObject::connect(box, &Box::textChanged, box, [box] {
        const QString text = box->toPlainText();
        if (text.contains(QChar(0)))
            box->setPlainText(WithoutNul(text));
    });
}

void DropNulCharactersOfFields(QWidget *window)
{
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        // A spin or date box validates its own line edit.
        if (qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            continue;
        DropNulCharacters(edit);
    }
    for (QPlainTextEdit *box : window->findChildren<QPlainTextEdit *>())
        DropNulCharactersOfBox(box);
    for (QTextEdit *box : window->findChildren<QTextEdit *>())
        DropNulCharactersOfBox(box);
}

// Applies the rule again when the window is shown: fields made after the
// window (a page filled later) get it before the user can type.
class NulRuleOnShow : public QObject {
public:
    explicit NulRuleOnShow(QWidget *window) : QObject(window), m_window(window) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && m_window)
            DropNulCharactersOfFields(m_window);
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

QString WithoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

void DropNulCharacters(QLineEdit *edit)
{
    if (edit && !dynamic_cast<const NulDropper *>(edit->validator()))
        edit->setValidator(new NulDropper(edit->validator(), edit));
}

void DropNulCharactersIn(QWidget *window)
{
    if (!window)
        return;
    DropNulCharactersOfFields(window);
    static const char kWatched[] = "vedarudNulRuleOnShow";
    if (!window->property(kWatched).toBool()) {
        window->setProperty(kWatched, true);
        window->installEventFilter(new NulRuleOnShow(window));
    }
}

} // namespace ui
