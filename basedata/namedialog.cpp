/*
 * Builds a small name dialog from a row of texts and runs the actions that come with it. The
 * constructor makes the controls, then lets the kind's setup adjust them; a button press goes
 * through run, which closes the dialog as accepted when the action reports that it is done. What
 * is saved, and where, is up to the action. Registration stores a factory per class name, and the
 * window registry uses it to make a new dialog.
 */
#include "basedata/namedialog.h"

#include "components/ui/messagebox.h"
#include "components/ui/typedtext.h"
#include "components/ui/windowregistry.h"
#include "services/texthelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace basedata {

namespace {

QPushButton *NewButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press
    // whichever has the focus. Switching that off leaves Enter to the confirm button, which is
    // made the default explicitly.
    button->setAutoDefault(false);
    return button;
}

} // namespace

NameDialog::NameDialog(const NameDialogKind &kind, QWidget *opener, const NameDialogArgs &args)
    : QDialog(opener), m_kind(kind), m_record(args.record)
{
    setObjectName(kind.texts.windowClass);
    setWindowTitle(kind.texts.caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_label = new QLabel(kind.texts.label, this);
    m_label->setObjectName(QStringLiteral("标签2"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("编辑框1"));
    m_name->setMinimumWidth(200);
    row->addWidget(m_label);
    row->addWidget(m_name, 1);
    outer->addLayout(row);

    m_hint = new QLabel(kind.texts.hint, this);
    m_hint->setObjectName(QStringLiteral("标签1"));
    outer->addWidget(m_hint);

    // Without a caption m_check stays null; checked then gives false and setChecked does nothing,
    // so actions may call both for any kind.
    if (!kind.texts.checkText.isEmpty()) {
        m_check = new QCheckBox(kind.texts.checkText, this);
        m_check->setObjectName(kind.texts.checkName);
        outer->addWidget(m_check);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *confirm = NewButton(this, QStringLiteral("按钮1"), kind.texts.confirm);
    confirm->setDefault(true);
    buttons->addWidget(confirm);
    connect(confirm, &QPushButton::clicked, this, &NameDialog::Confirm);
    if (!kind.texts.extraButton.isEmpty()) {
        QPushButton *extra = NewButton(this, QStringLiteral("按钮3"), kind.texts.extraButton);
        buttons->addWidget(extra);
        connect(extra, &QPushButton::clicked, this, &NameDialog::Extra);
    }
    QPushButton *close = NewButton(this, QStringLiteral("按钮2"), QStringLiteral("关闭"));
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    outer->addLayout(buttons);

    // Runs after all controls exist, because setup may call any setter of the dialog. It works on
    // the dialog's own copy of the kind.
    if (m_kind.setup)
        m_kind.setup(*this);
    m_name->setFocus();
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
}

QString NameDialog::name() const { return m_name->text(); }

QString NameDialog::trimmedName() const { return TrimSpaces(m_name->text()); }

void NameDialog::setName(const QString &name) { m_name->setText(name); }

void NameDialog::setLabel(const QString &text) { m_label->setText(text); }

void NameDialog::setHint(const QString &text) { m_hint->setText(text); }

bool NameDialog::checked() const { return m_check && m_check->isChecked(); }

void NameDialog::setChecked(bool checked)
{
    if (m_check)
        m_check->setChecked(checked);
}

void NameDialog::Confirm() { run(m_kind.confirm); }

void NameDialog::Extra() { run(m_kind.extra); }

// Shared path of both buttons. An empty action leaves the dialog open and does nothing.
void NameDialog::run(const NameDialogAction &action)
{
    if (!action)
        return;
    // The action may open other windows or close this one itself.
    QPointer<NameDialog> self(this);
    // m_kind is destroyed with the dialog, so the action runs from a local copy that outlives it
    // should the action delete the dialog. For the same reason self is tested before accept: it
    // turns null when the dialog is gone.
    const NameDialogAction copy = action;
    if (copy(*this) && self)
        accept();
}

// Note the sense of the result: true means refused, and the message has been shown by then, so
// callers just return.
bool RefuseBlankName(const QString &name, QWidget *parent)
{
    if (!TrimSpaces(name).isEmpty())
        return false;
    ui::MsgBox(QStringLiteral("名称不能为空！"), QString(), ui::Icon::Information, ui::Buttons::OK, parent);
    return true;
}

void RegisterNameDialogs(const std::vector<NameDialogKind> &kinds)
{
    for (const NameDialogKind &kind : kinds) {
        // Removing an earlier registration first lets the new one take its place. The factory
        // captures the kind by value, since the vector may be a temporary that ends with this
        // call.
        ui::UnregisterWindow(kind.texts.windowClass);
        ui::RegisterWindow(kind.texts.windowClass, [kind](QWidget *parent, const ui::WindowArgs &args) {
            return new NameDialog(kind, parent, args.get<NameDialogArgs>());
        });
    }
}

} // namespace basedata
