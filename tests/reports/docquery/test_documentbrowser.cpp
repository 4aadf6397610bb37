// The document browsers and the query dialog: opening a listed document,
// the merged lines of 转出库单, the permission refusals, 查找单据, deleting
// and reversing from the browser, and the road from the main window's menu.

#include "components/db/command.h"
#include "components/grid/flexgrid.h"
#include "documents/approvalwindow.h"
#include "documents/documentkinds.h"
#include "documents/documentremoval.h"
#include "documents/entrywindow.h"
#include "documents/stockposting.h"
#include "documents/stocktakeprint.h"
#include "reports/documentbrowser.h"
#include "reports/documentview.h"
#include "services/openers.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "shell/warehousemainwindow.h"
#include "tests/reports/docquery/docquerytest.h"
#include "tests/support/pgrelay.h"
#include "tests/support/pinnedlists.h"
#include "tests/support/recordingwindows.h"

#include <QAction>
#include <QImage>

#include <algorithm>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace docquerytest;

namespace {

template <typename T>
T *Loaded(const char *cls)
{
    return dynamic_cast<T *>(ui::LoadedWindow(QString::fromLatin1(cls)));
}

void Trigger(QWidget *w, const QString &name)
{
    QAction *a = w ? w->findChild<QAction *>(name) : nullptr;
    ASSERT_NE(a, nullptr) << S(name);
    a->trigger();
}

int RowOf(grid::FlexGrid *g, const QString &number)
{
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 1) == number)
            return r;
    return -1;
}

QStringList Listed(grid::FlexGrid *g)
{
    QStringList numbers;
    for (int r = 1; r < g->Rows(); ++r)
        numbers << g->TextMatrix(r, 1);
    numbers.sort();
    return numbers;
}

// Opens the browser of `kind` over the criteria given, as the dialog does.
DocumentListWindow *OpenList(DocumentListKind kind, int group, const QString &warehouse = Q("-1"))
{
    DocumentListCriteria c;
    c.start = QDate(2024, 1, 1);
    c.end = QDate(2024, 1, 31);
    c.warehouse = warehouse;
    c.group = group;
    ui::OpenWindow(Q(kind == DocumentListKind::Browser ? "DocumentBrowserWindow" : "MyDocumentsWindow"),
                   ui::OpenMode::Modeless, nullptr, c);
    return Loaded<DocumentListWindow>(kind == DocumentListKind::Browser ? "DocumentBrowserWindow"
                                                                        : "MyDocumentsWindow");
}

// Stand-ins for the approval windows: each remembers the number it was
// given when it was created.
QHash<QString, QString> &ShownNumbers()
{
    static QHash<QString, QString> shown;
    return shown;
}

void RegisterStandInViews()
{
    for (const DocumentKind &kind : DocumentKinds()) {
        const QString cls = ApprovalWindowClass(kind.code);
        if (cls.isEmpty())
            continue;
        ui::RegisterWindow(cls, [cls](QWidget *parent, const ui::WindowArgs &args) {
            auto *w = new QWidget(parent, Qt::Window);
            w->setObjectName(cls);
            ShownNumbers()[cls] = args.get<ApprovalArgs>().number;
            return w;
        });
    }
}

// A processed stock-in of today, handled by 张三, its lines posted.
void StorePostedStockInOfToday(UiFixture &f, const QString &number, const std::vector<Line> &lines)
{
    StoreDocument(f.c(), number, 1, QString(), 0, QString(), lines, 1);
    Exec(f.c(), Q("UPDATE 库单信息 SET 用户时间 = ?, 经手人 = '1000002' WHERE 编号 = ?"),
         {QDate::currentDate().toString(Q("yyyy-MM-dd")), number});
    ASSERT_TRUE(MainConnection.BeginTrans());
    ASSERT_FALSE(PostStoredDocumentLines(number));
    ASSERT_TRUE(MainConnection.CommitTrans());
}

// 仓库管理 › 单据查询 → 查询 (this month's documents): the browser.
DocumentListWindow *BrowserFromTheMenu(WarehouseMainWindow &main)
{
    QAction *menu = main.findChild<QAction *>(Q("仓库管理/单据查询"));
    EXPECT_NE(menu, nullptr);
    if (!menu)
        return nullptr;
    menu->trigger();
    auto *dialog = Loaded<DocumentQueryWindow>("DocumentQueryWindow");
    EXPECT_NE(dialog, nullptr);
    if (!dialog)
        return nullptr;
    EXPECT_EQ(dialog->windowTitle(), Q("单据查询"));
    Click(dialog, "Button_查询");
    UiFixture::Flush();
    return Loaded<DocumentListWindow>("DocumentBrowserWindow");
}

// The main window's button 我的单据 → 查询 (this month's documents): my
// documents.
DocumentListWindow *MyDocumentsFromTheButton(WarehouseMainWindow &main)
{
    Click(&main, "超级按钮48");
    auto *dialog = Loaded<DocumentQueryWindow>("DocumentQueryWindow");
    EXPECT_NE(dialog, nullptr);
    if (!dialog)
        return nullptr;
    Click(dialog, "Button_查询");
    UiFixture::Flush();
    return Loaded<DocumentListWindow>("MyDocumentsWindow");
}

// The numbers listed, in row order.
QStringList InOrder(grid::FlexGrid *g)
{
    QStringList numbers;
    for (int r = 1; r < g->Rows(); ++r)
        numbers << g->TextMatrix(r, 1);
    return numbers;
}

int ColumnTitled(grid::FlexGrid *g, const QString &title)
{
    for (int c = 0; c < g->Cols(); ++c)
        if (g->TextMatrix(0, c) == title)
            return c;
    return -1;
}

// Two clicks on a column's title: sorted by it, descending.
void SortDescendingBy(grid::FlexGrid *g, const QString &title)
{
    const int col = ColumnTitled(g, title);
    ASSERT_GE(col, 0) << S(title);
    QHeaderView *header = g->view()->horizontalHeader();
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2));
    ASSERT_EQ(g->SortColumn(), col);
}

// A click on a row, as a user picks a document (the right button also
// opens the pop-up menu).
void ClickRow(grid::FlexGrid *g, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QTableView *view = g->view();
    const QModelIndex index = view->model()->index(row - 1, 1);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), button, {}, view->visualRect(index).center());
}

// Where a row is drawn in the list's viewport.
QRect RowOnScreen(grid::FlexGrid *g, int row)
{
    QTableView *view = g->view();
    return QRect(0, view->rowViewportPosition(row - 1), view->viewport()->width(), view->rowHeight(row - 1));
}

// True when the row as drawn has red text, as the reversed mark looks,
// whether the row is selected or not.
bool DrawnRed(grid::FlexGrid *g, int row)
{
    const QImage shot = g->view()->viewport()->grab().toImage();
    const QRect line = RowOnScreen(g, row).intersected(shot.rect());
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    return false;
}

