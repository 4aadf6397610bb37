/*
 * Runs a stock count from listing the goods to posting the differences, in two windows. A query
 * built from the filters, or the lines of a parked count, reaches the count grid through bindGrid.
 * The warehouse code noted at that moment then decides whether cells may be edited and whether the
 * count may be parked or confirmed. The typed counts stay in the grid until ReadStocktakeLines
 * collects them, for a park or for the StocktakeHandover given to the modal difference window.
 * That window works out the differences when it opens, and reads the live stock again before it
 * posts. After a successful save it calls back through the handover, and the count window forgets
 * the park and lists the stock anew.
 */
#include "documents/stocktakewindow.h"

#include "components/base/sourcetext.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/grid/numbercell.h"
#include "components/ui/messagebox.h"
#include "components/ui/windowregistry.h"
#include "database/documenttypes.h"
#include "documents/stocktakeprint.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"
#include "widgets/treepickerwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using sourcetext::T;

using ui::Inform;

QPushButton *Button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(T(caption), parent);
    b->setObjectName(T(name));
    return b;
}

QCheckBox *Check(QWidget *parent, const char *name, const char *caption)
{
    auto *c = new QCheckBox(T(caption), parent);
    c->setObjectName(T(name));
    return c;
}

QComboBox *Combo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(T(name));
    c->setMinimumWidth(120);
    return c;
}

// A group a check box enables: enabled exactly while the box is checked.
QGroupBox *Group(QWidget *parent, const char *name, QCheckBox *box)
{
    auto *g = new QGroupBox(parent);
    g->setObjectName(T(name));
    // toggled fires only on a change, so the starting state has to be set by hand.
    g->setEnabled(box->isChecked());
    QObject::connect(box, &QCheckBox::toggled, g, &QWidget::setEnabled);
    return g;
}

QString TodayText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
// The stocktake document's number prefix (a parked stocktake takes it too).
QString NumberPrefix() { return DocumentNumberPrefix(DocumentCode::Stocktake, QDate::currentDate()); }

const char *const kMergedRefusal = "合并显示的盘点不能保存，请取消合并后重新查询！";

} // namespace

// ---------------------------------------------------------------------------
// StocktakeWindow

StocktakeWindow::StocktakeWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("StocktakeWindow"));
    setWindowTitle(T("仓库盘点"));
    buildWindow();
    NewRecordset(m_recordset);
}

// The body runs before the members and the child widgets are destroyed, so the recordset is closed
// while the grid bound to it still exists.
StocktakeWindow::~StocktakeWindow() { m_recordset.Close(); }

void StocktakeWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);

    auto *options = new QHBoxLayout;
    options->addWidget(new QLabel(T("公司"), this));
    m_company = Combo(this, "Cb_公司");
    options->addWidget(m_company);

    m_byWarehouse = Check(this, "Chk_按仓库", "按仓库");
    options->addWidget(m_byWarehouse);
    // A disabled group disables the combo box inside it but leaves its selection alone, which is
    // why CurrentQuery tests the check box as well as the index.
    QGroupBox *warehouseGroup = Group(this, "分组框2", m_byWarehouse);
    auto *wl = new QHBoxLayout(warehouseGroup);
    m_warehouse = Combo(warehouseGroup, "Cb_仓库");
    wl->addWidget(m_warehouse);
    options->addWidget(warehouseGroup);

    m_full = Check(this, "Chk_全盘", "全盘");
    m_merge = Check(this, "Chk_合并", "合并");
    options->addWidget(m_full);
    options->addWidget(m_merge);

    m_byCategory = Check(this, "Chk_分类", "分类");
    options->addWidget(m_byCategory);
    QGroupBox *categoryGroup = Group(this, "分组框3", m_byCategory);
    auto *cl = new QHBoxLayout(categoryGroup);
    m_subcategories = Check(categoryGroup, "Chk_子类", "子类");
    m_categoryNames = new QLineEdit(categoryGroup);
    m_categoryNames->setObjectName(T("Edit_分类"));
    m_categoryNames->setReadOnly(true);
    QPushButton *chooseCategories = Button(categoryGroup, "Button_选择分类", "选择分类");
    cl->addWidget(m_subcategories);
    cl->addWidget(m_categoryNames, 1);
    cl->addWidget(chooseCategories);
    options->addWidget(categoryGroup, 1);
    outer->addLayout(options);

    auto *second = new QHBoxLayout;
    QCheckBox *parkedBox = Check(this, "Chk_暂存", "暂存");
    second->addWidget(parkedBox);
    QGroupBox *parkedGroup = Group(this, "分组框4", parkedBox);
    auto *pl = new QHBoxLayout(parkedGroup);
    m_parked = Combo(parkedGroup, "Cb_临时盘点");
    pl->addWidget(m_parked);
    second->addWidget(parkedGroup);

    QCheckBox *historyBox = Check(this, "Chk_历史", "历史");
    second->addWidget(historyBox);
    QGroupBox *historyGroup = Group(this, "分组框1", historyBox);
    auto *hl = new QHBoxLayout(historyGroup);
    m_history = Combo(historyGroup, "Cb_历史盘点");
    m_history->setMinimumWidth(180);
    QPushButton *printHistory = Button(historyGroup, "图形按钮1", "打印");
    hl->addWidget(m_history);
    hl->addWidget(printHistory);
    second->addWidget(historyGroup);

    second->addWidget(new QLabel(T("操作人员"), this));
    auto *user = new QLineEdit(登录信息.员工.名称, this);
    user->setObjectName(T("Edit_操作人员"));
    user->setReadOnly(true);
    second->addWidget(user);
    second->addWidget(new QLabel(T("日期"), this));
    auto *date = new QLineEdit(TodayText(), this);
    date->setObjectName(T("Edit_日期"));
    date->setReadOnly(true);
    second->addWidget(date);
    // The name and the date show whole, however the row is squeezed.
    for (QLineEdit *shown : {user, date}) {
        // The date is measured with a pattern of ten characters; the user name gets the width of
        // two extra capital letters as slack.
        const QString widest = shown == date ? QStringLiteral("0000-00-00") : shown->text() + QStringLiteral("MM");
        QStyleOptionFrame frame;
        frame.initFrom(shown);
        const QSize text(shown->fontMetrics().horizontalAdvance(widest) + 8, shown->sizeHint().height());
        // The text size leaves out the frame, so the style adds its own borders and margins; the
        // plain text width as a minimum would clip the last characters.
        shown->setMinimumWidth(shown->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, shown).width());
    }
    second->addStretch(1);
    QPushButton *query = Button(this, "Button_查询", "查询");
    QPushButton *save = Button(this, "Button_保存", "保存");
    QPushButton *print = Button(this, "Button_打印", "打印");
    QPushButton *park = Button(this, "Button_打印历史", "暂存盘点");
    for (QPushButton *b : {query, save, print, park})
        second->addWidget(b);
    outer->addLayout(second);

    auto *body = new QHBoxLayout;
    m_categoryPanel = new QFrame(this);
    m_categoryPanel->setObjectName(T("外形框4"));
    m_categoryPanel->setFrameShape(QFrame::StyledPanel);
    auto *panel = new QVBoxLayout(m_categoryPanel);
    m_tree = new QTreeWidget(m_categoryPanel);
    m_tree->setObjectName(T("树型框1"));
    m_tree->setHeaderHidden(true);
    panel->addWidget(m_tree, 1);
    auto *panelButtons = new QHBoxLayout;
    QPushButton *confirm = Button(m_categoryPanel, "Button_确认", "确认");
    QPushButton *closePanel = Button(m_categoryPanel, "Button_关闭", "关闭");
    panelButtons->addWidget(confirm);
    panelButtons->addWidget(closePanel);
    panel->addLayout(panelButtons);
    m_categoryPanel->setMinimumWidth(220);
    m_categoryPanel->hide();
    body->addWidget(m_categoryPanel);

    auto *frame = new QFrame(this);
    frame->setObjectName(T("外形框1"));
    body->addWidget(frame, 1);
    outer->addLayout(body, 1);

    m_grid = new grid::FlexGrid(frame);
    m_grid->setObjectName(T("CountGrid"));
    SetUpGrid(frame, *m_grid, frame, 0);
    m_grid->ExtendLastCol(true);
    m_grid->Editable(true);
    m_grid->FormatString(T("编号|名称|规格|单位|数量|平均单价|成本|发票号|盘点数量|摘要"));
    for (const QString &title : {T("盘点数量"), T("平均单价")})
        m_grid->NumberColumn(title, StocktakeNumberInput(title));
    // One width per title of the FormatString above, ten in both, so a column added there needs an
    // entry here and a higher loop bound. The factor 15 scales them for ColWidth: 36 is set as
    // 540, 96 as 1440.
    const int widths[] = {36, 96, 96, 55, 41, 55, 55, 60, 96, 90};
    for (int c = 0; c < 10; ++c)
        m_grid->ColWidth(c, widths[c] * 15);
    // checkCellEdit answers through the cancel reference, so it must run inside the emit; a queued
    // call would come after the grid has read the answer.
    connect(m_grid, &grid::FlexGrid::BeforeEdit, this,
            [this](int row, int col, bool &cancel) { checkCellEdit(row, col, cancel); }, Qt::DirectConnection);
    connect(m_grid, &grid::FlexGrid::AfterEdit, this, [this](int row, int col) { afterCellEdit(row, col); });
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this, [this] { formatCountGridColumns(); });
    // The key is passed by reference as well, so this handler also has to run while the emitter's
    // variable is alive.
    connect(m_grid, &grid::FlexGrid::KeyPress, this, [this](int &key) { JumpToGoodsByInitial(key); },
            Qt::DirectConnection);

    connect(query, &QPushButton::clicked, this, [this] { QueryStocktakeStock(); });
    connect(save, &QPushButton::clicked, this, [this] { OpenStocktakeDifferences(); });
    connect(print, &QPushButton::clicked, this, [this] { PrintStocktakeSheet(); });
    connect(park, &QPushButton::clicked, this, [this] { SaveTemporaryStocktake(); });
    connect(printHistory, &QPushButton::clicked, this, [this] { PrintSavedStocktake(); });
    connect(chooseCategories, &QPushButton::clicked, m_categoryPanel, &QWidget::show);
    connect(closePanel, &QPushButton::clicked, m_categoryPanel, &QWidget::hide);
    connect(confirm, &QPushButton::clicked, this, [this] { ConfirmCategories(); });
    // A tick spreads to the items below only while 子类 is checked. The check box sits in column 0,
    // so changes in other columns are ignored.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (column == 0 && m_subcategories->isChecked())
            SetCheckStateBelow(item, item->checkState(0));
    });
    connect(parkedBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ListTemporaryStocktakes();
    });
    connect(historyBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ListStocktakeHistoryItems();
    });
    // Picking a number loads that park at once, with no button. Picking the number already
    // selected changes no index and so does nothing.
    connect(m_parked, &QComboBox::currentIndexChanged, this, [this] { LoadTemporaryStocktake(); });
    resize(1000, 640);
}

