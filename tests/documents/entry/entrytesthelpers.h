#pragma once
// Fixture of the entry window tests: a fresh database with MainConnection
// open on it, a signed-in user (employee 1000002 张三, department 30001,
// company 20001), warehouses, partners, in/out methods, goods with stock,
// the document windows registered and message boxes scripted.

#include "basedata/goodspicker.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "documents/documentwindows.h"
#include "documents/entrysave.h"
#include "documents/entrywindow.h"
#include "documents/stocktake.h"
#include "documents/stockposting.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"
#include "tests/support/text.h"
#include "widgets/controlfill.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <barrier>
#include <thread>

namespace entrytest {

using dbtest::Exec;
using dbtest::S;

using testsupport::Q;

// Codes of the fixture.
inline const QString kMain = QStringLiteral("80001");   // 主仓, visible
inline const QString kSecond = QStringLiteral("80002"); // 副仓, visible
inline const QString kHidden = QStringLiteral("80003"); // 外仓, not visible to the user
inline const QString kSupplier = QStringLiteral("150001");
inline const QString kMethodIn = QStringLiteral("160001");  // 采购入库 (类型 1)
inline const QString kMethodIn2 = QStringLiteral("160002"); // 赠送入库 (类型 1)
inline const QString kMethodOut = QStringLiteral("160003"); // 领用出库 (类型 0)
inline const QString kMethodOut2 = QStringLiteral("160004"); // 报废出库 (类型 0)

class EntryFixture {
public:
    explicit EntryFixture(db::Dialect dialect) : t(dialect)
    {
        if (!t.ok())
            return;
        m_open = MainConnection.OpenTarget(t.target());
        登录信息 = LoginRecord();
        登录信息.员工 = {Q("1000002"), Q("张三")};
        登录信息.部门 = {Q("30001"), Q("仓储部")};
        登录信息.职位 = Q("保管员");
        登录信息.公司 = {Q("20001"), Q("总公司")};
        auto &c = t.connection();
        Exec(c, Q("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录) VALUES ('1000002', '张三', 0, 1)"));
        Exec(c, Q("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '主仓'), ('80002', '副仓'), ('80003', '外仓')"));
        Exec(c, Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000002'), ('80002', '1000002'), "
                  "('80003', '1000009')"));
        Exec(c, Q("INSERT INTO 供应商信息 (编号, 名称, 级别, 上级) VALUES ('150000', '供货商', 0, '0'), "
                  "('150001', 'O''Brien 商行', 1, '150000'), ('150002', '远方公司', 1, '150000')"));
        Exec(c, Q("INSERT INTO 操作方式 (编号, 名称, 类型) VALUES ('160001', '采购入库', 1), ('160002', '赠送入库', 1), "
                  "('160003', '领用出库', 0), ('160004', '报废出库', 0)"));
        Exec(c, Q("INSERT INTO 商品信息 (编号, 名称, 规格, 单位, 单价, 备注, 级别, 上级, 隐藏) VALUES "
                  "('13000010', '红茶', '500g', '盒', 12.5, '特级', 1, NULL, 0), "
                  "('13000011', '绿茶', '250g', '盒', 8, NULL, 1, NULL, 0), "
                  "('13000012', '饼干', NULL, '包', 3.75, '散装', 1, NULL, 0)"));
        Exec(c, Q("INSERT INTO 库存信息 (公司编号, 仓库编号, 商品编号, 发票号, 数量, 单价) VALUES "
                  "('20001', '80001', '13000010', 'B1', 10, 12), "
                  "('20001', '80001', '13000010', 'B2', 4, 13), "
                  "('20001', '80001', '13000011', '', 6, 8), "
                  "('20001', '80001', '13000012', 'B9', 1, 3.5)"));
        RegisterDocumentWindows();
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    }
    ~EntryFixture()
    {
        ui::UnloadWindow(basedata::GoodsPickerWindowClass());
        for (const EntryKind *kind : EntryKinds())
            ui::UnloadWindow(kind->windowClass);
        Flush();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
        MainConnection.Close();
        登录信息 = LoginRecord();
    }
    EntryFixture(const EntryFixture &) = delete;
    EntryFixture &operator=(const EntryFixture &) = delete;