// Processed stock-ins of today by 张三, each with its own amount; sorted by
// 金额 descending they come as RKD713, RKD711, RKD715, RKD712, RKD714.
void StoreFiveStockInsOfToday(UiFixture &f)
{
    const std::pair<const char *, int> amounts[] = {
        {"RKD711", 40}, {"RKD712", 20}, {"RKD713", 50}, {"RKD714", 10}, {"RKD715", 30}};
    for (const auto &[number, amount] : amounts) {
        StorePostedStockInOfToday(f, Q(number), {{Q("13000010"), 1, 2, Q("B1")}});
        Exec(f.c(), Q("UPDATE 库单信息 SET 现付金额 = 0, 记账 = ? WHERE 编号 = ?"), {amount, Q(number)});
    }
}

class BrowserFixture : public UiFixture {
public:
    explicit BrowserFixture(db::Dialect dialect = db::Dialect::SQLite, const QStringList &codes = {Q("37")})
        : UiFixture(dialect)
    {
        if (!ok())
            return;
        SignIn(Q("1000002"), codes);
        AddDocuments(c());
        RegisterDocumentQueryWindows();
    }
};

} // namespace

TEST(DocumentView, OpensTheWindowOfTheTypeAndNothingElse)
{
    BrowserFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterStandInViews();
    ShownNumbers().clear();
    // A stocktake opens no window: the stocktake viewer prints it.
    static QStringList printed;
    printed.clear();
    SetStocktakeViewer([](const QString &number) { printed << number; });
    int highest = 0;
    for (const DocumentKind &kind : DocumentKinds()) {
        SCOPED_TRACE(kind.code);
        highest = std::max(highest, kind.code);
        const QString number = Q("N") + QString::number(kind.code);
        OpenDocumentView(QString::number(kind.code), number);
        const QString cls = ApprovalWindowClass(kind.code);
        EXPECT_EQ(!cls.isEmpty(), kind.view == StoredView::ApprovalWindow);
        if (cls.isEmpty())
            continue;
        EXPECT_TRUE(ui::IsWindowLoaded(cls));
        EXPECT_EQ(ShownNumbers().value(cls), number);
    }
    // Only the windows of the types above were opened: requisitions and
    // stocktakes have none, and a code no kind has opens nothing.
    const int opened = int(ShownNumbers().size());
    for (const QString &other : {Q("4"), Q("6"), Q("x"), Q("01"), Q(" 1"), Q(""), QString::number(highest + 1)})
        OpenDocumentView(other, Q("N99"));
    EXPECT_EQ(int(ShownNumbers().size()), opened);
    EXPECT_EQ(printed, (QStringList{Q("N6"), Q("N99")}));

    // A second document of an open type: the message, the first stays.
    f.boxes.ExpectMessage(Q("正在查看其它单据,请处理完后再操作!"), ui::Answer::OK);
    OpenDocumentView(Q("1"), Q("N100"));
    EXPECT_EQ(ShownNumbers().value(Q("StockInApprovalWindow")), Q("N1"));
    for (const DocumentKind &kind : DocumentKinds())
        if (!ApprovalWindowClass(kind.code).isEmpty())
            ui::UnregisterWindow(ApprovalWindowClass(kind.code));
}

TEST(DocumentBrowser, TreeSearchFormatsAndTheHeaderRow)
{
    BrowserFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    RegisterStandInViews();
    ShownNumbers().clear();
    DocumentListWindow *w = OpenList(DocumentListKind::Browser, 1);
    ASSERT_NE(w, nullptr);
    grid::FlexGrid *g = w->listGrid();
    EXPECT_EQ(w->windowTitle(), Q("单据查询"));
    EXPECT_EQ(Listed(g), (QStringList{Q("CGD002"), Q("RKD006"), Q("RKD123"), Q("中文001")}));
    EXPECT_EQ(w->statusText(1), Q("金额总计:40"));
    for (int c = 0; c < g->Cols(); ++c)
        EXPECT_EQ(g->ColHidden(c), g->TextMatrix(0, c) == Q("单据类型") || g->TextMatrix(0, c) == Q("状态"));
    // The reversed document is red, the others are not.
    const int reversed = RowOf(g, Q("CGD002"));
    const int processed = RowOf(g, Q("RKD123"));
    EXPECT_EQ(g->Cell(grid::CellProperty::ForeColor, reversed, 1).toLongLong(), 255); // red
    EXPECT_NE(g->Cell(grid::CellProperty::ForeColor, processed, 1).toLongLong(), 255);

    // The tree: a state item lists, a group with states leaves the list.
    QTreeWidgetItem *root = w->tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 7);
    EXPECT_EQ(root->child(0)->text(0), Q("申领单据"));
    EXPECT_EQ(root->child(0)->childCount(), 2); // no 未处理 in the browser
    w->tree()->setCurrentItem(root->child(0)->child(0));
    EXPECT_EQ(Listed(g), QStringList{Q("SLD001")});
    w->tree()->setCurrentItem(root->child(1));
    EXPECT_EQ(Listed(g), QStringList{Q("SLD001")});
    w->tree()->setCurrentItem(root->child(6)); // 报损单据
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(w->statusText(1), Q("金额总计:0"));

    // Two bytes search nothing, three do.
    w->searchBox()->setText(Q("中"));
    EXPECT_EQ(g->Rows(), 1);
    w->searchBox()->setText(Q("中文"));
    EXPECT_EQ(Listed(g), QStringList{Q("中文001")});

    // A double click on the title row opens nothing; on a row its window.
    QTableView *view = g->view();
    QHeaderView *header = view->horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_TRUE(ShownNumbers().isEmpty());
    const QModelIndex index = view->model()->index(0, 1);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    EXPECT_EQ(ShownNumbers().value(Q("StockInApprovalWindow")), Q("中文001"));
    for (const DocumentKind &kind : DocumentKinds())
        if (!ApprovalWindowClass(kind.code).isEmpty())
            ui::UnregisterWindow(ApprovalWindowClass(kind.code));
}