// Show events come again whenever the window is hidden and reshown; the flag keeps the lists from
// being refilled and the user's choices from being lost.
void StocktakeWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        LoadStocktakeOptions();
    }
}

void StocktakeWindow::LoadStocktakeOptions()
{
    FillComboFromTable(m_company, T("公司信息"));
    SelectComboItemByData(m_company, ItemDataOfCode(登录信息.公司.编号));
    // Offers just the warehouses that have a row for the logged-in employee in the table of
    // viewing rights.
    FillComboFromTable(m_warehouse,
                       T("SELECT 编号,名称 FROM 仓库信息 where EXISTS (select 仓库编号 from 仓库查看权限 where "
                         "仓库编号=仓库信息.编号 and 员工编号=")
                           + db::SqlQuote(登录信息.员工.编号) + T(") order by ID"),
                       1);
    // Adding items and setting their check states would fire itemChanged for each one; the ticking
    // handler must not run while the tree is being filled.
    const QSignalBlocker blocker(m_tree);
    FillTreeFromQuery(T("物品分类"), m_tree, T("select 编号,上级,名称 from 商品信息 where 级别=0 order by ID"), 10000);
    for (int i = 0; i < TreeItemCount(m_tree); ++i) {
        QTreeWidgetItem *item = TreeItemAt(m_tree, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A tree item shows a check box only once it has a check state, so unticked has to be set
        // explicitly.
        item->setCheckState(0, Qt::Unchecked);
    }
}

// Gives the code stored with the selected item, not its caption. It is empty when nothing is
// selected, and refuseUnsaveable counts on that.
QString StocktakeWindow::selectedCompany() const
{
    return m_company->currentIndex() < 0 ? QString() : m_company->currentData(kItemDataRole).toString();
}

// Returns the codes and, on request, the captions joined by commas, both in tree order. Say A has
// the children A1 and A2 and only A is ticked: with 子类 checked the result is A, A1, A2, without it
// just A. Top-level items are not taken themselves, since the walk looks at children only.
QStringList StocktakeWindow::CollectCheckedCategories(QString *names) const
{
    QStringList codes;
    QStringList texts;
    const auto take = [&](QTreeWidgetItem *item) {
        // The code passes through an int, so it comes out as plain digits, without leading zeros.
        codes << QString::number(item->data(0, kItemDataRole).toInt());
        texts << item->text(0);
    };
    const std::function<void(QTreeWidgetItem *)> takeSubtree = [&](QTreeWidgetItem *item) {
        take(item);
        for (int i = 0; i < item->childCount(); ++i)
            takeSubtree(item->child(i));
    };
    // Pre-order after the root; a ticked item with 子类 takes its own
    // subtree (and nothing beyond it).
    const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            if (child->checkState(0) == Qt::Checked) {
                if (m_subcategories->isChecked() && child->childCount() > 0) {
                    takeSubtree(child);
                    // takeSubtree has already taken everything below this child; walking into it
                    // as well would list its ticked descendants twice.
                    continue;
                }
                take(child);
            }
            walk(child);
        }
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        walk(m_tree->topLevelItem(i));
    if (names)
        *names = texts.join(QLatin1Char(','));
    return codes;
}

