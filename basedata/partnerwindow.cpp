/*
 * Shows the partners of 供应商信息 beside their category tree and maintains both, or hands one partner
 * to a requester when the window was made for a pick request. Partners (级别 1) and categories (级别
 * 0) are rows of one table, tied together by 上级. A double click in the tree builds a query that
 * bindList runs through m_list into the grid; toolbar captions are routed to commands that act on
 * the current row or node. A deletion or category change goes to the database first and is then
 * shown, logged and announced. The window classes must be registered before they are opened by
 * name.
 */
#include "basedata/partnerwindow.h"

#include "basedata/goodsicons.h"
#include "basedata/listwindowparts.h"
#include "basedata/namedialog.h"
#include "basedata/partnereditwindow.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/typedtext.h"
#include "components/ui/windowregistry.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/numbering.h"
#include "services/openers.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"
#include "widgets/gridsetup.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace basedata {

// These names are the keys under which RegisterPartnerWindows enters the windows and by which they
// are opened. The constructor also uses the first two as object names.
QString PartnerWindowClass() { return QStringLiteral("PartnerWindow"); }
QString PartnerPickerWindowClass() { return QStringLiteral("PartnerPickerWindow"); }
QString PartnerEditWindowClass() { return QStringLiteral("PartnerEditWindow"); }

namespace {

// The column order matters: 编号 is read as column 0 and 名称 as column 1 by the commands below. The
// text ends inside the WHERE clause so that ListCategoryPartners can append a further condition
// before kPartnerOrder.
const QString kPartnerListQuery = QStringLiteral(
    "SELECT  编号,名称, 联系人, 手机, 电话, 传真, 银行帐号, 地址, 备注 FROM  供应商信息 where 级别=1");
// Partners in the order they were added.
const QString kPartnerOrder = QStringLiteral(" ORDER BY ID");
// Categories live in the partners' own table, so 级别=0 is what keeps partners out of the tree.
const QString kCategoryQuery = QStringLiteral("select 编号,上级,名称 from 供应商信息 where 级别=0 order by ID");
constexpr int kUnknownPartnerCategoryData = 10000; // "未知所有伙伴"

constexpr qint64 kAlternateBack = 0x00FDFAF7;

// The toolbar's buttons share the goods window's pictures.
QIcon ToolbarIcon(const QString &caption)
{
    // Keys are this window's captions, values the goods window's captions whose pictures are
    // borrowed. 进货记录 and 销售记录 share one picture.
    static const QHash<QString, QString> same = {
        {QStringLiteral("添加"), QStringLiteral("添加物品")},   {QStringLiteral("修改"), QStringLiteral("修改物品")},
        {QStringLiteral("删除"), QStringLiteral("删除物品")},   {QStringLiteral("进货记录"), QStringLiteral("流动明细")},
        {QStringLiteral("销售记录"), QStringLiteral("流动明细")}, {QStringLiteral("打印"), QStringLiteral("隐藏商品")},
    };
    // A caption without an entry, such as 添加分类, is looked up under its own name.
    return GoodsToolbarIcon(same.value(caption, caption));
}

using ui::Inform;

bool Ask(const QString &text, QWidget *parent)
{
    // Any answer other than Yes counts as a refusal.
    return ui::MsgBox(text, QString(), ui::Icon::Question, ui::Buttons::YesNo, parent) == ui::Answer::Yes;
}

// Counts the rows of a query; -1 when it failed (the failure was shown).
int CountRows(const QString &sql)
{
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return -1;
    }
    // An empty result counts as 0. Callers must tell 0 from -1: a delete may go ahead on 0 but has
    // to stop on -1.
    const int n = rs.Eof() ? 0 : rs.Fields(0).ToInt();
    rs.Close();
    return n;
}

} // namespace

QPointer<QWidget> OpenPartnerPicker(QWidget *opener, PickerCallback callback)
{
    // Registering here lets a picker open even if no other code has registered the partner windows
    // yet; a repeated call does no harm.
    RegisterPartnerWindows();
    return OpenPickerWindow(PartnerPickerWindowClass(), opener, PickArgs{std::move(callback)});
}