TEST(DocumentBrowser, MergedOutboundLines)
{
    FOR_EACH_BACKEND(dialect)
    {
        BrowserFixture f(dialect, {Q("37"), Q("59")});
        ASSERT_TRUE(f.ok()) << f.error();
        // Two documents with the same goods and batch: 3 at 2 and 4 at 3;
        // the batch is held by two companies.
        StoreDocument(f.c(), Q("CKD100"), 2, QString(), 0, QString(), {{Q("13000010"), -3, 2, Q("B1")}}, 1);
        StoreDocument(f.c(), Q("CKD101"), 2, QString(), 0, QString(), {{Q("13000010"), -4, 3, Q("B1")}}, 1);
        Exec(f.c(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                      "('20001', '80001', '13000010', 'B1', 9, 2), ('20002', '80001', '13000010', 'B1', 5, 2)"));
        const QStringList rows =
            f.Rows(MergedOutboundLinesQuery({Q("CKD100"), Q("CKD101")}, Q("20001")));
        ASSERT_EQ(rows.size(), 1) << S(rows.join(u'\n'));
        const QStringList fields = rows[0].split(u'|');
        EXPECT_EQ(fields[1], Q("13000010"));
        EXPECT_EQ(fields[5].toDouble(), 7);
        EXPECT_NEAR(fields[6].toDouble(), 2.5714, 0.0001);
        EXPECT_EQ(fields[7].toDouble(), 18);
        EXPECT_EQ(fields[10].toDouble(), 9);

        // 转出库单 › 其它出库 over the selected rows opens the stock-out with
        // the merged lines of those rows only.
        DocumentListWindow *w = OpenList(DocumentListKind::Browser, 2, Q("80001"));
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->listGrid();
        ASSERT_EQ(Listed(g), (QStringList{Q("CKD100"), Q("CKD101")}));
        g->view()->selectionModel()->select(g->view()->model()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Trigger(w, Q("Menu_其它出库"));
        auto *out = Loaded<EntryWindow>("StockOutWindow");
        ASSERT_NE(out, nullptr);
        grid::FlexGrid *lines = out->lineGrid(0);
        ASSERT_EQ(lines->Rows(), 2) << "one merged line";
        EXPECT_EQ(lines->TextMatrix(1, out->ColumnByTitle(Q("编号"))), Q("13000010"));
        const QString quantity = lines->TextMatrix(1, out->ColumnByTitle(Q("数量")));
        EXPECT_TRUE(quantity == Q("3") || quantity == Q("4")) << S(quantity); // one document's, not both
        ui::UnloadWindow(Q("StockOutWindow"));
        w->close();
        UiFixture::Flush();
    }
}

// 转出库单 of both document lists in both systems: the items in the order,
// with the names they have always had; each checks its own right (其它出库
// the asset system's 物品出库 right there) and opens its kind's entry
// window with the merged lines, or refuses and opens nothing.
TEST(DocumentBrowser, IssueMenuOffersItsKindsWithTheirRightsInBothSystems)
{
    BrowserFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    QStringList windows, rights;
    for (const pinned::Kind &kind : pinned::kKinds)
        windows << Q(kind.entryWindow);
    for (const pinned::Item &item : pinned::kIssueMenu)
        rights << Q(item.right) << Q(item.assetRight ? item.assetRight : item.right);
    testsupport::RecordingWindows recording(windows);
    const int mode = SystemMode;
    for (const int system : {WarehouseSystem, AssetSystem}) {
        SystemMode = system;
        for (const DocumentListKind list : {DocumentListKind::Browser, DocumentListKind::Mine}) {
            SCOPED_TRACE(system * 10 + int(list));
            f.SignIn(Q("1000002"), {Q("37")});
            DocumentListWindow *w = OpenList(list, 1);
            ASSERT_NE(w, nullptr);
            auto *menu = w->findChild<QMenu *>(Q("Menu_转出库单"));
            ASSERT_NE(menu, nullptr);
            QStringList shown, expected;
            for (QAction *a : menu->actions())
                shown << a->text() + u' ' + a->objectName();
            for (const pinned::Item &item : pinned::kIssueMenu)
                expected << Q(item.caption) + Q(" Menu_") + Q(item.caption);
            EXPECT_EQ(shown, expected);

            grid::FlexGrid *g = w->listGrid();
            ASSERT_GT(g->Rows(), 1);
            g->view()->selectionModel()->select(g->view()->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            for (const pinned::Item &item : pinned::kIssueMenu) {
                SCOPED_TRACE(item.caption);
                const QString right = Q(system == AssetSystem && item.assetRight ? item.assetRight : item.right);
                QStringList others = rights;
                others.removeAll(right);
                f.SignIn(Q("1000002"), others << Q("37"));
                recording.Clear();
                f.boxes.ExpectMessage(Q("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
                Trigger(w, Q("Menu_") + Q(item.caption));
                EXPECT_TRUE(recording.OpenedNames().isEmpty());

                f.SignIn(Q("1000002"), {right, Q("37")});
                Trigger(w, Q("Menu_") + Q(item.caption));
                EXPECT_EQ(recording.OpenedNames(), QStringList{Q(pinned::FindKind(item.code)->entryWindow)});
                const EntryArgs *args =
                    recording.Opened().empty() ? nullptr : recording.Opened().front().args.find<EntryArgs>();
                ASSERT_NE(args, nullptr);
                EXPECT_TRUE(args->sourceQuery.contains(g->TextMatrix(1, 1))) << S(args->sourceQuery);
                recording.Unload();
            }
            w->close();
            UiFixture::Flush();
        }
    }
    SystemMode = mode;
    EXPECT_TRUE(f.boxes.Clean());
}

TEST(DocumentBrowser, RefusalsOpenNothing)
{
    BrowserFixture f(db::Dialect::SQLite, {Q("37")});
    ASSERT_TRUE(f.ok()) << f.error();
    DocumentListWindow *w = OpenList(DocumentListKind::Browser, 1);
    ASSERT_NE(w, nullptr);
    w->listGrid()->Row(1);
    struct Refusal {
        const char *action;
        const char *window;
    };
    std::vector<Refusal> refusals;
    static std::vector<std::string> names; // keeps the composed names alive
    for (const pinned::Item &item : pinned::kIssueMenu) {
        names.push_back(std::string("Menu_") + item.caption);
        refusals.push_back({names.back().c_str(), pinned::FindKind(item.code)->entryWindow});
    }
    refusals.push_back({"Button_物品调拨", "TransferWindow"});
    refusals.push_back({"Button_仓库盘点", "StocktakeWindow"});
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.action);
        f.boxes.ExpectMessage(Q("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
        Trigger(w, Q(r.action));
        EXPECT_FALSE(ui::IsWindowLoaded(Q(r.window)));
    }

    // Without 94 and 95: the refusal and no question.
    f.boxes.ExpectMessage(Q("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
    Trigger(w, Q("Button_单据反冲"));
    f.boxes.ExpectMessage(Q("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
    Trigger(w, Q("Button_删除单据"));
    w->close();
}

TEST(DocumentBrowser, FindFromMyDocumentsRefreshesMyDocuments)
{
    BrowserFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    DocumentListWindow *mine = OpenList(DocumentListKind::Mine, 1);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->windowTitle(), Q("我的单据"));
    EXPECT_EQ(mine->tree()->topLevelItem(0)->child(1)->childCount(), 3);
    EXPECT_EQ(Listed(mine->listGrid()), (QStringList{Q("RKD006"), Q("RKD123"), Q("中文001")}));
    // The all-documents query dialog is still open from the menu: 查找单据
    // brings it forward on my documents.
    ui::OpenWindow(Q("DocumentQueryWindow"), ui::OpenMode::Modeless, nullptr, DocumentQueryArgs{1});
    Trigger(mine, Q("Button_查找单据"));
    ASSERT_EQ(ui::LoadedWindows(Q("DocumentQueryWindow")).size(), 1);
    auto *dialog = Loaded<DocumentQueryWindow>("DocumentQueryWindow");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mode(), 2);
    auto *group = dialog->findChild<QComboBox *>(Q("CB_单据类型"));
    group->setCurrentIndex(group->findText(Q("出库单据")));
    dialog->findChild<QDateEdit *>(Q("Time_开始时间"))->setDate(QDate(2024, 1, 1));
    dialog->findChild<QDateEdit *>(Q("Time_结束时间"))->setDate(QDate(2024, 1, 31));
    Click(dialog, "Button_查询");
    UiFixture::Flush();
    EXPECT_FALSE(ui::IsWindowLoaded(Q("DocumentBrowserWindow")));
    EXPECT_EQ(mine->criteria().group, 2);
    EXPECT_EQ(mine->criteria().start, QDate(2024, 1, 1));
    EXPECT_EQ(mine->criteria().end, QDate(2024, 1, 31));
    EXPECT_TRUE(Listed(mine->listGrid()).isEmpty()); // his own outbound: none
    EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")),
              QStringList{Q("查看私人单据:2024-01-01 至 2024-01-31")});
    mine->close();
}

TEST(DocumentBrowser, WithoutWarehouseRightsOnlyAllWarehousesAndNothingListed)
{
    BrowserFixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.c(), Q("DELETE FROM 仓库查看权限"));
    ui::OpenWindow(Q("DocumentQueryWindow"), ui::OpenMode::Modal, nullptr, DocumentQueryArgs{1});
    auto *dialog = Loaded<DocumentQueryWindow>("DocumentQueryWindow");
    ASSERT_NE(dialog, nullptr);
    auto *warehouse = dialog->findChild<QComboBox *>(Q("CB_仓库"));
    ASSERT_EQ(warehouse->count(), 1);
    EXPECT_EQ(warehouse->currentText(), Q("所有仓库"));
    dialog->findChild<QDateEdit *>(Q("Time_开始时间"))->setDate(QDate(2024, 1, 1));
    dialog->findChild<QDateEdit *>(Q("Time_结束时间"))->setDate(QDate(2024, 1, 31));
    Click(dialog, "Button_查询");
    auto *browser = Loaded<DocumentListWindow>("DocumentBrowserWindow");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->listGrid()->Rows(), 1);
    browser->close();
}

TEST(DocumentRemoval, QuestionTransactionAndMessages)
{
    BrowserFixture f(db::Dialect::SQLite, {Q("94"), Q("95")});
    ASSERT_TRUE(f.ok()) << f.error();
    StoreDocument(f.c(), Q("RKD500"), 1, QString(), 0, QString(), {{Q("13000010"), 5, 2, Q("B1")}}, 1);
    ASSERT_TRUE(MainConnection.BeginTrans());
    ASSERT_FALSE(PostStoredDocumentLines(Q("RKD500")));
    ASSERT_TRUE(MainConnection.CommitTrans());

    // No row: nothing after the permission check.
    EXPECT_FALSE(DeleteDocument(QString()));
    // No: no transaction, nothing done.
    f.boxes.ExpectMessage(Q("将对单号为：RKD500的单据删除，删除后不可恢复。\r\n且恢复库存，你确定要删掉吗？"), ui::Answer::No);
    EXPECT_FALSE(DeleteDocument(Q("RKD500")));
    f.boxes.ExpectMessage(Q("将对单号为：RKD500的单据反冲，反冲后将恢复库存，你确定要反冲吗？"), ui::Answer::No);
    EXPECT_FALSE(ReverseDocument(Q("RKD500")));
    EXPECT_EQ(ReadDocument(f.c(), Q("RKD500")).status, 1);
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 5);

    // A failure is rolled back before its message shows.
    bool inTransactionAtMessage = true;
    ui::MessageHook recorder;
    recorder = ui::SetMessageHook([&](const ui::MessageRequest &request) {
        if (request.icon == ui::Icon::Information)
            inTransactionAtMessage = MainConnection.InTransaction();
        return recorder(request);
    });
    Exec(f.c(), Q("UPDATE 库存信息 SET 数量 = 1"));
    for (const bool reverse : {true, false}) {
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(Q(reverse ? "反冲单据失败了，麻烦通知管理员作个记录，谢谢。"
                                        : "删除失败了，麻烦通知管理员作个记录，谢谢。"),
                              ui::Answer::OK);
        inTransactionAtMessage = true;
        EXPECT_FALSE(reverse ? ReverseDocument(Q("RKD500")) : DeleteDocument(Q("RKD500")));
        EXPECT_FALSE(inTransactionAtMessage);
        EXPECT_EQ(ReadDocument(f.c(), Q("RKD500")).status, 1);
    }
    // A procedure call that fails is a failure too, and the database's
    // reason follows the text.
    db::RegisterProcedure(Q("删除单据"), [](db::ProcedureCall &call) {
        call.connection.SetError(Q("lock timeout"));
        return false;
    });
    Exec(f.c(), Q("UPDATE 库存信息 SET 数量 = 5"));
    f.boxes.ExpectMessage(ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("删除失败了，麻烦通知管理员作个记录，谢谢。\r\nlock timeout"), ui::Answer::OK);
    EXPECT_FALSE(DeleteDocument(Q("RKD500")));
    EXPECT_FALSE(inTransactionAtMessage);
    database::RegisterDatabaseProcedures();

    f.boxes.ExpectMessage(ui::Answer::Yes);
    f.boxes.ExpectMessage(Q("所选单据成功删除，相应物料库存也被恢复。"), ui::Answer::OK);
    EXPECT_TRUE(DeleteDocument(Q("RKD500")));
    EXPECT_FALSE(MainConnection.InTransaction());
    EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 0);
    EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 库房明细 WHERE 单据编号 = 'RKD500'")), QStringList{Q("0")});
    ui::SetMessageHook(recorder);
}

// 仓库管理 › 单据查询 → 查询 → the browser → 单据反冲 and 删除单据, as a
// user goes, on both backends.
TEST(DocumentBrowserRoad, FromTheMenuToAReversedAndADeletedDocument)
{
    FOR_EACH_BACKEND(dialect)
    {
        BrowserFixture f(dialect, {Q("37"), Q("94"), Q("95")});
        ASSERT_TRUE(f.ok()) << f.error();
        const QString today = QDate::currentDate().toString(Q("yyyy-MM-dd"));
        for (const char *number : {"RKD701", "RKD702"})
            StorePostedStockInOfToday(f, Q(number), {{Q("13000010"), 5, 2, Q("B1")}, {Q("13000011"), 2, 4, Q("")}});
        ASSERT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 10);

        WarehouseMainWindow main;
        DocumentListWindow *browser = BrowserFromTheMenu(main);
        ASSERT_NE(browser, nullptr);
        grid::FlexGrid *g = browser->listGrid();
        ASSERT_EQ(Listed(g), (QStringList{Q("RKD701"), Q("RKD702")}));
        const QString month = QDate::currentDate().toString(Q("yyyy-MM-01"));
        EXPECT_EQ(f.Rows(Q("SELECT 操作事件 FROM 系统日志")),
                  QStringList{Q("查看所有仓库入库单据单据:") + month + Q(" 至 ") + today});

        g->Row(RowOf(g, Q("RKD701")));
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("所选单据反冲成功，相应物料库存被恢复。"), ui::Answer::OK);
        Trigger(browser, Q("Button_单据反冲"));
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 5);
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000011"), Q("")), 2);
        EXPECT_EQ(ReadDocument(f.c(), Q("RKD701")).status, 3);
        // The browser follows at once: the reversed document shows red and
        // stays the current row.
        ASSERT_EQ(Listed(g), (QStringList{Q("RKD701"), Q("RKD702")}));
        EXPECT_EQ(g->Cell(grid::CellProperty::ForeColor, RowOf(g, Q("RKD701")), 1).toLongLong(), 255);
        EXPECT_EQ(g->Row(), RowOf(g, Q("RKD701")));

        g->Row(RowOf(g, Q("RKD702")));
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("所选单据成功删除，相应物料库存也被恢复。"), ui::Answer::OK);
        Trigger(browser, Q("Button_删除单据"));
        EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), Q("B1")), 0);
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = 'RKD702'")), QStringList{Q("0")});
        EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 库房明细 WHERE 单据编号 = 'RKD702'")), QStringList{Q("0")});
        // The deleted document leaves the list without a new query.
        ASSERT_EQ(Listed(g), QStringList{Q("RKD701")});
        EXPECT_EQ(g->Cell(grid::CellProperty::ForeColor, 1, 1).toLongLong(), 255); // red
        browser->close();
        UiFixture::Flush();
    }
}

