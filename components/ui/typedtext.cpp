/*
 * Keeps NUL characters and unpaired surrogates out of text fields and finds the name a refusal
 * message gives a field. Line edits get a validator wrapped around their own; text boxes are
 * corrected after each change. Both remember the last good text, put it back when a broken one
 * arrives and report through Refuse(), which delays the message until control is back in the event
 * loop. DropNulCharactersIn applies this to a whole window and again at each show, so every step
 * has to tolerate being repeated.
 */
#include "components/ui/typedtext.h"

#include "components/ui/messagebox.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QValidator>

#include <memory>

namespace ui {

namespace {

// Set on a field from its first refusal until its message is about to open.
const char kRefusing[] = "vedarudRefusingText";

const QString kRequestWords[] = {QStringLiteral("请输入"), QStringLiteral("请填写"), QStringLiteral("请选择")};

// A label's or a prompt's words as a field's name: no mnemonic, no blanks
// (labels are padded with full-width spaces), no colons, no request words.
QString CaptionFrom(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace() && c != QLatin1Char('&') && c != QLatin1Char(':') && c != QChar(0xFF1A))
            out += c;
    // A text that is nothing but a request word stays whole, so a caption is not emptied here.
    for (const QString &request : kRequestWords)
        if (out.startsWith(request) && out.size() > request.size())
            return out.mid(request.size());
    return out;
}

// Asks a form layout for its own pairing first, then walks the items and descends into nested
// layouts until the field turns up. Null when the field is not found, or when what stands before
// it is not a label.
const QLabel *LabelBeforeIn(QLayout *layout, const QWidget *field)
{
    if (auto *form = qobject_cast<QFormLayout *>(layout))
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(const_cast<QWidget *>(field))))
            return label;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == field) {
            if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                // A grid's item order is the order of insertion, not the position, so the search
                // goes by cells. Empty cells are skipped and the first filled one decides: for a
                // field in column 3 with column 2 empty, a label in column 1 names it, while
                // another widget there ends the search with null.
                for (int c = column - 1; c >= 0; --c)
                    if (QLayoutItem *before = grid->itemAtPosition(row, c))
                        return qobject_cast<QLabel *>(before->widget());
                return nullptr;
            }
            return i > 0 ? qobject_cast<QLabel *>(layout->itemAt(i - 1)->widget()) : nullptr;
        }
        if (QLayout *inner = item->layout())
            if (const QLabel *label = LabelBeforeIn(inner, field))
                return label;
    }
    return nullptr;
}

// The label that names a field placed by hand: the nearest one on its left,
// on the same line.
const QLabel *LabelOnTheLeft(const QWidget *field)
{
    const QWidget *parent = field->parentWidget();
    if (!parent)
        return nullptr;
    const QRect at = field->geometry();
    const QLabel *best = nullptr;
    for (const QLabel *label : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        const QRect r = label->geometry();
        // isHidden() rather than !isVisible(), which would also drop every label of a window not
        // shown yet. The field's vertical centre must lie within the label's height, and the label
        // may overlap the field by up to 4 pixels: with the field's left edge at 100, a right edge
        // of 104 passes and 105 does not.
        if (label->isHidden() || r.right() > at.left() + 4 || r.bottom() < at.center().y()
            || r.top() > at.center().y())
            continue;
        if (!best || r.right() > best->geometry().right())
            best = label;
    }
    return best;
}

// Tries the sources from the most specific to the vaguest; a source whose caption comes out empty
// gives way to the next.
QString CaptionOf(const QWidget *field)
{
    const QWidget *named = field;
    // The line edit inside an editable combo box has no label of its own, so the search continues
    // for the combo box.
    if (auto *combo = qobject_cast<const QComboBox *>(field->parentWidget()))
        named = combo;
    // A cell editor: its column's heading.
    if (const QWidget *viewport = field->parentWidget())
        if (auto *view = qobject_cast<const QAbstractItemView *>(viewport->parentWidget());
            view && view->viewport() == viewport && view->model()) {
            // The cell under the editor's centre counts before the current one, which may be in
            // another column.
            const QModelIndex index = view->indexAt(field->geometry().center());
            const int column = index.isValid() ? index.column() : view->currentIndex().column();
            const QString heading =
                CaptionFrom(view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
            if (!heading.isEmpty())
                return heading;
        }
    const QWidget *window = named->window();
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == named) {
            const QString caption = CaptionFrom(label->text());
            if (!caption.isEmpty())
                return caption;
        }
    const QWidget *parent = named->parentWidget();
    for (const QLabel *label : {parent && parent->layout() ? LabelBeforeIn(parent->layout(), named) : nullptr,
                                LabelOnTheLeft(named)}) {
        const QString caption = label ? CaptionFrom(label->text()) : QString();
        if (!caption.isEmpty())
            return caption;
    }
    const QString name = named->objectName();
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    // Needs characters on both sides of the first underscore; "Edit_" or "_x" falls through to the
    // window title, and to the whole object name when the title is empty.
    if (underscore > 0 && underscore + 1 < name.size())
        return name.mid(underscore + 1);
    return window->windowTitle().isEmpty() ? name : window->windowTitle();
}