// Whether a request is given settles the window's role for its whole life, because m_pick is
// const. The order in the body matters: buildWindow creates the toolbar, grid and tree that the
// later steps use.
PartnerWindow::PartnerWindow(const PickArgs *request, QWidget *parent)
    : QDialog(parent), m_pick(request ? PickRequest(*request, parent) : PickRequest())
{
    setObjectName(request ? PartnerPickerWindowClass() : PartnerWindowClass());
    setWindowTitle(QStringLiteral("合作伙伴资料"));
    MakeSizableWindow(this);
    // The recordset needs its connection before LoadPartnerList opens it for the first time.
    m_list.ActiveConnection(&MainConnection);
    buildWindow();
    // A picker only chooses partners, so the buttons that change data are hidden; the ones for
    // dealings and leaving stay.
    if (isPicker())
        HideMaintenanceButtons(m_toolBar, {QStringLiteral("添加分类"), QStringLiteral("修改分类"),
                                           QStringLiteral("删除分类"), QStringLiteral("添加"), QStringLiteral("修改"),
                                           QStringLiteral("删除")});
    LoadPartnerList();
    // Row 0 is the heading. Making it current means that no partner is selected at the start, and
    // the commands that need one test for a row above 0.
    m_grid->Row(0);
    LoadPartnerCategoryTree();
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
    // Categories changed in another partner window (or picker) show here.
    OnBaseDataChanged(this, [this](const QString &table) {
        // Changes to other tables are ignored. The refill goes through RefillTreeKeepingView
        // because LoadPartnerCategoryTree alone clears the tree; the partner list is not reloaded
        // here.
        if (table == QStringLiteral("供应商信息"))
            RefillTreeKeepingView(m_tree, [this] { LoadPartnerCategoryTree(); });
    });
}

// bindList leaves m_list open after a listing, so it is closed together with the window.
PartnerWindow::~PartnerWindow() { m_list.Close(); }

void PartnerWindow::buildWindow()
{
    QVBoxLayout *outer = NewWindowColumn(this);
    // A caption is more than a label: RunPartnerToolbarCommand compares it to choose the command,
    // ToolbarIcon looks up the picture by it and toolBarButton finds the action by it. A renamed
    // caption has to change in all these places.
    const QStringList captions = {QStringLiteral("添加分类"), QStringLiteral("修改分类"), QStringLiteral("删除分类"),
                                  QString(),
                                  QStringLiteral("添加"),     QStringLiteral("修改"),     QStringLiteral("删除"),
                                  QStringLiteral("打印"),     QString(),
                                  QStringLiteral("进货记录"), QStringLiteral("销售记录"), QString(),
                                  QStringLiteral("退出")};
    m_toolBar = NewCaptionToolBar(
        this, captions, [this](const QString &caption) { RunPartnerToolbarCommand(caption); }, ToolbarIcon);
    outer->addWidget(m_toolBar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    body->setSpacing(6);
    m_tree = NewCategoryTree(this, 200);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { ListCategoryPartners(item); });
    body->addWidget(m_tree);
    m_gridFrame = new QFrame(this);
    m_gridFrame->setObjectName(QStringLiteral("外形框1"));
    body->addWidget(m_gridFrame, 1);
    outer->addLayout(body, 1);
    resize(900, 560);

    m_grid = new grid::FlexGrid(m_gridFrame);
    m_grid->setObjectName(QStringLiteral("Grid_合作伙伴"));
    SetUpGrid(m_gridFrame, *m_grid, m_gridFrame, 0);
    m_grid->AutoResize(true);
    m_grid->BackColorAlternate(kAlternateBack);
    m_grid->ExtendLastCol(true);
    // The direct connection runs hideNumberColumn inside the grid's own signal, so the column is
    // hidden before the refreshing call goes on.
    connect(m_grid, &grid::FlexGrid::AfterDataRefresh, this, [this] { hideNumberColumn(); }, Qt::DirectConnection);
    connect(m_grid, &grid::FlexGrid::DblClick, this, [this] { OpenOrPickPartner(); });
}

