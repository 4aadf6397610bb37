/*
 * Queries six kinds of asset log by period and company and lists the result. The dialog gathers
 * the criteria and opens the list window by its registered name; a list that is already open takes
 * them through its reopen handler. The list window keeps the criteria, and a click in its tree
 * runs another kind of log over the same period and company. BuildAssetLogQuery joins the kind's
 * select text, the quoted period and the company condition, and showKind runs the statement and
 * binds the grid. The kind number ties everything together: it is the position, counted from 1, in
 * both tables below.
 */
#include "assets/assetlogs.h"

#include "components/db/sqlvalues.h"
#include "components/grid/flexgridmodel.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "services/openers.h"
#include "services/systemlog.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace assets {


namespace {

// The select text of each kind, up to the opening quote of the range's
// start. Every kind reaches the asset's company through 固定资产; the
// disposal and deletion logs keep rows of assets that may be gone, hence the
// LEFT JOIN. A modification's department may be a company: 部门 then shows
// the company's name.
struct KindQuery {
    // Ends inside an open parenthesis, right after BETWEEN. BuildAssetLogQuery adds the two bounds
    // and closes it, so a text must not close it itself.
    const char *select;
};

// Must stand in the order of kKinds, since the entry is picked by kind - 1. A new kind needs an
// entry at the same position in both tables, and the range check counts kKinds alone. Each text
// has to join 固定资产 under its own name, because the company condition refers to it. In the loan log
// 备注 is the return remark, or the lending remark while the return one is NULL.
const KindQuery kQueries[] = {
    {"SELECT 资产修改备份.资产编号, 商品信息.名称 AS 资产名称, ISNULL(部门信息.名称, 公司信息.名称) AS 部门, "
     "资产修改备份.资产数量, 资产修改备份.资产单价, 资产修改备份.资产总价, 资产修改备份.最后修改时间 AS 修改日期 "
     "FROM 资产修改备份 "
     "LEFT OUTER JOIN 商品信息 ON 资产修改备份.物品编号 = 商品信息.编号 "
     "LEFT OUTER JOIN 部门信息 ON 部门信息.编号 = 资产修改备份.使用部门编号 "
     "LEFT OUTER JOIN 公司信息 ON 公司信息.编号 = 资产修改备份.使用部门编号 "
     "LEFT OUTER JOIN 固定资产 ON 资产修改备份.资产编号 = 固定资产.资产编号 "
     "WHERE (资产修改备份.最后修改时间  BETWEEN "},
    {"SELECT 固定资产.资产编号, 商品信息.名称 AS 资产名称, 转移日志.原使用人, 转移日志.接收人员, 转移日志.原存放地点, "
     "转移日志.现存放地点, 转移日志.原使用部门,转移日志.现使用部门, 转移日志.使用情况, 转移日志.操作人员, "
     "转移日志.操作时间, 转移日志.备注 FROM 转移日志 INNER JOIN 固定资产 ON 转移日志.资产编号 = 固定资产.资产编号 "
     "INNER JOIN 商品信息 ON 固定资产.物品编号 = 商品信息.编号 WHERE (转移日志.操作时间 BETWEEN "},
    {"SELECT 维修信息.修理日期, 维修信息.修理原因, 维修信息.修理费用, 维修信息.修理描述, 员工信息.名称 AS 申请人, "
     "维修信息.备注 FROM 维修信息 INNER JOIN 固定资产 ON 维修信息.资产编号 = 固定资产.资产编号 LEFT OUTER JOIN "
     "员工信息 ON 维修信息.申请人 = 员工信息.编号 WHERE (维修信息.修理日期 BETWEEN "},
    {"SELECT 清理日志.资产编号, 清理日志.资产名称, 清理日志.操作人员,清理日志.清理人员, 清理日志.清理日期,"
     "清理日志.清理方式, 清理日志.清理原因 as 备注 FROM 清理日志 LEFT OUTER JOIN 固定资产 ON 清理日志.资产编号 = "
     "固定资产.资产编号 where (清理日志.清理日期 BETWEEN "},
    {"SELECT 删除日志.资产编号, 删除日志.资产名称, 删除日志.操作人员, 删除日志.删除日期, 删除日志.删除原因 FROM   "
     "删除日志 LEFT OUTER JOIN 固定资产 ON 删除日志.资产编号 = 固定资产.资产编号 where (删除日志.删除日期 BETWEEN "},
    {"SELECT  资产借还信息.编号, 资产借还信息.资产编号, 资产借还信息.借出日期, 资产借还信息.借出部门, "
     "资产借还信息.借出人, 资产借还信息.批准人, 资产借还信息.拟还日期, 资产借还信息.借用部门, 资产借还信息.借用数量, "
     "资产借还信息.借用人, 资产借还信息.归还日期, 资产借还信息.归还人, ISNULL(资产借还信息.归还备注, "
     "资产借还信息.借出备注) AS 备注 FROM 资产借还信息 INNER JOIN 固定资产 ON 资产借还信息.资产编号 = "
     "固定资产.资产编号 WHERE (资产借还信息.借出日期 BETWEEN "},
};

// Each kind number must equal its position plus one. FindAssetLogKind indexes by it, and the
// dialog uses kind - 1 as the index of its combo item.
const AssetLogKindInfo kKinds[] = {
    {1, "修改日志", "修改", "资产修改备份"}, {2, "调拨日志", "调拨", "转移日志"},
    {3, "维修日志", "维修", "维修信息"},     {4, "清理日志", "清理", "清理日志"},
    {5, "删除日志", "删除", "删除日志"},     {6, "借还日志", "借还", "资产借还信息"},
};

constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);

} // namespace