// 仓库管理 › 单据查询 → the browser: a deletion or reversal whose COMMIT
// answer is lost (see testsupport::LostWay) says what is stored, naming the
// action when it cannot be known; a deletion cut inside its transaction says
// that nothing was done.
TEST(DocumentBrowserRoad, RemovalWhoseCommitWasCutSaysWhatIsStored)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using testsupport::LostWay;
    BrowserFixture f(db::Dialect::PostgreSQL, {Q("37"), Q("94"), Q("95")});
    ASSERT_TRUE(f.ok()) << f.error();
    const struct {
        const char *button;
        const char *done;
        const char *failed;
        WriteKind kind;
    } actions[] = {
        {"Button_删除单据", "所选单据成功删除，相应物料库存也被恢复。", "删除失败了，麻烦通知管理员作个记录，谢谢。",
         WriteKind::DocumentDelete},
        {"Button_单据反冲", "所选单据反冲成功，相应物料库存被恢复。", "反冲单据失败了，麻烦通知管理员作个记录，谢谢。",
         WriteKind::DocumentReverse},
    };
    // One document per action and way, each in a batch of its own; the last
    // one is cut inside its transaction.
    const auto numberOf = [](int action, int way) { return Q("RKD7%1%2").arg(action).arg(way); };
    const auto batchOf = [](int action, int way) { return Q("B%1%2").arg(action).arg(way); };
    for (int a = 0; a < 2; ++a)
        for (int way = 0; way <= 5; ++way)
            StorePostedStockInOfToday(f, numberOf(a, way), {{Q("13000010"), 5, 2, batchOf(a, way)}});
    testsupport::PgRelay relay(f.t.target());
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(MainConnection.OpenTarget(relay.Through(f.t.target())));

    WarehouseMainWindow main;
    DocumentListWindow *browser = BrowserFromTheMenu(main);
    ASSERT_NE(browser, nullptr);
    grid::FlexGrid *g = browser->listGrid();
    const QString reason = Q("server closed the connection unexpectedly");
    for (int a = 0; a < 2; ++a) {
        for (int way = 0; way < 5; ++way) {
            const LostWay lostWay = testsupport::kLostWays[way];
            SCOPED_TRACE(std::string(actions[a].button) + ", " + testsupport::LostWayName(lostWay));
            const QString number = numberOf(a, way);
            ASSERT_GT(RowOf(g, number), 0) << S(Listed(g).join(u' '));
            g->Row(RowOf(g, number));
            const testsupport::LostWayScope lost(relay, lostWay);
            f.boxes.ExpectMessage(ui::Answer::Yes);
            f.boxes.ExpectMessage(ui::Answer::OK);
            Trigger(browser, Q(actions[a].button));
            EXPECT_TRUE(relay.CutDone());
            const QString said = f.boxes.LastMessageText();
            const QStringList status =
                testsupport::QueryRows(f.c(), Q("SELECT 状态 FROM 库单信息 WHERE 编号 = '%1'").arg(number));
            // Deleted: no row; reversed: status 3; as it was: status 1.
            const QStringList done = a == 0 ? QStringList{} : QStringList{Q("3")};
            EXPECT_EQ(status, lost.Stored() ? done : QStringList{Q("1")});
            EXPECT_EQ(Stock(f.c(), Q("20001"), Q("13000010"), batchOf(a, way)), lost.Stored() ? 0 : 5);
            if (lost.Succeeds()) {
                EXPECT_EQ(said, Q(actions[a].done));
            } else {
                const QString line = lost.Unknown()
                    ? UnknownOutcomeText(WriteAction{actions[a].kind, number}, QString())
                    : LostSessionLine();
                EXPECT_TRUE(said.startsWith(Q(actions[a].failed) + Q("\r\n") + line + Q("\r\n"))) << S(said);
                EXPECT_TRUE(said.contains(reason)) << S(said);
            }
            UiFixture::Flush();
        }
    }
    EXPECT_EQ(UnknownOutcomeText(WriteAction{WriteKind::DocumentReverse, Q("RKD714")}, QString()),
              Q("与数据库的连接中断，无法确认单据RKD714是否已反冲，请在单据查询中核对后再操作。"));

    // Cut inside the deletion's transaction: nothing done, and the box says so.
    SCOPED_TRACE("cut inside the transaction");
    const QString number = numberOf(0, 5);
    ASSERT_GT(RowOf(g, number), 0);
    g->Row(RowOf(g, number));
    relay.CutNextCommit(testsupport::PgRelay::Cut::NotCommitted, "DELETE FROM 库单信息");
    f.boxes.ExpectMessage(ui::Answer::Yes);
    f.boxes.ExpectMessage(ui::Answer::OK);
    Trigger(browser, Q("Button_删除单据"));
    EXPECT_TRUE(relay.CutDone());
    const QString said = f.boxes.LastMessageText();
    EXPECT_TRUE(said.startsWith(Q("删除失败了，麻烦通知管理员作个记录，谢谢。\r\n") + LostSessionLine() + Q("\r\n")))
        << S(said);
    EXPECT_TRUE(said.contains(reason)) << S(said);
    EXPECT_EQ(testsupport::QueryRows(f.c(), Q("SELECT 状态 FROM 库单信息 WHERE 编号 = '%1'").arg(number)),
              QStringList{Q("1")});
    browser->close();
    UiFixture::Flush();
}