QAction *PartnerWindow::toolBarButton(const QString &caption) const
{
    // Relies on the action's object name being "Button_" plus the caption; the result is null when
    // no action has that name.
    return m_toolBar->findChild<QAction *>(QStringLiteral("Button_") + caption);
}

// ---------------------------------------------------------------- lists

void PartnerWindow::LoadPartnerCategoryTree()
{
    // Clearing deletes the items, so a QTreeWidgetItem pointer taken before this call must not be
    // used after it.
    m_tree->clear();
    FillTreeFromQuery(QStringLiteral("所有伙伴"), m_tree, kCategoryQuery, kUnknownPartnerCategoryData);
    if (QTreeWidgetItem *root = m_tree->topLevelItem(0))
        root->setExpanded(true);
}

void PartnerWindow::bindList(const QString &sql)
{
    QueryText = sql;
    // The grid is emptied before the query runs. If Open fails, the list stays empty instead of
    // showing the previous category's partners under the new choice.
    m_grid->Clear();
    if (!m_list.Open(QueryText))
        return;
    m_grid->DataSource(m_list);
}

void PartnerWindow::LoadPartnerList() { bindList(kPartnerListQuery + kPartnerOrder); }

void PartnerWindow::ListCategoryPartners(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The root stands for all partners and has no row of its own to filter by.
    if (item == m_tree->topLevelItem(0)) {
        LoadPartnerList();
        return;
    }
    // The node carries its 编号 as an integer, which is turned back into text because 上级 is compared
    // as quoted text. Data 12 gives "... where 级别=1 and 上级='12' ORDER BY ID". This round trip
    // needs codes that are plain integers without leading zeros.
    bindList(kPartnerListQuery + QStringLiteral(" and 上级=")
             + db::SqlQuote(QString::number(item->data(0, kItemDataRole).toInt())) + kPartnerOrder);
}

void PartnerWindow::hideNumberColumn()
{
    // The column is found by its heading, not by position. Hiding it does not remove it:
    // TextMatrix(row, 0) still yields the 编号 on which the commands depend.
    for (int c = 0; c < m_grid->Cols(); ++c)
        if (m_grid->TextMatrix(0, c) == QStringLiteral("编号"))
            m_grid->ColHidden(c, true);
}

// ---------------------------------------------------------------- partners

void PartnerWindow::OpenOrPickPartner()
{
    // MouseRow filters out double clicks on the heading or outside the rows, and Row makes sure
    // that a data row is current. Both are needed, as the code below reads the current row and not
    // the one under the mouse.
    if (m_grid->MouseRow() <= 0 || m_grid->Row() <= 0)
        return;
    const int row = m_grid->Row();
    if (isPicker()) {
        const QStringList texts{m_grid->TextMatrix(row, 0), m_grid->TextMatrix(row, 1), QString(), QString()};
        // The picker closes only when Hand reports success; otherwise it stays open.
        if (m_pick.Hand(this, texts))
            close();
        return;
    }
    openEditor(true);
}

void PartnerWindow::openEditor(bool withCurrentRow)
{
    // An empty 编号 makes the editor add a partner, a filled one makes it modify that partner.
    // Callers passing true must first have checked that a data row is current.
    PartnerEditArgs args;
    if (withCurrentRow) {
        if (ui::IsWindowLoaded(PartnerEditWindowClass()))
            Inform(this, QStringLiteral("正在修改或添加供应商,请处理完后再操作!"));
        else
            args.编号 = m_grid->TextMatrix(m_grid->Row(), 0);
    }
    ui::OpenWindow(PartnerEditWindowClass(), ui::OpenMode::Modeless, this, args);
}