const AssetLogKindInfo *FindAssetLogKind(int kind)
{
    // Returns null outside 1 to 6, so callers also use it as the range check: kind 6 gives
    // kKinds[5], while 0 and 7 give null.
    return kind >= 1 && kind <= kKindCount ? &kKinds[kind - 1] : nullptr;
}

int AssetLogKindOfNode(const QString &nodeText)
{
    // Compares the whole text with the captions the tree was built from. The root 日志分类 matches
    // none and yields 0, which stands for no log.
    for (const AssetLogKindInfo &k : kKinds)
        if (nodeText == QString::fromUtf8(k.nodeText))
            return k.kind;
    return 0;
}

QString AssetLogCompanyFilter(const QString &company)
{
    // "-1" is the value of the dialog's item 所有公司 and leaves the statement without a company
    // condition.
    if (company == QLatin1String("-1"))
        return QString();
    // Continues the where clause of the select text, hence the leading "and". A log row without a
    // matching asset has NULL as its company here and fails the comparison, so such rows are
    // listed only under 所有公司.
    return QStringLiteral(" and (固定资产.公司编号=") + db::SqlQuote(company) + QStringLiteral(")");
}

QString BuildAssetLogQuery(const AssetLogCriteriaValues &criteria, int kind)
{
    // The empty text tells showKind that there is nothing to run. The check also guards the table
    // access below.
    if (!FindAssetLogKind(kind))
        return QString();
    // For kind 5, the period 2024-03-01 to 2024-03-15 23:59:59 and company 3 the text ends: where
    // (删除日志.删除日期 BETWEEN '2024-03-01' AND '2024-03-15 23:59:59') and (固定资产.公司编号='3').
    return QString::fromUtf8(kQueries[kind - 1].select) + db::SqlQuote(criteria.start) + QStringLiteral(" AND ")
           + db::SqlQuote(criteria.end) + QLatin1Char(')') + AssetLogCompanyFilter(criteria.company);
}

// ---- the criteria dialog ---------------------------------------------------