    bool ok() const { return t.ok() && m_open; }
    std::string error() const { return S(t.ok() ? MainConnection.ErrorDescription() : t.error()); }

    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Opens an entry window through the registry and shows it (which loads
    // its choices).
    EntryWindow *Open(const QString &className, const EntryArgs &args = EntryArgs())
    {
        const ui::OpenResult r = ui::OpenWindow(className, ui::OpenMode::Modeless, nullptr, args);
        auto *w = qobject_cast<EntryWindow *>(r.window.data());
        EXPECT_TRUE(w) << S(className);
        return w;
    }
    EntryWindow *OpenIn() { return Open(QStringLiteral("StockInWindow")); }
    EntryWindow *OpenOut(const EntryArgs &args = EntryArgs()) { return Open(QStringLiteral("StockOutWindow"), args); }

    // Rows of a query, fields joined by "|", NULL as "NULL", numbers in
    // the access layer's form ("12.5").
    QStringList Rows(const QString &sql)
    {
        return testsupport::QueryRows(MainConnection, sql);
    }
    QStringList Stock()
    {
        return Rows(Q("SELECT 仓库编号, 商品编号, 发票号, 数量 FROM 库存信息 ORDER BY 仓库编号, 商品编号, 发票号"));
    }
    int Documents() { return int(Rows(Q("SELECT 编号 FROM 库单信息")).size()); }
    int Lines() { return int(Rows(Q("SELECT 单据编号 FROM 库房明细")).size()); }

    testsupport::TestDatabase t;
    ui::DialogRecorder boxes;

private:
    bool m_open = false;
};

// ---- controls by object name

template <typename T>
T *Control(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromUtf8(name));
    EXPECT_TRUE(c) << name;
    return c;
}
inline QLineEdit *Edit(QWidget *w, const char *name) { return Control<QLineEdit>(w, name); }
inline QComboBox *Combo(QWidget *w, const char *name) { return Control<QComboBox>(w, name); }
inline void Click(QWidget *w, const char *name)
{
    if (QPushButton *b = Control<QPushButton>(w, name))
        b->click();
}
inline void Choose(QWidget *w, const char *combo, const QString &code)
{
    QComboBox *c = Combo(w, combo);
    const int before = c->currentIndex();
    SelectComboItemByData(c, code.toInt());
    EXPECT_TRUE(c->currentIndex() >= 0 && (c->currentIndex() != before || before >= 0)) << combo << " " << S(code);
}
inline grid::FlexGrid *Grid(EntryWindow *w) { return w->documentGrid(); }

// The texts of one column of a grid's data rows (the first grid by
// default), by title.
inline QStringList Column(EntryWindow *w, const char *title, int gridIndex = 0)
{
    QStringList texts;
    grid::FlexGrid *g = w->lineGrid(gridIndex);
    const int col = w->ColumnByTitle(QString::fromUtf8(title), gridIndex);
    EXPECT_GE(col, 0) << title;
    for (int r = 1; g && col >= 0 && r < g->Rows(); ++r)
        texts << g->TextMatrix(r, col);
    return texts;
}
inline bool EditCell(EntryWindow *w, int row, const char *title, const QString &text, int gridIndex = 0)
{
    return w->lineGrid(gridIndex)->EditCell(row, w->ColumnByTitle(QString::fromUtf8(title), gridIndex), text);
}

// The nine texts of a picked goods item / package member and of a stock batch.
inline QStringList Goods(const QString &code, const QString &name, const QString &price,
                         const QString &quantity = QString(), const QString &remark = QString())
{
    return {code, name, Q("规格"), Q("盒"), price, Q("产地"), QString(), quantity, remark};
}
inline QStringList Batch(const QString &code, const QString &name, const QString &price, const QString &batch,
                         const QString &stock, const QString &remark = QString())
{
    return {code, name, Q("规格"), Q("盒"), price, Q("产地"), batch, QString(), stock + Q("{$分隔符}") + remark};
}

inline QString Today(int offset = 0) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

// A line as the form reads it, with the 发票号 the kind's batch rule gives
// it, in grid `grid`.
inline EntryLine LineOf(const char *goods, const char *name, const char *quantity, const char *price,
                        const char *batch = "", int grid = 0)
{
    EntryLine line;
    line.goods = Q(goods);
    line.name = Q(name);
    line.quantity = Q(quantity);
    line.price = Q(price);
    line.batch = Q(batch);
    line.grid = grid;
    return line;
}