void PartnerWindow::DeletePartner()
{
    const int row = m_grid->Row();
    if (row <= 0) {
        Inform(this, QStringLiteral("请先选择合作伙伴！"));
        return;
    }
    if (!Ask(QStringLiteral("是否删除该伙伴信息！"), this))
        return;
    const QString code = m_grid->TextMatrix(row, 0);
    const QString name = m_grid->TextMatrix(row, 1);
    const QString quoted = db::SqlQuote(code);
    // A partner named by documents stays: the documents would lose it.
    const QString referenced = QStringLiteral("SELECT COUNT(*) FROM 库单信息 WHERE 供应商编号=") + quoted;
    // This first count exists for the message: it lets the user be told why the partner has to
    // stay. On -1 the method just returns, since CountRows has already shown the failure.
    const int documents = CountRows(referenced);
    if (documents < 0)
        return;
    if (documents > 0) {
        Inform(this, QStringLiteral("该伙伴已有单据,不允许删除！"));
        return;
    }
    // The document check is repeated inside the DELETE, so a document saved between the count and
    // this statement still protects the partner. 级别=1 keeps the statement from ever removing a
    // category.
    SharedCommandText = QStringLiteral("DELETE FROM [供应商信息] WHERE [编号]=") + quoted
        + QStringLiteral(" AND 级别=1 AND NOT EXISTS (SELECT 1 FROM 库单信息 WHERE 库单信息.供应商编号 = 供应商信息.编号)");
    QVariant affected;
    if (!MainConnection.Execute(SharedCommandText, &affected)) {
        Inform(this, QStringLiteral("删除合作伙伴出错了:\r\n") + MainConnection.ErrorDescription());
        return;
    }
    // No affected row can mean two things: a document blocked the delete, or the partner was
    // already gone. Counting again tells them apart.
    if (affected.toLongLong() < 1 && CountRows(referenced) > 0) {
        // A document named it meanwhile.
        Inform(this, QStringLiteral("该伙伴已有单据,不允许删除！"));
        return;
    }
    // Reached also when the partner had already been deleted elsewhere. Its row then leaves the
    // list too, but nothing is logged or announced, because this window deleted nothing.
    m_grid->RemoveItem(row);
    if (affected.toLongLong() > 0) {
        WriteSystemLog(QStringLiteral("删除合作伙伴:") + name);
        NotifyBaseDataChanged(QStringLiteral("供应商信息"), this);
    }
}

void PartnerWindow::showDealings(int kind)
{
    const int row = m_grid->Row();
    if (row <= 0) {
        Inform(this, QStringLiteral("请先选中想查看的供应商."));
        return;
    }
    const QString code = m_grid->TextMatrix(row, 0);
    const QString name = m_grid->TextMatrix(row, 1);
    // The log line is written before the date dialog opens, so a query that the user then cancels
    // is logged as well.
    WriteSystemLog(kind == 0 ? QStringLiteral("查看") + name + QStringLiteral("的进货记录")
                             : QStringLiteral("查看销售给") + name + QStringLiteral("的记录"));
    OpenPartnerDealings(code, name, kind, this);
}

void PartnerWindow::RunPartnerToolbarCommand(const QString &caption)
{
    if (caption == QStringLiteral("添加"))
        openEditor(false);
    else if (caption == QStringLiteral("修改")) {
        // Without this test openEditor would read the heading's text as the partner's 编号.
        if (m_grid->Row() > 0)
            openEditor(true);
    } else if (caption == QStringLiteral("删除"))
        DeletePartner();
    else if (caption == QStringLiteral("进货记录"))
        showDealings(0);
    else if (caption == QStringLiteral("销售记录"))
        showDealings(1);
    else if (caption == QStringLiteral("添加分类"))
        AddCategory();
    else if (caption == QStringLiteral("修改分类"))
        ModifyCategory();
    else if (caption == QStringLiteral("删除分类"))
        DeleteCategory();
    else if (caption == QStringLiteral("退出"))
        close();
}

// ---------------------------------------------------------------- categories

QTreeWidgetItem *PartnerWindow::selectedCategory() const
{
    // Returns null unless the current node stands for a real category row, so modify and delete
    // need just one test. No selection, the root and the orphans' node all give null.
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item == m_tree->topLevelItem(0))
        return nullptr;
    // The node of the orphans is no row of the table.
    if (item->parent() == m_tree->topLevelItem(0) && item->data(0, kItemDataRole).toInt() == kUnknownPartnerCategoryData
        && item->text(0).startsWith(QStringLiteral("未知")))
        return nullptr;
    return item;
}