AssetLogQueryWindow::AssetLogQueryWindow(const AssetLogQueryArgs &args, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AssetLogQueryWindow"));
    setWindowTitle(QStringLiteral("日志查询"));

    auto *form = new QGridLayout(this);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("CB_日志类型"));
    m_company = new QComboBox(this);
    m_company->setObjectName(QStringLiteral("CB_公司"));
    m_start = new QDateEdit(this);
    m_start->setObjectName(QStringLiteral("Time_开始时间"));
    m_end = new QDateEdit(this);
    m_end->setObjectName(QStringLiteral("Time_结束时间"));
    for (QDateEdit *d : {m_start, m_end}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    int row = 0;
    // Captures row by reference, so that the fields, the hint line between them and the buttons
    // all count on from one another.
    auto addRow = [&](const QString &label, QWidget *field) {
        form->addWidget(new QLabel(label, this), row, 0);
        form->addWidget(field, row, 1);
        ++row;
    };
    addRow(QStringLiteral("日志类型："), m_kind);
    addRow(QStringLiteral("所属公司："), m_company);
    form->addWidget(new QLabel(QStringLiteral("　 请选择一个时间段"), this), row++, 0, 1, 2);
    addRow(QStringLiteral("开始时间："), m_start);
    addRow(QStringLiteral("结束时间："), m_end);

    auto *buttons = new QHBoxLayout;
    auto *query = new QPushButton(QStringLiteral("查询(&F)"), this);
    query->setObjectName(QStringLiteral("Button_查询"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("Button_关闭"));
    buttons->addStretch();
    buttons->addWidget(query);
    buttons->addWidget(closeButton);
    form->addLayout(buttons, row, 0, 1, 2);
    connect(query, &QPushButton::clicked, this, [this] { RunAssetLogQuery(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });

    // Comes last because it fills the combo boxes and dates created above.
    InitAssetLogQueryWindow(args.kind);
}

void AssetLogQueryWindow::InitAssetLogQueryWindow(int kind)
{
    for (const AssetLogKindInfo &k : kKinds)
        m_kind->addItem(QString::fromUtf8(k.itemText), k.kind);
    // The items were added in the order of kKinds, so kind 3 selects index 2. An unknown kind
    // leaves nothing selected, and the query then runs with kind 0, which gives an empty list.
    m_kind->setCurrentIndex(FindAssetLogKind(kind) ? kind - 1 : -1);

    FillComboFromTable(m_company, QStringLiteral("公司信息"));
    // Inserted after the table's companies, so that it stands first whatever the table holds and
    // can be preselected by index 0.
    m_company->insertItem(0, QStringLiteral("所有公司"), -1);
    m_company->setCurrentIndex(0);

    const QDate today = QDate::currentDate();
    // The period starts as the current month so far: opened on 15 March, it runs from 1 March to
    // 15 March.
    m_start->setDate(QDate(today.year(), today.month(), 1));
    m_end->setDate(today);
}

void AssetLogQueryWindow::RunAssetLogQuery()
{
    // The end takes the whole of its day: rows logged after the dialog
    // opened still fall inside the period.
    AssetLogCriteriaValues criteria;
    // A start without a time counts as midnight, so the first day is included from its beginning.
    criteria.start = m_start->date().toString(QStringLiteral("yyyy-MM-dd"));
    criteria.end = m_end->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    // Without a selected company the query covers all of them. The value passes through a number,
    // so company values have to be integers.
    criteria.company = m_company->currentIndex() >= 0
                           ? QString::number(m_company->currentData(kItemDataRole).toInt())
                           : QStringLiteral("-1");
    criteria.kind = m_kind->currentIndex() >= 0 ? m_kind->currentData().toInt() : 0;

    // An open list takes the criteria; otherwise the list opens with them.
    ui::OpenWindow(QStringLiteral("AssetLogWindow"), ui::OpenMode::Modeless, parentWidget(), criteria);
    WriteSystemLog(QStringLiteral("查看了固定资产操作日志"));
    // The list was opened with the dialog's parent, not with the dialog itself, so it does not
    // depend on the window that closes here.
    close();
}

// ---- the list window -------------------------------------------------------

AssetLogWindow::AssetLogWindow(const AssetLogCriteriaValues &criteria, QWidget *parent)
    : QWidget(parent, Qt::Window), m_criteria(criteria)
{
    setObjectName(QStringLiteral("AssetLogWindow"));
    setWindowTitle(QStringLiteral("操作日志"));
    resize(900, 560);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("工具条1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The captions are also the commands: RunAssetLogToolbarCommand compares these texts, so a
    // caption changed here has to be changed there too.
    const char *captions[] = {"修改历史", "当前信息", "历史信息", "查找条件", "打印列表", "设置列数", "退出"};
    for (const char *c : captions) {
        const QString caption = QString::fromUtf8(c);
        QAction *a = m_toolbar->addAction(caption);
        a->setObjectName(caption);
        // The caption is captured by value because the local one ends with each pass of the loop.
        connect(a, &QAction::triggered, this, [this, caption] { RunAssetLogToolbarCommand(caption); });
    }
    outer->addWidget(m_toolbar);

    auto *split = new QSplitter(this);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("日志分类")});
    // The texts come from the table that AssetLogKindOfNode searches, so a clicked item finds its
    // kind again.
    for (const AssetLogKindInfo &k : kKinds)
        new QTreeWidgetItem(root, {QString::fromUtf8(k.nodeText)});
    root->setExpanded(true);
    m_host = new QWidget(split);
    m_host->setObjectName(QStringLiteral("外形框1"));
    split->setStretchFactor(1, 1);
    split->setSizes({160, 740});
    outer->addWidget(split, 1);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { ShowAssetLog(item); });

    // Needs m_host, in which it creates the grid, and m_criteria, whose kind it shows at once.
    InitAssetLogWindow();
}