// A draft of the fixture's user with every header value a kind may store:
// 主仓 sends or receives, 副仓 receives a transfer, the supplier, the
// in-method, invoice FP7, source number XS7, production date 2024-03-01;
// the lines numbered in their grids.
inline EntryDraft DraftOf(const QString &number, std::vector<EntryLine> lines)
{
    EntryDraft d;
    d.number = number;
    d.handler = Q("1000002");
    d.warehouse = kMain;
    d.receivingWarehouse = kSecond;
    d.partner = kSupplier;
    d.methodCode = kMethodIn;
    d.methodName = Q("采购入库");
    d.date = QDate(2024, 3, 1);
    d.invoice = Q("FP7");
    d.sourceNumber = Q("XS7");
    d.productionDate = Q("2024-03-01");
    for (EntryLine &line : lines) {
        if (size_t(line.grid) >= d.gridRows.size())
            d.gridRows.resize(size_t(line.grid) + 1, 0);
        line.row = ++d.gridRows[size_t(line.grid)];
        d.lines.push_back(line);
    }
    return d;
}

// Saves a draft that takes effect at once (no flow) on MainConnection: the
// failure text, or nothing.
inline std::optional<QString> SavePosted(const EntryKind &kind, const EntryDraft &draft)
{
    const EntryWriteResult result = WriteEntryDocument(kind, draft, Q("2024-03-01 10:00:00"), EntryFlow{});
    if (result.ok())
        return std::nullopt;
    return result.text;
}

// A counted line of a stocktake: one batch, counted against `recorded`, at
// `price`.
inline StocktakeLine Counted(const char *goods, const char *name, const char *batch, const char *recorded,
                             const char *counted, const char *price)
{
    StocktakeLine line;
    line.goods = Q(goods);
    line.name = Q(name);
    line.batch = Q(batch);
    line.quantity = Q(recorded);
    line.counted = Q(counted);
    line.price = Q(price);
    return line;
}

// Saves a stocktake of 主仓 by the fixture's user on MainConnection: the
// failure text, or nothing.
inline std::optional<QString> SaveCounts(const QString &number, const std::vector<StocktakeLine> &lines)
{
    StocktakeDocument d;
    d.number = number;
    d.employee = Q("1000002");
    d.applicant = Q("20001");
    d.warehouse = kMain;
    d.postingCompany = Q("20001");
    d.serverTime = Q("2024-03-01 10:00:00");
    d.today = QDate(2024, 3, 1);
    return WriteStocktakeDocument(MainConnection, d, CountedStocktakeLines(lines));
}

// The same of one batch.
inline std::optional<QString> SaveCount(const QString &number, const char *goods, const char *name, const char *batch,
                                        const char *recorded, const char *counted, const char *price)
{
    return SaveCounts(number, {Counted(goods, name, batch, recorded, counted, price)});
}

// 单据反冲 (`reverse`) or 删除单据 of a document in one transaction on
// MainConnection: the procedure's answer (committed when 1), -1 when the
// transaction could not begin, -3 when it could not commit.
inline int TakeBackDocument(bool reverse, const QString &number)
{
    if (!MainConnection.BeginTrans())
        return -1;
    const int r = reverse ? RunReverseDocumentProcedure(number) : RunDeleteDocumentProcedure(number);
    if (r == 1)
        return MainConnection.CommitTrans() ? r : -3;
    MainConnection.RollbackTrans();
    return r;
}

// Two workstations, each on a connection of its own to `target`, save
// their drafts of `kind` round by round, both at once (posted, no flow):
// the failure texts.
inline QStringList SaveAtOnceOnTwoWorkstations(const db::ConnectionTarget &target, const EntryKind &kind,
                                               const std::vector<EntryDraft> (&drafts)[2])
{
    std::barrier round(2);
    QStringList failures[2];
    auto workstation = [&](int index) {
        db::Connection c;
        const bool open = c.OpenTarget(target);
        for (const EntryDraft &draft : drafts[index]) {
            round.arrive_and_wait();
            if (!open) {
                failures[index] << c.ErrorDescription();
                continue;
            }
            const EntryWriteResult result = WriteEntryDocument(c, kind, draft, Q("2024-03-01 10:00:00"), EntryFlow{});
            if (!result.ok())
                failures[index] << result.text;
        }
        c.Close();
    };
    std::thread one(workstation, 0), two(workstation, 1);
    one.join();
    two.join();
    return failures[0] + failures[1];
}

// The statement that reads the stored lines of a document, in their order.
inline QString LinesOf(const QString &number)
{
    return Q("SELECT 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 发票号 FROM 库房明细 WHERE 单据编号 = '")
        + number + Q("' ORDER BY ID");
}

} // namespace entrytest
