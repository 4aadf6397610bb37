/*
 * Builds the company dialog around one tree list whose rows carry what its actions need: a tick,
 * the visible name and a hidden number that serves as the database key. The constructor fills the
 * list from 公司信息, and the buttons lead to the add and rename dialogs or to the delete. Delete
 * works on the ticked rows, rename on the selected one. After a successful delete the rows are
 * taken out and renumbered in place, not loaded again, and then the change is announced.
 */
#include "basedata/companylistwindow.h"

#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "services/batchdelete.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace basedata {

namespace {

enum CompanyColumn { ColCompanyPosition = 0, ColCompanyName = 1, ColCompanyNumber = 2 };

// A company still named by departments, people, stock or assets stays.
const char kCompanyUnused[] =
    "NOT EXISTS (SELECT 1 FROM 部门信息 WHERE 部门信息.上级 = 公司信息.编号) "
    "AND NOT EXISTS (SELECT 1 FROM 员工信息 WHERE 员工信息.上级 = 公司信息.编号 OR 员工信息.店面编号 = 公司信息.编号) "
    "AND NOT EXISTS (SELECT 1 FROM 库存信息 WHERE 库存信息.公司编号 = 公司信息.编号) "
    "AND NOT EXISTS (SELECT 1 FROM 固定资产 WHERE 固定资产.公司编号 = 公司信息.编号)";

} // namespace

CompanyListWindow::CompanyListWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CompanyListWindow"));
    setWindowTitle(QStringLiteral("设置公司"));
    auto *outer = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("选择夹1"));
    auto *page = new QWidget(tabs);
    auto *pageLayout = new QVBoxLayout(page);
    m_list = new QTreeWidget(page);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("公司名称"), QStringLiteral("编号")});
    // The number stays in each row but out of sight; the delete reads its keys from this column,
    // so it must be filled for every row.
    m_list->setColumnHidden(ColCompanyNumber, true);
    m_list->header()->resizeSection(ColCompanyPosition, 60);
    pageLayout->addWidget(m_list);
    tabs->addTab(page, QStringLiteral("分店列表"));
    outer->addWidget(tabs);

    auto *buttons = new QHBoxLayout;
    for (const char *caption : {"增加", "修改", "删除", "帮助"}) {
        auto *button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QStringLiteral("Button_") + QString::fromUtf8(caption));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of them, even 删除.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        // The handler captures its own copy of the caption, since the loop variable is gone by the
        // time of a click.
        const QString text = QString::fromUtf8(caption);
        connect(button, &QPushButton::clicked, this, [this, text] {
            if (text == QStringLiteral("增加"))
                OpenAddCompany();
            else if (text == QStringLiteral("修改"))
                OpenRenameCompany();
            else if (text == QStringLiteral("删除"))
                DeleteCheckedCompanies();
        });
    }
    buttons->addStretch(1);
    outer->addLayout(buttons);
    resize(420, 360);
    LoadCompanyList();
}

void CompanyListWindow::LoadCompanyList()
{
    // Cleared before the query, so a failed load leaves an empty list and not outdated rows.
    m_list->clear();
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(QStringLiteral("select 编号, 名称 from 公司信息 order by ID"))) {
        ShowQueryFailure(MainConnection);
        return;
    }
    for (; !rs.Eof(); rs.MoveNext())
        AppendCompany(rs.Fields(0).ToText(), rs.Fields(1).ToText());
    rs.Close();
}

void CompanyListWindow::AppendCompany(const QString &number, const QString &name)
{
    auto *item = new QTreeWidgetItem(m_list);
    // Creating the item with the list as parent has already appended it, so the count includes it:
    // after three rows the new one gets "4".
    item->setText(ColCompanyPosition, QString::number(m_list->topLevelItemCount()));
    item->setText(ColCompanyName, name);
    item->setText(ColCompanyNumber, number);
    // Setting a state is what makes the check box appear; without it the row could not be ticked.
    item->setCheckState(ColCompanyPosition, Qt::Unchecked);
}

QTreeWidgetItem *CompanyListWindow::selectedRow() const
{
    const QList<QTreeWidgetItem *> items = m_list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

void CompanyListWindow::renumber()
{
    // Closes the gaps a delete leaves: after row 2 of 4 goes, the positions 1, 3, 4 become 1, 2,
    // 3.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setText(ColCompanyPosition, QString::number(i + 1));
}

void CompanyListWindow::OpenAddCompany()
{
    ui::OpenWindow(QStringLiteral("AddCompanyWindow"), ui::OpenMode::Modal, this);
}

void CompanyListWindow::OpenRenameCompany()
{
    if (!selectedRow()) {
        ui::MsgBox(QStringLiteral("请先选中要修改的店面项"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    ui::OpenWindow(QStringLiteral("RenameCompanyWindow"), ui::OpenMode::Modal, this);
}

void CompanyListWindow::DeleteCheckedCompanies()
{
    if (ui::MsgBox(QStringLiteral("确定要删除被勾选的公司吗？"), QString(), ui::Icon::Question, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return;
    // The plain keys serve the batch delete and the search for rows to remove, the quoted ones the
    // IN list of the check below.
    QStringList keys;
    QStringList quoted;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->checkState(ColCompanyPosition) == Qt::Checked) {
            keys << m_list->topLevelItem(i)->text(ColCompanyNumber);
            quoted << db::SqlQuote(keys.last());
        }
    // With nothing ticked the IN list would be empty, which is not valid SQL.
    if (keys.isEmpty())
        return;
    // Companies in use are refused before anything goes; the delete repeats
    // the test, so one taken into use meanwhile keeps every ticked row.
    db::Recordset rs;
    NewRecordset(rs);
    // Counts the ticked companies that fail the unused test. With three ticked and one still named
    // by a department the count is 1, and all three stay.
    if (!rs.Open(QStringLiteral("SELECT COUNT(*) FROM 公司信息 WHERE 编号 IN (") + quoted.join(QLatin1Char(','))
                 + QStringLiteral(") AND NOT (") + QString::fromUtf8(kCompanyUnused) + QLatin1Char(')'))) {
        ShowQueryFailure(MainConnection);
        return;
    }
    const bool inUse = rs.Fields(0).ToNumber() > 0;
    rs.Close();
    QString error;
    // The delete runs only when the count was 0, so `error` has a text to show only in the second
    // case of the message.
    if (inUse
        || !DeleteKeysInBatches(QStringLiteral("公司信息"), QStringLiteral("编号"), keys, QString(),
                                QString::fromUtf8(kCompanyUnused), &error)) {
        ui::MsgBox(inUse ? QStringLiteral("该公司仍在使用，不允许删除！")
                         : QStringLiteral("公司删除失败！") + QStringLiteral("\r\n") + error,
                   QString(), ui::Icon::Information, ui::Buttons::OK, this);
        return;
    }
    // Runs from the end because taking a row out shifts the ones after it. takeTopLevelItem hands
    // the item over to the caller, hence the delete.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i)
        if (keys.contains(m_list->topLevelItem(i)->text(ColCompanyNumber)))
            delete m_list->takeTopLevelItem(i);
    renumber();
    NotifyBaseDataChanged(QStringLiteral("公司信息"), this);
}

} // namespace basedata