void AssetLogWindow::InitAssetLogWindow()
{
    NewRecordset(m_recordset);
    m_grid = new grid::FlexGrid(m_host);
    m_grid->setObjectName(QStringLiteral("Grid_日志"));
    SetUpGrid(m_host, *m_grid, m_host, 0);
    // The direct connection formats the columns within the grid's signal, before the grid carries
    // on. It is made before showKind so that the first list is covered too.
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this, [this] { FormatAssetLogGrid(); },
            Qt::DirectConnection);
    m_grid->AutoSizeMode(0);
    m_grid->ExtendLastCol(true);
    m_grid->Editable(int(grid::EditNone));
    showKind(m_criteria.kind);
}

// The kind is passed apart from m_criteria, so that a tree click can show another log while the
// period and company stay those of the last query.
void AssetLogWindow::showKind(int kind)
{
    QueryText = BuildAssetLogQuery(m_criteria, kind);
    // Cleared before the statement is tried, so that the contents of the previous log do not
    // remain under a new choice, whether it fails or there is nothing to run.
    m_grid->Clear();
    if (QueryText.isEmpty()) {
        // No log chosen: nothing to run, and no rows of another log stay.
        m_recordset.Close();
        m_grid->DataSource(nullptr);
        return;
    }
    if (!m_recordset.Open(QueryText, &MainConnection)) {
        // An empty grid would read as "no rows in the period".
        ShowQueryFailure(MainConnection);
        return;
    }
    m_grid->DataSource(m_recordset);
}

void AssetLogWindow::RefreshAssetLogWindow(const AssetLogCriteriaValues &criteria)
{
    // Stored before the query is built, because showKind reads the period and company from
    // m_criteria, and so do later tree clicks.
    m_criteria = criteria;
    showKind(m_criteria.kind);
}

void AssetLogWindow::ShowAssetLog(QTreeWidgetItem *item)
{
    // A null item counts like the root: both give 0, which empties QueryText and leaves the grid
    // as it is.
    const int kind = item ? AssetLogKindOfNode(item->text(0)) : 0;
    if (kind == 0) {
        QueryText.clear();
        return;
    }
    showKind(kind);
}

void AssetLogWindow::FormatAssetLogGrid()
{
    // Money columns show as plain numbers; everything reads from the left.
    for (int c = 0; c < m_grid->Cols(); ++c) {
        // A format such as "$#,##0.00" becomes "#,##0.00", and the plain name "Currency" becomes
        // an empty format.
        QString format = m_grid->ColFormat(c);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        m_grid->ColFormat(c, format);
        m_grid->ColAlignment(c, int(grid::AlignLeftCenter));
    }
}

void AssetLogWindow::RunAssetLogToolbarCommand(const QString &caption)
{
    // Hands over the kind of the last criteria, so the dialog opens with that log type selected.
    // It is modal over this window.
    if (caption == QStringLiteral("查找条件"))
        ui::OpenWindow(QStringLiteral("AssetLogQueryWindow"), ui::OpenMode::Modal, this,
                       AssetLogQueryArgs{m_criteria.kind});
    else if (caption == QStringLiteral("退出"))
        close();
}

void RegisterAssetLogWindows()
{
    ui::RegisterWindow(QStringLiteral("AssetLogQueryWindow"),
                       [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
                           // The arguments are read by type: whoever opens the dialog passes
                           // AssetLogQueryArgs, and whoever opens the list passes
                           // AssetLogCriteriaValues.
                           return new AssetLogQueryWindow(args.get<AssetLogQueryArgs>(), parent);
                       });
    ui::WindowOptions listOptions;
    // Serves a list that is already open: it takes the new criteria and queries again in the same
    // window. The cast yields null for a window of another class, which is then left alone.
    listOptions.reopen = [](QWidget *window, const ui::WindowArgs &args) {
        if (auto *list = qobject_cast<AssetLogWindow *>(window))
            list->RefreshAssetLogWindow(args.get<AssetLogCriteriaValues>());
    };
    ui::RegisterWindow(
        QStringLiteral("AssetLogWindow"),
        [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
            return new AssetLogWindow(args.get<AssetLogCriteriaValues>(), parent);
        },
        listOptions);
}

} // namespace assets