// 仓库管理 › 单据查询 → 查询 → the browser: two receipts of 2 @ 30 into a
// batch of 10 @ 12.3457, one reversed and one deleted, leave the batch at
// 10 @ 12.3457 again, on both backends.
TEST(DocumentBrowserRoad, TakingBackTwoReceiptsRestoresTheBatchPrice)
{
    FOR_EACH_BACKEND(dialect)
    {
        BrowserFixture f(dialect, {Q("37"), Q("94"), Q("95")});
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) "
                      "VALUES ('20001', '80001', '13000012', 'B7', 10, 12.3457)"));
        const QString batch = Q("SELECT 数量, 单价 FROM 库存信息 WHERE 商品编号 = '13000012' AND 发票号 = 'B7'");
        for (const char *number : {"RKD701", "RKD702"})
            StorePostedStockInOfToday(f, Q(number), {{Q("13000012"), 2, 30, Q("B7")}});
        ASSERT_EQ(f.Rows(batch), QStringList{Q("14|17.3898")});

        WarehouseMainWindow main;
        DocumentListWindow *browser = BrowserFromTheMenu(main);
        ASSERT_NE(browser, nullptr);
        grid::FlexGrid *g = browser->listGrid();

        g->Row(RowOf(g, Q("RKD701")));
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("所选单据反冲成功，相应物料库存被恢复。"), ui::Answer::OK);
        Trigger(browser, Q("Button_单据反冲"));
        EXPECT_EQ(f.Rows(batch), QStringList{Q("12|15.2881")});

        g->Row(RowOf(g, Q("RKD702")));
        f.boxes.ExpectMessage(ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("所选单据成功删除，相应物料库存也被恢复。"), ui::Answer::OK);
        Trigger(browser, Q("Button_删除单据"));
        EXPECT_EQ(f.Rows(batch), QStringList{Q("10|12.3457")});
        browser->close();
        UiFixture::Flush();
    }
}