// The text field is for display only. CurrentQuery reads the ticks from the tree again and does
// not use these names.
void StocktakeWindow::ConfirmCategories()
{
    QString names;
    CollectCheckedCategories(&names);
    m_categoryNames->setText(names);
    m_categoryPanel->hide();
}

// Reads the filters as they stand now. The stock is queried for the company of the login, while
// the company box only names the company that goes into a saved or parked count. With 分类 checked
// but nothing ticked, the category list is empty, just as with the box off.
StocktakeQuery StocktakeWindow::CurrentQuery()
{
    StocktakeQuery query;
    query.merged = m_merge->isChecked();
    query.full = m_full->isChecked();
    query.company = 登录信息.公司.编号;
    if (m_byWarehouse->isChecked() && m_warehouse->currentIndex() >= 0)
        query.warehouse = m_warehouse->currentData(kItemDataRole).toString();
    if (m_byCategory->isChecked())
        query.categories = CollectCheckedCategories();
    return query;
}

void StocktakeWindow::QueryStocktakeStock()
{
    m_categoryPanel->hide();
    const StocktakeQuery query = CurrentQuery();
    // The new list does not come from a park, so a later save must not look for one.
    m_park.clear();
    // The full-count flag and the warehouse are fixed at the time of the query. Changing the boxes
    // afterwards does not alter the rules for the list already in the grid.
    m_fullCount = query.full;
    // A list not restricted to one warehouse can be viewed, not counted.
    m_warehouseCode = query.warehouse.isEmpty() ? QStringLiteral("-1") : query.warehouse;
    m_warehouseName = query.warehouse.isEmpty() ? QString() : m_warehouse->currentText();
    runQuery(query);
}

// Remembers the query so that the callback after a save can run it again, whatever the boxes show
// by then.
void StocktakeWindow::runQuery(const StocktakeQuery &query)
{
    m_lastQuery = query;
    m_hasQuery = true;
    bindGrid(StocktakeQuerySql(query));
}

// The common end of a stock query and of loading a park: it opens the statement, ties the grid to
// the result and rebuilds the initials used by the key jumps.
void StocktakeWindow::bindGrid(const QString &sql)
{
    QueryText = sql;
    if (!m_recordset.Open(sql))
        ShowQueryFailure(MainConnection);
    // Cuts the grid back to its header row before the new data is bound.
    m_grid->Rows(1);
    m_grid->DataSource(m_recordset);
    // The names' initials, once per list, for the jumps by key.
    m_initials.assign(size_t(m_grid->Rows()), QString());
    // The column is found by its title. If the list has no such column, the initials stay empty
    // and no key finds a row. Entry r belongs to grid row r; entry 0, for the header, stays
    // unused.
    const int name = StocktakeColumn(*m_grid, T("物品名称"));
    if (name >= 0) {
        for (int r = 1; r < m_grid->Rows(); ++r)
            m_initials[size_t(r)] = ToPinyinInitials(m_grid->TextMatrix(r, name)).toLower();
    }
}