void PartnerWindow::AddCategory()
{
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    QTreeWidgetItem *parent = m_tree->currentItem();
    if (!parent)
        parent = root;
    // The new category goes below the current node, or below the root when none is current.
    // Top-level categories store the text "0" as their 上级.
    const QString upper = parent == root ? QStringLiteral("0")
                                         : QString::number(parent->data(0, kItemDataRole).toInt());
    const ui::InputAnswer answer =
        ui::InputBox(QStringLiteral("请输入新分类名称"), QStringLiteral("添加分类"), QString(), this);
    const QString name = TrimSpaces(answer.text);
    if (!answer.accepted || name.isEmpty())
        return;
    // The number is requested only after a usable name has been entered, so a cancelled or blank
    // input returns before numbering is touched.
    const QString number = NextDocumentNumber(QStringLiteral("供应商信息"), QStringLiteral("15"), 4,
                                              QStringLiteral("供应商信息"), true, QStringLiteral("编号"));
    if (number.isEmpty()) {
        ShowNumberFailure(QStringLiteral("供应商信息"));
        return;
    }
    SharedCommandText = NullifyEmptySqlValues(QStringLiteral("INSERT INTO 供应商信息([编号],[名称],[上级],[级别]) VALUES (")
                                              + db::SqlQuote(number) + QLatin1Char(',') + db::SqlQuote(name)
                                              + QLatin1Char(',') + db::SqlQuote(upper) + QStringLiteral(",0)"));
    if (!MainConnection.Execute(SharedCommandText)) {
        Inform(this, QStringLiteral("添加分类出错了:\r\n") + MainConnection.ErrorDescription());
        return;
    }
    if (parent) {
        // The node is added by hand with the new number as its data, which spares a reload and
        // lets later commands find the row by it. An empty tree has no parent to add to, but the
        // row is stored all the same.
        parent->addChild(NewTreeItem(name, 0, number.toInt()));
        parent->setExpanded(true);
    }
    WriteSystemLog(QStringLiteral("添加合作伙伴分类:") + name);
    NotifyBaseDataChanged(QStringLiteral("供应商信息"), this);
}

void PartnerWindow::ModifyCategory()
{
    QTreeWidgetItem *item = selectedCategory();
    if (!item) {
        Inform(this, QStringLiteral("请先选择要修改的分类"));
        return;
    }
    const QString oldName = item->text(0);
    const ui::InputAnswer answer =
        ui::InputBox(QStringLiteral("请输入新分类名称"), QStringLiteral("修改分类"), oldName, this);
    if (!answer.accepted || RefuseBlankName(answer.text, this))
        return;
    const QString name = TrimSpaces(answer.text);
    // 级别=0 restricts the rename to categories, even if a partner carried the same code.
    const QString sql = QStringLiteral("UPDATE [供应商信息] SET [名称] =") + db::SqlQuote(name)
        + QStringLiteral(" WHERE [编号] = ") + db::SqlQuote(QString::number(item->data(0, kItemDataRole).toInt()))
        + QStringLiteral(" AND 级别=0");
    QVariant affected;
    // An UPDATE that matches no row succeeds without an error text. It is treated as a failure
    // too, and the empty description then selects the message that the category no longer exists.
    if (!MainConnection.Execute(sql, &affected) || affected.toLongLong() < 1) {
        const QString error = MainConnection.ErrorDescription();
        Inform(this, QStringLiteral("修改分类出错了:\r\n") + (error.isEmpty() ? QStringLiteral("该分类已不存在。") : error));
        return;
    }
    WriteSystemLog(QStringLiteral("修改合作伙伴分类:") + oldName + QStringLiteral("->") + name);
    // The node is renamed only after the database accepted the name, so a failed update leaves the
    // old text standing.
    item->setText(0, name);
    NotifyBaseDataChanged(QStringLiteral("供应商信息"), this);
}