void Refuse(QWidget *field)
{
    // One message for what one event brought.
    if (field->property(kRefusing).toBool())
        return;
    field->setProperty(kRefusing, true);
    const QPointer<QWidget> guard(field);
    const QString caption = FieldCaption(field);
    // The zero timer lets the validator or textChanged handler that called this finish before a
    // message box opens. The caption is taken beforehand, and with the field as context the call
    // is dropped if the field is deleted first.
    QTimer::singleShot(0, field, [guard, caption] {
        if (!guard)
            return;
        // Cleared before the message opens, so that a refusal arriving later is reported too.
        guard->setProperty(kRefusing, false);
        RefuseBrokenText(caption, guard->window());
        // The field may have been deleted or hidden while the message was up, so the guard is
        // tested again.
        if (guard && guard->isVisible())
            guard->setFocus(Qt::OtherFocusReason);
    });
}

// Removes the NUL characters and refuses a text with an unpaired surrogate
// (the field gets back what it held), then leaves the text to the field's
// own validator (a number check), or accepts it.
class TypedTextRule : public QValidator {
public:
    TypedTextRule(const QValidator *own, QLineEdit *edit)
        : QValidator(edit), m_own(own), m_edit(edit), m_kept(WithoutNul(edit->text()))
    {
        // A text already broken at the start cannot serve as the fallback; an empty one replaces
        // it.
        if (!IsWellFormedText(m_kept))
            m_kept.clear();
        // validate() is const and also sees candidates that the field's own validator may reject,
        // so the fallback is taken from what the field really holds.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (IsWellFormedText(text) && !text.contains(QChar(0)))
                m_kept = text;
        });
    }
    State validate(QString &input, int &pos) const override
    {
        const qsizetype before = input.size();
        input.remove(QChar(0));
        // Moves the cursor back by the number of characters removed: with 5 characters, 2 of them
        // NUL, and the cursor at 5, it ends at 3.
        pos = int(qMax<qsizetype>(0, pos - (before - input.size())));
        if (!IsWellFormedText(input)) {
            // Writing to input makes the line edit take the kept text instead. It still passes
            // through the field's own validator below, whose verdict is returned.
            input = m_kept;
            pos = int(m_kept.size());
            if (m_edit)
                Refuse(m_edit);
        }
        return m_own ? m_own->validate(input, pos) : Acceptable;
    }
    void fixup(QString &input) const override
    {
        input.remove(QChar(0));
        if (m_own)
            m_own->fixup(input);
    }

private:
    // Not owned: setValidator() leaves the previous validator to its owner. Should it be deleted,
    // the pointer turns null and the check is skipped.
    QPointer<const QValidator> m_own;
    QPointer<QLineEdit> m_edit;
    QString m_kept; // the last text the field took
};

// The rule for a multi-line box, after each change (putting the text right
// changes it once more, to a text that follows the rule).
template <typename Box>
void DropNulCharactersOfBox(Box *box)
{
    static const char kMarked[] = "vedarudDropsNul";
    if (!box || box->property(kMarked).toBool())
        return;
    box->setProperty(kMarked, true);
    // Shared because the handler needs a copy it can write to and that survives from one change to
    // the next.
    auto kept = std::make_shared<QString>(box->toPlainText());
    if (!IsWellFormedText(*kept))
        kept->clear();
    QObject::connect(box, &Box::textChanged, box, [box, kept] {
        const QString text = box->toPlainText();
        if (text.contains(QChar(0))) {
            // setPlainText() emits textChanged again, so the nested call stores the corrected
            // text. A text with both a NUL and an unpaired surrogate is thus cleaned here first
            // and refused in the nested call.
            box->setPlainText(WithoutNul(text));
        } else if (!IsWellFormedText(text)) {
            box->setPlainText(*kept);
            Refuse(box);
        } else {
            *kept = text;
        }
    });
}

// Searches children at any depth. Repeating it is harmless: a line edit is recognised by its
// validator, a box by its property.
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
        // The filter runs before the window handles its own Show event. Returning false below lets
        // the event continue to the window.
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

// An empty text counts as well formed, so an emptied fallback can be put back without a further
// refusal.
bool IsWellFormedText(const QString &text) { return text.isValidUtf16(); }

QString BrokenCharacterRefusal(const QString &caption)
{
    return caption + QStringLiteral("含有无法保存的不完整字符，请重新输入！");
}

QString FieldCaption(const QWidget *field) { return field ? CaptionOf(field) : QString(); }

QString CaptionOfLabel(const QString &text) { return CaptionFrom(text); }

void RefuseBrokenText(const QString &caption, QWidget *parent)
{
    MsgBox(BrokenCharacterRefusal(caption), QString(), Icon::Information, Buttons::OK, parent);
}

void DropNulCharacters(QLineEdit *edit)
{
    // TypedTextRule declares no Q_OBJECT, hence dynamic_cast. The test prevents the rule from
    // wrapping itself; a validator set later in its place is wrapped by the next call.
    if (edit && !dynamic_cast<const TypedTextRule *>(edit->validator()))
        edit->setValidator(new TypedTextRule(edit->validator(), edit));
}

void DropNulCharactersIn(QWidget *window)
{
    if (!window)
        return;
    DropNulCharactersOfFields(window);
    static const char kWatched[] = "vedarudNulRuleOnShow";
    // The mark limits a window to one filter, while the sweep above runs on every call and so
    // reaches fields added since.
    if (!window->property(kWatched).toBool()) {
        window->setProperty(kWatched, true);
        window->installEventFilter(new NulRuleOnShow(window));
    }
}

} // namespace ui