// Runs after each data refresh and takes the currency marks out of the column formats, so that
// "$0.00" becomes "0.00". 数量 gets no format at all.
void StocktakeWindow::formatCountGridColumns()
{
    for (int c = 0; c < m_grid->Cols(); ++c) {
        QString format = m_grid->ColFormat(c);
        format.remove(QLatin1Char('$')).remove(QStringLiteral("Currency"));
        m_grid->ColFormat(c, m_grid->TextMatrix(0, c) == T("数量") ? QString() : format);
    }
}

// Decides through CheckStocktakeCellEdit whether a cell may be edited, from its column title, the
// warehouse and full-count flag of the list, and the stock quantity of the row. Where the list has
// no 数量 column, an empty quantity is passed.
void StocktakeWindow::checkCellEdit(int row, int col, bool &cancel)
{
    const int quantity = StocktakeColumn(*m_grid, T("数量"));
    const StocktakeEditCheck check =
        CheckStocktakeCellEdit(m_grid->TextMatrix(0, col), m_warehouseCode, m_fullCount,
                               quantity < 0 ? QString() : m_grid->TextMatrix(row, quantity).trimmed());
    if (check.allowed) {
        // Kept for afterCellEdit, which needs the text from before the edit once the grid already
        // holds the new one.
        m_editOld = m_grid->TextMatrix(row, col);
        return;
    }
    cancel = true;
    // A refusal may also send the cursor to column 1 of the same row, and it may be silent: a box
    // appears only when there is a message.
    if (check.moveCursor) {
        m_grid->Row(row);
        m_grid->Col(1);
    }
    if (!check.message.isEmpty())
        Inform(this, check.message);
}

void StocktakeWindow::afterCellEdit(int row, int col)
{
    grid::KeepTypedNumberCell(*m_grid, row, col, m_editOld, false, this);
}

// Moves to the next row below the cursor whose name starts with the typed initial, and does not
// wrap round. With matches in rows 2 and 5 and the cursor in row 1, the first press goes to row 2,
// the second to row 5, and a third stays there.
void StocktakeWindow::JumpToGoodsByInitial(int &keyAscii)
{
    const QString title = m_grid->TextMatrix(0, m_grid->Col());
    // In the columns the user types into, these digits begin an entry and must not move the
    // cursor.
    if (keyAscii >= '1' && keyAscii <= '9'
        && (title == T("平均单价") || title == T("盘点数量") || title == T("摘要")))
        return;
    // A single QChar holds 16 bits; a value outside that range cannot be compared with an initial.
    if (keyAscii <= 0 || keyAscii > 0xFFFF)
        return;
    // The initials were stored in lower case, so the key is lowered too and Shift makes no
    // difference.
    const QString key = QString(QChar(keyAscii)).toLower();
    // Both bounds are needed, because the initials date from the last bindGrid and the grid could
    // have more rows than they cover.
    for (int r = m_grid->Row() + 1; r < m_grid->Rows() && r < int(m_initials.size()); ++r) {
        if (m_initials[size_t(r)].startsWith(key)) {
            m_grid->Row(r);
            m_grid->ShowCell(r, m_grid->Col());
            return;
        }
    }
}

// Returns true when the count must not go on, after telling the user why, so callers just return.
// The code "-1" stands both before the first query and after one over several warehouses.
bool StocktakeWindow::refuseUnsaveable()
{
    if (m_warehouseCode == QLatin1String("-1") || m_warehouseCode.isEmpty() || selectedCompany().isEmpty()) {
        Inform(this, T("未指定公司或仓库，不能保存！"));
        return true;
    }
    // A merged line has no batch to post to or to park.
    if (IsMergedStocktakeLayout(*m_grid)) {
        Inform(this, T(kMergedRefusal));
        return true;
    }
    return false;
}