namespace {

// 我的单据 (the main window's button) → 查询: the list of the user's
// documents and its item 入库单据 › 未处理.
void OpenMyPendingStockIns(WarehouseMainWindow &main, DocumentListWindow **mine, QTreeWidgetItem **pending)
{
    *mine = MyDocumentsFromTheButton(main);
    ASSERT_NE(*mine, nullptr);
    const QList<QTreeWidgetItem *> groups =
        (*mine)->findChild<QTreeWidget *>()->findItems(Q("入库单据"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(groups.size(), 1);
    for (int i = 0; i < groups.front()->childCount(); ++i)
        if (groups.front()->child(i)->text(0) == Q("未处理"))
            *pending = groups.front()->child(i);
}

} // namespace

// 我的单据 (the main window's button) → 查询 → 入库单据 › 未处理 → 查看明细 →
// 审核 of the user's own document, which skipped his own first step and now
// waits at another approver's: he is told it is not his step (not that it
// was approved already), and the document waits on untouched.
TEST(DocumentBrowserRoad, ApprovingADocumentWaitingAtAnotherStepSaysItIsNotYours)
{
    FOR_EACH_BACKEND(dialect)
    {
        BrowserFixture f(dialect, {Q("37")});
        ASSERT_TRUE(f.ok()) << f.error();
        AddFlow(f.c(), kFlow, {Q("{1000002$}"), Q("{1000003$}")});
        StoreDocument(f.c(), Q("RKD801"), 1, kFlow, 2, Q("{1000003$}"), {{Q("13000010"), 5, 2, Q("B1")}}, 0,
                      QString(), Q("1000002"));
        Exec(f.c(), Q("UPDATE 库单信息 SET 用户时间 = ? WHERE 编号 = 'RKD801'"),
             {QDate::currentDate().toString(Q("yyyy-MM-dd"))});
        const QString waiting = Q("SELECT 状态, 当前步骤, 流程, 审核人 FROM 库单信息 WHERE 编号 = 'RKD801'");
        const QStringList before = f.Rows(waiting);

        WarehouseMainWindow main;
        DocumentListWindow *mine = nullptr;
        QTreeWidgetItem *pending = nullptr;
        OpenMyPendingStockIns(main, &mine, &pending);
        ASSERT_TRUE(mine && pending);
        mine->findChild<QTreeWidget *>()->setCurrentItem(pending);
        grid::FlexGrid *g = mine->listGrid();
        ASSERT_GT(RowOf(g, Q("RKD801")), 0);
        g->Row(RowOf(g, Q("RKD801")));
        Trigger(mine, Q("Button_查看明细"));
        auto *approval = Loaded<ApprovalWindow>("StockInApprovalWindow");
        ASSERT_NE(approval, nullptr);

        f.boxes.ExpectMessage(Q(kNotYourStepText), ui::Answer::OK);
        Click(approval, "Button_保存");
        EXPECT_TRUE(f.boxes.Clean()) << S(f.boxes.Problems().join(u'\n'));
        EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::Information);
        EXPECT_TRUE(approval->isVisible());
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_EQ(f.Rows(waiting), before);
        EXPECT_EQ(StockRowCount(f.c()), 0);
        approval->close();
        mine->close();
        UiFixture::Flush();
    }
}

// 仓库管理 › 单据查询 → 查询, the list sorted by 金额: 单据反冲 and 删除单据,
// from the toolbar and from the pop-up menu of a right click on the row,
// change the acted-on row where it is. The list is neither queried again (a
// document another workstation stored meanwhile does not appear) nor
// re-sorted: a reversed document stays the current row and shows red at
// once, selected as it is; after a deletion the row that followed is
// current (the one before it when the last row went).
TEST(DocumentBrowserRoad, ActionsChangeTheActedOnRowInPlace)
{
    FOR_EACH_BACKEND(dialect)
    {
        BrowserFixture f(dialect, {Q("37"), Q("94"), Q("95")});
        ASSERT_TRUE(f.ok()) << f.error();
        StoreFiveStockInsOfToday(f);

        WarehouseMainWindow main;
        DocumentListWindow *browser = BrowserFromTheMenu(main);
        ASSERT_NE(browser, nullptr);
        browser->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
        grid::FlexGrid *g = browser->listGrid();
        SortDescendingBy(g, Q("金额"));
        const int amountCol = ColumnTitled(g, Q("金额"));
        ASSERT_EQ(InOrder(g), (QStringList{Q("RKD713"), Q("RKD711"), Q("RKD715"), Q("RKD712"), Q("RKD714")}));
        StorePostedStockInOfToday(f, Q("RKD799"), {{Q("13000010"), 1, 2, Q("B1")}});

        struct Case {
            const char *what;
            bool reverse;
            bool popup;
            int row;           // the acted-on row
            const char *after; // the current document afterwards
        };
        const Case cases[] = {
            {"单据反冲 from the toolbar", true, false, 2, "RKD711"},
            {"单据反冲 from the pop-up menu", true, true, 4, "RKD712"},
            {"删除单据 from the toolbar", false, false, 2, "RKD715"},
            {"删除单据 of the last row from the pop-up menu", false, true, 4, "RKD712"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const QStringList before = InOrder(g);
            const QString number = before.value(c.row - 1);
            ClickRow(g, c.row == 1 ? 2 : 1); // somewhere else first
            if (c.popup) {
                ClickRow(g, c.row, Qt::RightButton);
                ASSERT_TRUE(browser->popupMenu()->isVisible());
            } else {
                ClickRow(g, c.row);
            }
            ASSERT_EQ(g->Row(), c.row);
            f.boxes.ExpectMessage(ui::Answer::Yes);
            f.boxes.ExpectMessage(Q(c.reverse ? "所选单据反冲成功，相应物料库存被恢复。"
                                              : "所选单据成功删除，相应物料库存也被恢复。"),
                                  ui::Answer::OK);
            if (c.popup) {
                Trigger(browser->popupMenu(), Q(c.reverse ? "Menu_单据反冲" : "Menu_删除单据"));
                browser->popupMenu()->close();
            } else {
                Trigger(browser, Q(c.reverse ? "Button_单据反冲" : "Button_删除单据"));
            }
            EXPECT_TRUE(f.boxes.Clean()) << S(f.boxes.Problems().join(u'\n'));
            EXPECT_TRUE(f.boxes.LastMessageText().startsWith(c.reverse ? Q("所选单据反冲") : Q("所选单据成功删除")));

            QStringList expected = before;
            if (c.reverse) {
                EXPECT_EQ(ReadDocument(f.c(), number).status, 3);
            } else {
                EXPECT_EQ(f.Rows(Q("SELECT COUNT(*) FROM 库单信息 WHERE 编号 = '") + number + Q("'")), QStringList{Q("0")});
                expected.removeOne(number);
            }
            EXPECT_EQ(InOrder(g), expected);
            EXPECT_EQ(g->SortColumn(), amountCol);
            EXPECT_EQ(g->TextMatrix(g->Row(), 1), Q(c.after));
            if (c.reverse) {
                EXPECT_EQ(g->Row(), c.row);
                EXPECT_EQ(g->TextMatrix(c.row, g->ColIndex(Q("状态"))), Q("3"));
                EXPECT_EQ(g->Cell(grid::CellProperty::ForeColor, c.row, 1).toLongLong(), 255);
                EXPECT_TRUE(g->IsSelected(c.row));
                EXPECT_TRUE(DrawnRed(g, c.row)) << "the selected row shows its red";
            }
            double total = 0;
            for (int r = 1; r < g->Rows(); ++r)
                total += g->ValueMatrix(r, amountCol);
            EXPECT_EQ(browser->statusText(1), Q("金额总计:") + QString::number(total));
        }
        EXPECT_FALSE(InOrder(g).contains(Q("RKD799"))) << "the list was not queried again";
        EXPECT_FALSE(DrawnRed(g, InOrder(g).indexOf(Q("RKD713")) + 1));
        browser->close();
        UiFixture::Flush();
    }
}

// 我的单据 (the main window's button) and 单据查询 (its menu) open side by
// side, 我的单据 sorted by 金额 and scrolled: a document deleted or reversed
// in 单据查询 is followed there by a new query that keeps the user's sort,
// the current document and its place in view; when the current document is
// the one deleted, the row that took its place is current.
TEST(DocumentBrowserRoad, AChangeInAnotherWindowKeepsTheCurrentDocument)
{
    FOR_EACH_BACKEND(dialect)
    {
        BrowserFixture f(dialect, {Q("37"), Q("94"), Q("95")});
        ASSERT_TRUE(f.ok()) << f.error();
        StoreFiveStockInsOfToday(f);

        WarehouseMainWindow main;
        DocumentListWindow *mine = MyDocumentsFromTheButton(main);
        ASSERT_NE(mine, nullptr);
        mine->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mine));
        grid::FlexGrid *m = mine->listGrid();
        // Two rows in view: the list scrolls.
        m->view()->setFixedHeight(m->view()->horizontalHeader()->height() + 2 * m->view()->rowHeight(0) + 4);
        QCoreApplication::processEvents();
        SortDescendingBy(m, Q("金额"));
        ASSERT_EQ(InOrder(m), (QStringList{Q("RKD713"), Q("RKD711"), Q("RKD715"), Q("RKD712"), Q("RKD714")}));

        DocumentListWindow *browser = BrowserFromTheMenu(main);
        ASSERT_NE(browser, nullptr);
        grid::FlexGrid *g = browser->listGrid();
        const auto act = [&](const char *number, bool reverse) {
            browser->listGrid()->Row(RowOf(g, Q(number)));
            f.boxes.ExpectMessage(ui::Answer::Yes);
            f.boxes.ExpectMessage(ui::Answer::OK);
            Trigger(browser, Q(reverse ? "Button_单据反冲" : "Button_删除单据"));
            EXPECT_TRUE(f.boxes.LastMessageText().startsWith(Q("所选单据"))) << S(f.boxes.LastMessageText());
        };

        // RKD712, fourth, current and second in view.
        m->TopRow(3);
        m->Row(4);
        const int place = RowOnScreen(m, 4).top();
        ASSERT_GT(place, 0);
        act("RKD711", false);
        EXPECT_EQ(InOrder(m), (QStringList{Q("RKD713"), Q("RKD715"), Q("RKD712"), Q("RKD714")}));
        EXPECT_EQ(m->SortColumn(), ColumnTitled(m, Q("金额")));
        EXPECT_EQ(m->TextMatrix(m->Row(), 1), Q("RKD712"));
        EXPECT_EQ(RowOnScreen(m, m->Row()).top(), place) << "the current document stays where it was in view";

        act("RKD713", true);
        EXPECT_EQ(InOrder(m), (QStringList{Q("RKD713"), Q("RKD715"), Q("RKD712"), Q("RKD714")}));
        EXPECT_EQ(m->TextMatrix(m->Row(), 1), Q("RKD712"));

        // The current document itself deleted elsewhere: the row after it.
        act("RKD712", false);
        EXPECT_EQ(InOrder(m), (QStringList{Q("RKD713"), Q("RKD715"), Q("RKD714")}));
        EXPECT_EQ(m->TextMatrix(m->Row(), 1), Q("RKD714"));
        browser->close();
        mine->close();
        UiFixture::Flush();
    }
}

