/*
 * Builds the button row and routes the three saving buttons through SaveRecord, which picks one of
 * the derived dialog's two saves. The handlers act on its result alone, so a refused save neither
 * closes the dialog nor clears it. The row is created but not placed: the derived dialog adds
 * buttonBar() to its own layout.
 */
#include "basedata/recordeditdialog.h"

#include "components/ui/typedtext.h"
#include "services/texthelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace basedata {

RecordEditDialog::RecordEditDialog(QWidget *parent) : QDialog(parent)
{
    m_buttonBar = new QWidget(this);
    m_buttonBar->setObjectName(QStringLiteral("ButtonBar"));
    auto *row = new QHBoxLayout(m_buttonBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    const auto button = [this, row](const QString &caption) {
        auto *b = new QPushButton(caption, m_buttonBar);
        b->setObjectName(QStringLiteral("Button_") + caption);
        // Push buttons in a QDialog are auto-default; left so, Enter in a line edit would click
        // one of them.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    m_confirm = button(QStringLiteral("确认"));
    m_apply = button(QStringLiteral("应用"));
    m_saveAndAdd = button(QStringLiteral("保存并添加"));
    m_cancel = button(QStringLiteral("取消"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { Button_确认_Click(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { Button_应用_Click(); });
    connect(m_saveAndAdd, &QPushButton::clicked, this, [this] { Button_保存并添加_Click(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Button_取消_Click(); });
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
}

RecordEditDialog::~RecordEditDialog() = default;

bool RecordEditDialog::SaveRecord()
{
    if (m_saving)
        return false;
    m_saving = true;
    // The key is read afresh on each save: "  " trims to empty and adds, "15" updates. A dialog
    // that takes over its new key after 应用 therefore updates on the next click.
    const bool saved = RecordKey().trimmed().isEmpty() ? AddRecord() : UpdateRecord();
    m_saving = false;
    return saved;
}

void RecordEditDialog::Button_确认_Click()
{
    if (SaveRecord())
        close();
}

void RecordEditDialog::Button_应用_Click() { SaveRecord(); }

void RecordEditDialog::Button_保存并添加_Click()
{
    if (SaveRecord())
        ClearForNextRecord();
}

void RecordEditDialog::Button_取消_Click() { close(); }

void RecordEditDialog::FillShortNameFrom(QLineEdit *name, QLineEdit *shortName)
{
    if (!name || !shortName)
        return;
    connect(name, &QLineEdit::textChanged, shortName, [this, shortName](const QString &text) {
        // textChanged also fires for setText, so loading a record gets here too; the check runs at
        // each change, not when connecting.
        if (!isLoadingRecord())
            shortName->setText(ToPinyinInitials(text));
    });
}

} // namespace basedata