void StocktakeWindow::SaveTemporaryStocktake()
{
    if (ui::MsgBox(T("请确认本次盘点是否暂存,继续请点击是。"), QString(), ui::Icon::Question, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return;
    // Checked before a number is drawn, so a refused park uses none up.
    if (refuseUnsaveable())
        return;
    // A park shares its prefix with the stocktake documents but is numbered in its own table,
    // 临时盘点单据.
    const QString number = NextDocumentNumber(T("临时盘点单"), NumberPrefix(), 3, T("临时盘点单据"), true, T("编号"));
    if (number.isEmpty()) {
        ShowNumberFailure(T("临时盘点单"));
        return;
    }
    db::Outcome committed;
    if (const std::optional<QString> failure = WriteTemporaryStocktake(number, selectedCompany(), m_warehouseCode,
                                                                       ReadStocktakeLines(*m_grid), &committed)) {
        TakeRestoreNotice(committed);
        Inform(this, *failure);
        return;
    }
    WriteSystemLog(T("保存临时盘点单:") + number);
    ShowDone(T("临时盘点单保存成功！"), committed, this);
    close();
}

void StocktakeWindow::ListTemporaryStocktakes()
{
    // clear() and the first addItem() change the current index; without the blocker, filling the
    // list would load a park into the grid.
    const QSignalBlocker blocker(m_parked);
    m_parked->clear();
    db::Recordset rs;
    rs.ActiveConnection(&MainConnection);
    // The newest 13 parks, latest first.
    if (!rs.Open(T("SELECT top 13 [编号] FROM [临时盘点单据] ORDER BY ID DESC"))) {
        ShowQueryFailure(MainConnection);
        return;
    }
    for (; !rs.Eof(); rs.MoveNext())
        m_parked->addItem(rs.Fields(0).ToText());
    // Nothing is preselected, so the user's first pick, even of the top entry, is a change and
    // loads the park.
    m_parked->setCurrentIndex(-1);
}

void StocktakeWindow::LoadTemporaryStocktake()
{
    // Emptying the selection also signals a change, with index -1, and there is nothing to load
    // then.
    if (m_parked->currentIndex() < 0)
        return;
    const QString number = m_parked->currentText();
    db::Recordset rs;
    rs.ActiveConnection(&MainConnection);
    if (!rs.Open(T("select [公司编号],[仓库编号] FROM [临时盘点单据] where [编号]=") + db::SqlQuote(number))) {
        ShowQueryFailure(MainConnection);
        return;
    }
    if (rs.Eof()) {
        // Saved meanwhile (a save consumes its park), here or elsewhere.
        Inform(this, ParkedStocktakeGoneText(number));
        return;
    }
    // The window's state changes only from here on; a failed query or a vanished park leaves the
    // earlier list and its settings as they were.
    m_park = number;
    m_warehouseCode = rs.Fields(1).ToText();
    SelectComboItemByData(m_warehouse, ItemDataOfCode(m_warehouseCode));
    SelectComboItemByData(m_company, ItemDataOfCode(rs.Fields(0).ToText()));
    // Read after the selection above, so it is the caption belonging to the park's warehouse.
    m_warehouseName = m_warehouse->currentText();
    // After a save the stock of this warehouse is listed again.
    m_lastQuery = StocktakeQuery{};
    // The fresh query drops any merging and categories of an earlier one; only the full-count flag
    // is carried over.
    m_lastQuery.full = m_fullCount;
    m_lastQuery.warehouse = m_warehouseCode;
    m_lastQuery.company = 登录信息.公司.编号;
    m_hasQuery = true;
    // Bound directly and not through runQuery: the grid shows the parked lines, while m_lastQuery
    // already holds the stock listing to run after a save.
    bindGrid(TemporaryStocktakeLinesSql(number));
}

// Needs no signal blocker, unlike the list of parks, since nothing is connected to this box. The
// empty selection at the end makes PrintSavedStocktake ask for a choice first.
void StocktakeWindow::ListStocktakeHistoryItems()
{
    m_history->clear();
    bool ok = false;
    const QStringList items = ListStocktakeHistory(&ok);
    if (!ok) {
        ShowQueryFailure(MainConnection);
        return;
    }
    m_history->addItems(items);
    m_history->setCurrentIndex(-1);
}

void StocktakeWindow::PrintSavedStocktake()
{
    if (m_history->currentIndex() < 0) {
        Inform(this, T("请先选择要打印的历史盘点单据！"));
        return;
    }
    const QString number = StocktakeHistoryNumber(m_history->currentText());
    PrintStocktakeHistory(number);
    WriteSystemLog(T("打印已存盘点单:") + number);
}

void StocktakeWindow::PrintStocktakeSheet()
{
    // The warehouse name is the one noted with the list in the grid, not what the box shows now;
    // it is empty for a query over several warehouses.
    PrintStocktakeGrid(*m_grid, T("库存盘点一览表"), m_warehouseName);
}

// Collects everything the difference window needs, so that window works on its own copy of the
// count and never reads this grid.
void StocktakeWindow::OpenStocktakeDifferences()
{
    if (refuseUnsaveable())
        return;
    StocktakeHandover handover;
    for (int c = 0; c < m_grid->Cols(); ++c) {
        // The difference grid has no 数量 column. Leaving its width out of the starting ten gives
        // nine, which then line up with the nine columns there.
        if (m_grid->TextMatrix(0, c) != T("数量"))
            handover.widths.push_back(m_grid->ColWidth(c));
    }
    handover.company = selectedCompany();
    handover.warehouse = m_warehouseCode;
    handover.lines = ReadStocktakeLines(*m_grid);
    handover.park = m_park;
    // The callback may be called after this window is gone; QPointer turns null then, where a
    // captured this would dangle.
    QPointer<StocktakeWindow> self(this);
    // After a save the list shows the stock as posted, so that the same
    // differences are never posted twice; a park saved is gone.
    handover.saved = [self] {
        if (!self)
            return;
        if (!self->m_park.isEmpty()) {
            self->m_park.clear();
            // The box of parks is enabled only with its group, so this tells whether 暂存 is
            // checked. If it is not, the list is filled again when the user checks it.
            if (self->m_parked->isEnabled())
                self->ListTemporaryStocktakes();
        }
        if (self->m_hasQuery)
            self->runQuery(self->m_lastQuery);
    };
    ui::OpenWindow(QStringLiteral("StocktakeDifferenceWindow"), ui::OpenMode::Modal, this, std::move(handover));
}

// ---------------------------------------------------------------------------
// StocktakeDifferenceWindow

StocktakeDifferenceWindow::StocktakeDifferenceWindow(const StocktakeHandover &handover, QWidget *parent)
    : QDialog(parent), m_handover(handover)
{
    setObjectName(QStringLiteral("StocktakeDifferenceWindow"));
    setWindowTitle(T("盘盈盘亏信息总汇"));
    auto *outer = new QVBoxLayout(this);
    auto *frame = new QFrame(this);
    frame->setObjectName(T("外形框1"));
    outer->addWidget(frame, 1);
    m_grid = new grid::FlexGrid(frame);
    m_grid->setObjectName(T("DifferenceGrid"));
    SetUpGrid(frame, *m_grid, frame, 0);
    m_grid->BackColorAlternate(0xFDFAF7);
    m_grid->BackColorFixed(0xF8EDE3);
    m_grid->ExtendLastCol(true);
    m_grid->Editable(false);
    m_grid->FormatString(T("编号|名称|规格|单位|平均单价|盈亏金额|发票号|盈亏数量|摘要"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *save = Button(this, "Button_保存", "保存");
    QPushButton *print = Button(this, "Button_打印", "打印");
    QPushButton *cancel = Button(this, "Button_取消", "取消");
    for (QPushButton *b : {save, print, cancel})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { SaveStocktakeDocument(); });
    connect(print, &QPushButton::clicked, this, [this] { PrintStocktakeSummary(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 520);
    // Comes last because it writes into the columns that FormatString set up above.
    listDifferences();
}

void StocktakeDifferenceWindow::listDifferences()
{
    // Stops at the shorter of the two, so a handover without widths leaves the grid's own.
    for (int c = 0; c < m_grid->Cols() && c < int(m_handover.widths.size()); ++c)
        m_grid->ColWidth(c, m_handover.widths[size_t(c)]);
    // Two lists for two uses: the counted lines are checked against the live stock and saved,
    // while the differences are what the user sees and prints.
    m_counted = CountedStocktakeLines(m_handover.lines);
    m_differences = ComputeStocktakeDifferences(m_handover.lines);
    // One row more than there are differences, for the header; difference i goes into row i + 1.
    m_grid->Rows(int(m_differences.size()) + 1);
    for (int i = 0; i < int(m_differences.size()); ++i) {
        const StocktakeDifference &d = m_differences[size_t(i)];
        // The order must match the nine titles given to FormatString in the constructor.
        const QString cells[] = {d.goods, d.name, d.spec, d.unit, d.price, d.amount, d.batch, d.difference, d.remark};
        for (int c = 0; c < 9; ++c)
            m_grid->TextMatrix(i + 1, c, cells[c]);
    }
}

// Checks first and writes last: number, completeness, the park, the live stock, the user's
// consent, the server time, then the document. Each failure returns false and leaves the dialog
// open for another try.
bool StocktakeDifferenceWindow::SaveStocktakeDocument()
{
    // A number drawn by an earlier try that failed or was declined is used again, so that retries
    // do not use up further numbers.
    if (m_number.isEmpty()) {
        const DocumentType &kind = *FindDocumentType(DocumentCode::Stocktake);
        m_number = NextDocumentNumber(kind.counterName, NumberPrefix(), kDocumentNumberWidth, kind.numberTable, true, T("编号"));
        if (m_number.isEmpty()) {
            ShowNumberFailure(kind.counterName);
            return false;
        }
    }
    const QString incomplete = T("出错啦，单据信息不全，请重试或者管理员联系！");
    if (登录信息.员工.编号.isEmpty() || m_handover.warehouse == QLatin1String("-1") || m_handover.warehouse.isEmpty()
        || m_handover.company.isEmpty() || m_counted.empty()) {
        Inform(this, incomplete);
        return false;
    }
    if (!m_handover.park.isEmpty()) {
        // The answer has three cases: no value means the query itself failed, false means the park
        // no longer exists, true lets the save go on. A missing park is taken as already saved,
        // and going on would post the same count twice.
        const std::optional<bool> parked = TemporaryStocktakeExists(MainConnection, m_handover.park);
        if (!parked) {
            ShowQueryFailure(MainConnection);
            return false;
        }
        if (!*parked) {
            Inform(this, ParkedStocktakeSavedText(m_handover.park));
            return false;
        }
    }
    // What the save would post now, and what changed since the query.
    const std::optional<std::vector<double>> live =
        LiveStocktakeQuantities(MainConnection, 登录信息.公司.编号, m_handover.warehouse, m_counted);
    if (!live) {
        ShowQueryFailure(MainConnection);
        return false;
    }
    // Either no difference was listed in the first place, which gets the general message, or
    // differences were listed but the stock as it is now leaves nothing to post, which gets its
    // own text.
    if (!StocktakeWouldPost(m_counted, *live)) {
        Inform(this, m_differences.empty() ? incomplete : StocktakeNothingToPostText());
        return false;
    }
    // The question is built from the lines whose stock changed since the query, so the user learns
    // of them before agreeing.
    if (ui::MsgBox(StocktakeConfirmationText(ChangedStocktakeLines(m_counted, *live)), QString(), ui::Icon::Question,
                   ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return false;
    StocktakeDocument document;
    document.number = m_number;
    document.employee = 登录信息.员工.编号;
    // Two companies go into the document: the one picked in the count window as applicant, and the
    // one of the login for posting, which is also the company the live stock was read for.
    document.applicant = m_handover.company;
    document.warehouse = m_handover.warehouse;
    document.postingCompany = 登录信息.公司.编号;
    document.serverTime = GetServerTime();
    document.today = QDate::currentDate();
    document.park = m_handover.park;
    // An empty time means the server could not be asked; the save stops here, before anything is
    // written.
    if (document.serverTime.isEmpty()) {
        Inform(this, FailureText(T("保存库单信息出错！"), MainConnection));
        return false;
    }
    db::Outcome committed;
    if (const std::optional<QString> failure =
            WriteStocktakeDocument(MainConnection, document, m_counted, &committed)) {
        // The box tells of a restore met by the COMMIT's look-up.
        TakeRestoreNotice(committed);
        Inform(this, *failure);
        return false;
    }
    WriteSystemLog(T("保存盘点") + document.number);
    // Emptied only after the write succeeded, so a further save would draw a new number.
    m_number.clear();
    ShowDone(T("盘点单据保存成功！"), committed, this);
    // Called before the dialog closes, so the count window behind it already lists the stock as
    // posted when the user returns to it.
    if (m_handover.saved)
        m_handover.saved();
    accept();
    return true;
}

// Prints the differences as listed when the window opened; the look at the live stock during a
// save does not change this grid.
void StocktakeDifferenceWindow::PrintStocktakeSummary()
{
    PrintStocktakeGrid(*m_grid, T("库存盘点总汇表"), m_handover.warehouse);
}