// 我的单据 → 查询 → 入库单据 › 未处理 → 查看明细: a step's approval, a final
// approval and a rejection whose COMMIT answer (the rejection's one
// conditional write) is lost in each way of testsupport::LostWay: told as
// done, as not done with nothing stored, or as not known naming the action.
// The rejection's write commits on its own: it is cut before its answer and
// again after the answer's first row, before the server said that it ended.
TEST(DocumentBrowserRoad, ApprovalWhoseCommitWasCutSaysWhatIsStored)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using testsupport::LostWay;
    BrowserFixture f(db::Dialect::PostgreSQL, {Q("37")});
    ASSERT_TRUE(f.ok()) << f.error();
    const QString twoSteps = Q("20240105002");
    AddFlow(f.c(), kFlow, {Q("{1000002$}")});
    AddFlow(f.c(), twoSteps, {Q("{1000002$}"), Q("{1000003$}")});
    const struct {
        const char *button;
        bool asks;
        const char *done;
        const char *failed;
        WriteKind kind;
        const char *status; // 状态 and 当前步骤 once done
    } actions[] = {
        {"Button_保存", false, "审核完毕", "入库单审核出错！请联系管理员", WriteKind::DocumentApprove, "0|20240105002-2"},
        {"Button_保存", false, "更新库存信息成功！", "入库单审核出错！请联系管理员", WriteKind::DocumentApprove, "1|NULL"},
        {"Button_拒批", true, "拒批成功，单据已作废！", "单据拒批出错！请联系管理员", WriteKind::DocumentReject,
         "2|20240105001-1"},
    };
    // The places of the cut: the COMMIT's answer before it comes, and the
    // rejection's answer before it or after its first row.
    const auto placesOf = [](int action) {
        std::vector<testsupport::LostPlace> places = testsupport::LostPlaces();
        if (action < 2)
            std::erase_if(places, [](const auto &p) { return p.at != testsupport::PgRelay::At::BeforeAnswer; });
        return places;
    };
    const auto numberOf = [](int action, size_t place) { return Q("RKD8%1%2").arg(action).arg(place, 2, 10, QLatin1Char('0')); };
    for (int a = 0; a < 3; ++a)
        for (size_t p = 0; p < placesOf(a).size(); ++p) {
            StoreDocument(f.c(), numberOf(a, p), 1, a == 0 ? twoSteps : kFlow, 1, Q("{1000002$}"),
                          {{Q("13000010"), 5, 2, Q("B") + numberOf(a, p)}}, 0, QString(), Q("1000002"));
            Exec(f.c(), Q("UPDATE 库单信息 SET 用户时间 = ? WHERE 编号 = ?"),
                 {QDate::currentDate().toString(Q("yyyy-MM-dd")), numberOf(a, p)});
        }
    testsupport::PgRelay relay(f.t.target());
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(MainConnection.OpenTarget(relay.Through(f.t.target())));

    WarehouseMainWindow main;
    DocumentListWindow *mine = nullptr;
    QTreeWidgetItem *pending = nullptr;
    OpenMyPendingStockIns(main, &mine, &pending);
    ASSERT_TRUE(mine && pending);
    auto *tree = mine->findChild<QTreeWidget *>();
    const QString reason = Q("server closed the connection unexpectedly");
    for (int a = 0; a < 3; ++a) {
        const std::vector<testsupport::LostPlace> places = placesOf(a);
        for (size_t p = 0; p < places.size(); ++p) {
            SCOPED_TRACE(std::string(actions[a].done) + ", " + testsupport::LostPlaceName(places[p]));
            const QString number = numberOf(a, p);
            tree->setCurrentItem(nullptr);
            tree->setCurrentItem(pending);
            grid::FlexGrid *g = mine->listGrid();
            ASSERT_GT(RowOf(g, number), 0);
            g->Row(RowOf(g, number));
            Trigger(mine, Q("Button_查看明细"));
            auto *approval = Loaded<ApprovalWindow>("StockInApprovalWindow");
            ASSERT_NE(approval, nullptr);
            ASSERT_EQ(Edit(approval, "Edit_单号")->text(), number);
            if (actions[a].asks)
                f.boxes.ExpectMessage(ui::Answer::Yes);
            f.boxes.ExpectMessage(ui::Answer::OK);
            {
                // The rejection commits its one write as it runs.
                const testsupport::LostWayScope lost(relay, places[p].way,
                                                     a == 2 ? QByteArray("'1000002', '") + number.toUtf8() : QByteArray(),
                                                     places[p].at);
                Click(approval, actions[a].button);
                UiFixture::Flush();
                EXPECT_TRUE(relay.CutDone());
                const QString said = f.boxes.LastMessageText();
                const QStringList status = testsupport::QueryRows(
                    f.c(), Q("SELECT 状态, 当前步骤 FROM 库单信息 WHERE 编号 = '%1'").arg(number));
                EXPECT_EQ(status, QStringList{lost.Stored() ? Q(actions[a].status) : Q("0|20240105001-1").replace(
                                                                                      Q("20240105001"), a == 0 ? twoSteps : kFlow)});
                if (lost.Succeeds()) {
                    EXPECT_EQ(said, Q(actions[a].done));
                } else {
                    const QString line = lost.Unknown() ? UnknownOutcomeText(WriteAction{actions[a].kind, number}, QString())
                                                        : LostSessionLine();
                    EXPECT_TRUE(said.startsWith(Q(actions[a].failed) + Q("\r\n") + line + Q("\r\n"))) << S(said);
                    EXPECT_TRUE(said.contains(reason)) << S(said);
                }
            }
            EXPECT_TRUE(f.boxes.Clean()) << S(f.boxes.Problems().join(u'\n'));
            if (ui::LoadedWindow(Q("StockInApprovalWindow")))
                approval->close();
            UiFixture::Flush();
        }
    }
    mine->close();
    UiFixture::Flush();
}