void PartnerWindow::DeleteCategory()
{
    QTreeWidgetItem *item = selectedCategory();
    if (!item) {
        Inform(this, QStringLiteral("请先选择要删除的分类"));
        return;
    }
    const QString name = item->text(0);
    if (!Ask(QStringLiteral("即将删除") + name + QStringLiteral("分类，请确认。"), this))
        return;
    const QString code = db::SqlQuote(QString::number(item->data(0, kItemDataRole).toInt()));
    // Partners and sub-categories would be left without their category.
    const int members = CountRows(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 上级=") + code);
    if (members < 0)
        return;
    if (members > 0) {
        Inform(this, QStringLiteral("该分类下仍有伙伴或子分类不允许删除！"));
        return;
    }
    // The emptiness test is part of the DELETE, so a member filed here after the count still
    // prevents it. The alias 成员 separates the rows searched from the row being deleted.
    SharedCommandText = QStringLiteral("DELETE FROM 供应商信息 WHERE 编号=") + code
        + QStringLiteral(" AND 级别=0 AND NOT EXISTS (SELECT 1 FROM 供应商信息 AS 成员 WHERE 成员.上级 = ") + code
        + QLatin1Char(')');
    QVariant affected;
    if (!MainConnection.Execute(SharedCommandText, &affected)) {
        Inform(this, QStringLiteral("删除分类出错了:\r\n") + MainConnection.ErrorDescription());
        return;
    }
    if (affected.toLongLong() < 1 && CountRows(QStringLiteral("SELECT COUNT(*) FROM 供应商信息 WHERE 上级=") + code) > 0) {
        Inform(this, QStringLiteral("该分类下仍有伙伴或子分类不允许删除！"));
        return;
    }
    // Deleting the item also takes it out of the tree. The log line below still works because the
    // name was copied before.
    delete item;
    WriteSystemLog(QStringLiteral("删除合作伙伴分类:") + name);
    NotifyBaseDataChanged(QStringLiteral("供应商信息"), this);
}

// ---------------------------------------------------------------- dealings

void OpenPartnerDealings(const QString &编号, const QString &名称, int kind, QWidget *parent)
{
    PartnerDealingsRequest request;
    request.编号 = 编号;
    request.名称 = 名称;
    request.kind = kind;
    // The date dialog and then the list belong to the opener's window.
    QPointer<QWidget> owner(parent ? parent->window() : nullptr);
    // The owner is held in a QPointer because its window may be destroyed before the timer fires;
    // owner.data() is then null and not a dangling pointer.
    GoodsMovementArgs dates;
    dates.caption = QStringLiteral("进货日期");
    // The handler owns a copy of the request with partner and kind filled in. It is mutable so
    // that the chosen range can be added before the copy is passed on to the timer.
    dates.onRange = [request, owner](const QString &start, const QString &end) mutable {
        request.start = start;
        request.end = end;
        // Opened once the date dialog's handler has returned.
        QTimer::singleShot(0, [request, owner] {
            ui::OpenWindow(QStringLiteral("PartnerDealingsWindow"), ui::OpenMode::Modal, owner.data(), request);
        });
    };
    // This call comes last because the dialog takes its handler from `dates`, which has to be
    // complete by then.
    ui::OpenWindow(QStringLiteral("GoodsMovementQueryWindow"), ui::OpenMode::Modal, parent, dates);
}

// ---------------------------------------------------------------- registry

void RegisterPartnerWindows()
{
    // The test keeps a second call from registering the editor again.
    if (!ui::IsWindowAvailable(PartnerEditWindowClass()))
        ui::RegisterWindow(PartnerEditWindowClass(), [](QWidget *parent, const ui::WindowArgs &args) {
            return new PartnerEditWindow(args.get<PartnerEditArgs>(), parent);
        });
    // One factory serves both names: a non-null request yields a picker, a null one the browse
    // window.
    RegisterPickerWindows(PartnerWindowClass(), PartnerPickerWindowClass(),
                          [](const PickArgs *request, QWidget *parent) { return new PartnerWindow(request, parent); });
}

} // namespace basedata
