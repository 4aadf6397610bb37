#pragma once
// Fixture of the approval tests: companies, departments and employees that
// the approver specs name, goods, a warehouse, three-step flows and stored
// documents that wait in them.
//
//   20001 总公司 ─ 30001 仓储部: 1000001 李四 (文员, the initiator),
//                               1000002 张三 (保管员), 1000004 赵六 (经理)
//                └ 30002 财务部: 1000003 王五 (经理)
//   20002 分公司:                1000006 孙八 (保管员)
//   no unit, no position:        1000005 钱七

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "database/procedures.h"
#include "documents/approvalwindow.h"
#include "documents/documentwindows.h"
#include "documents/worktipswindow.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <vector>

namespace approvaltest {

using dbtest::Exec;
using dbtest::S;

inline QString Q(const char *utf8) { return QString::fromUtf8(utf8); }

inline const QString kWarehouse = QStringLiteral("80001");
// The flow the documents of the tests wait in.
inline const QString kFlow = QStringLiteral("20240105001");

// Opens the approval window of a stored document as the inbox does.
inline ApprovalWindow *Open(int type, const QString &number)
{
    auto *w = qobject_cast<ApprovalWindow *>(OpenApprovalWindow(type, number));
    EXPECT_TRUE(w) << type;
    return w;
}

// The texts of the document grid's column `title`, below the header row.
inline QStringList Column(ApprovalWindow *w, const char *title)
{
    QStringList texts;
    const int col = w->ColumnByTitle(Q(title));
    EXPECT_GE(col, 0) << title;
    for (int r = 1; col >= 0 && r < w->documentGrid()->Rows(); ++r)
        texts << w->documentGrid()->TextMatrix(r, col);
    return texts;
}

inline void AddOrganisation(db::Connection &c)
{
    Exec(c, Q("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '总公司'), ('20002', '分公司')"));
    Exec(c, Q("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30001', '仓储部', '20001'), "
              "('30002', '财务部', '20001')"));
    Exec(c, Q("INSERT INTO 员工信息 (编号, 名称, 上级, 店面编号, 职位, 离职, 允许登录) VALUES "
              "('1000001', '李四', '30001', '20001', '文员', 0, 1), "
              "('1000002', '张三', '30001', '20001', '保管员', 0, 1), "
              "('1000003', '王五', '30002', '20001', '经理', 0, 1), "
              "('1000004', '赵六', '30001', '20001', '经理', 0, 1), "
              "('1000005', '钱七', NULL, '20001', NULL, 0, 1), "
              "('1000006', '孙八', '20002', '20002', '保管员', 0, 1)"));
    Exec(c, Q("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '主仓'), ('80002', '副仓')"));
    Exec(c, Q("INSERT INTO 商品信息 (编号, 名称, 规格, 单位, 单价, 级别, 隐藏) VALUES "
              "('13000010', '红茶', '500g', '盒', 12.5, 1, 0), "
              "('13000011', '绿茶', '250g', '盒', 8, 1, 0), "
              "('13000012', '饼干', NULL, '包', 3.75, 1, 0)"));
}

// A flow's steps, first step first; the step numbers are "<flow>-1", ...
inline void AddFlow(db::Connection &c, const QString &flowId, const QStringList &steps)
{
    for (int i = 0; i < steps.size(); ++i)
        Exec(c, Q("INSERT INTO 流程控制 (编号, 名称, 审批员名称, 审批员编号, 新流程类型) VALUES (?, ?, ?, ?, ?)"),
             {QString(flowId + u'-' + QString::number(i + 1)), Q("测试流程"), Q("[审批]"), steps.at(i), flowId});
}

struct Line {
    QString goods;
    double quantity; // signed as stored
    double price;
    QString batch;   // 库房明细.发票号; a null QString stores NULL
    QString company = QStringLiteral("20001");
    QString warehouse = QStringLiteral("80001");
};

// A stored document waiting at step `step` (1-based) of the flow, started
// by 1000001, with its lines. `status` other than 0 stores a decided one.
inline void StoreDocument(db::Connection &c, const QString &number, int type, const QString &flowId, int step,
                          const QString &spec, const std::vector<Line> &lines, int status = 0,
                          const QString &invoice = QString(), const QString &initiator = Q("1000001"))
{
    Exec(c, Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 供应商编号, 备注, 操作时间, 用户时间, 现付金额, 记账, "
              "发票号, 单据类型, 状态, 流程, 流程类型, 方式, 原单号, 当前步骤) VALUES "
              "(?, ?, '80001', NULL, '备注一', '2024-01-05 10:00:00', '2024-01-05', 3, 0, ?, ?, ?, ?, ?, "
              "'采购入库', 'YD001', ?)"),
         {number, initiator, invoice.isNull() ? QVariant() : QVariant(invoice), type, status,
          spec.isNull() ? QVariant() : QVariant(spec), flowId,
          step > 0 ? QVariant(QString(flowId + u'-' + QString::number(step))) : QVariant()});
    for (const Line &l : lines)
        Exec(c, Q("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, "
                  "操作日期, 发票号) VALUES (?, ?, ?, ?, ?, ?, '摘要', 0, ?, '2024-01-05 10:00:00', ?)"),
             {number, l.company, l.warehouse, l.goods, l.quantity, l.price, type,
              l.batch.isNull() ? QVariant() : QVariant(l.batch)});
}

struct DocumentRow {
    int status = -1;
    QVariant spec, step, approver;
};

inline DocumentRow ReadDocument(db::Connection &c, const QString &number)
{
    DocumentRow row;
    QSqlQuery q;
    if (!c.ExecNative(Q("SELECT 状态, 流程, 当前步骤, 审核人 FROM 库单信息 WHERE 编号 = ?"), {number}, &q)) {
        ADD_FAILURE() << S(c.ErrorDescription());
        return row;
    }
    if (q.next()) {
        row.status = q.value(0).toInt();
        row.spec = q.value(1);
        row.step = q.value(2);
        row.approver = q.value(3);
    }
    return row;
}

// The quantity of one stock row; NaN-free: -1 when there is no row.
inline double Stock(db::Connection &c, const QString &company, const QString &goods, const QString &batch,
                    const QString &warehouse = kWarehouse)
{
    QSqlQuery q;
    if (!c.ExecNative(Q("SELECT 数量 FROM 库存信息 WHERE 公司编号 = ? AND 仓库编号 = ? AND 商品编号 = ? AND 发票号 = ?"),
                      {company, warehouse, goods, batch}, &q)) {
        ADD_FAILURE() << S(c.ErrorDescription());
        return -2;
    }
    return q.next() ? q.value(0).toString().toDouble() : -1;
}

inline int StockRowCount(db::Connection &c)
{
    QSqlQuery q;
    if (!c.ExecNative(Q("SELECT COUNT(*) FROM 库存信息"), {}, &q) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// ---- windows

// A fresh database with the organisation, MainConnection open on it, a
// signed-in user, the document windows and procedures registered, modal
// windows not blocking and message boxes scripted.
class UiFixture {
public:
    explicit UiFixture(db::Dialect dialect = db::Dialect::SQLite) : t(dialect)
    {
        database::RegisterDatabaseProcedures();
        if (!t.ok())
            return;
        AddOrganisation(t.connection());
        m_open = MainConnection.OpenTarget(t.target());
        SignIn(Q("1000002"), {Q("45")});
        RegisterDocumentWindows();
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << S(p); });
    }
    ~UiFixture()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        Flush();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        EXPECT_TRUE(boxes.Clean()) << S(boxes.Problems().join(QLatin1Char('\n')));
        MainConnection.Close();
        登录信息 = LoginRecord();
    }
    UiFixture(const UiFixture &) = delete;
    UiFixture &operator=(const UiFixture &) = delete;

    bool ok() const { return t.ok() && m_open; }
    std::string error() const { return S(t.ok() ? MainConnection.ErrorDescription() : t.error()); }
    db::Connection &c() { return t.connection(); }

    // Signs an employee of the fixture in, as the sign-in fills 登录信息,
    // with these permission codes.
    void SignIn(const QString &employee, const QStringList &codes = {})
    {
        Exec(c(), Q("UPDATE 员工信息 SET 权限 = ? WHERE 编号 = ?"), {codes.join(u'$'), employee});
        db::Recordset rs;
        rs.ActiveConnection(&MainConnection);
        登录信息 = LoginRecord();
        if (!rs.Open(Q("SELECT 员工信息.编号, 员工信息.名称, 员工信息.店面编号, 公司.名称, "
                       "ISNULL(部门信息.编号, 公司信息.编号) AS 部门编号, ISNULL(部门信息.名称, 公司信息.名称) AS 部门名称, "
                       "员工信息.职位 FROM 员工信息 LEFT OUTER JOIN 公司信息 AS 公司 ON 公司.编号 = 员工信息.店面编号 "
                       "LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 "
                       "LEFT OUTER JOIN 公司信息 ON 员工信息.上级 = 公司信息.编号 WHERE 员工信息.编号 = ")
                     + db::SqlQuote(employee)) || rs.Eof()) {
            ADD_FAILURE() << "no employee " << S(employee) << " " << S(MainConnection.ErrorDescription());
            return;
        }
        登录信息.员工 = {rs.Fields(0).ToText(), rs.Fields(1).ToText()};
        登录信息.公司 = {rs.Fields(2).ToText(), rs.Fields(3).ToText()};
        登录信息.部门 = {rs.Fields(4).ToText(), rs.Fields(5).ToText()};
        登录信息.职位 = rs.Fields(6).ToText();
    }

    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Rows of a query, fields joined by "|", NULL as "NULL".
    QStringList Rows(const QString &sql)
    {
        return testsupport::QueryRows(MainConnection, sql);
    }

    testsupport::TestDatabase t;
    ui::DialogRecorder boxes;

private:
    bool m_open = false;
};

template <typename T>
T *Control(QWidget *w, const char *name)
{
    T *c = w ? w->findChild<T *>(QString::fromUtf8(name)) : nullptr;
    EXPECT_TRUE(c) << name;
    return c;
}
inline QLineEdit *Edit(QWidget *w, const char *name) { return Control<QLineEdit>(w, name); }
inline void Click(QWidget *w, const char *name)
{
    if (QAbstractButton *b = Control<QAbstractButton>(w, name))
        b->click();
}

// 工作提示 opened from the main window (图形按钮4, or the menu item or
// button `control` names, e.g. "系统管理/我的工作"), listing one document;
// the work tips window, or null.
inline WorkTipsWindow *OpenWorkTips(QWidget &main, const char *control = "图形按钮4")
{
    if (auto *item = main.findChild<QAction *>(Q(control)))
        item->trigger();
    else
        Click(&main, control);
    auto *tips = qobject_cast<WorkTipsWindow *>(ui::LoadedWindow(Q("WorkTipsWindow")));
    if (!tips || tips->listGrid()->Rows() != 2) {
        ADD_FAILURE() << "work tips do not list one document";
        return nullptr;
    }
    return tips;
}

// A double click on the first document the work tips list.
inline void OpenFirstListed(WorkTipsWindow &tips)
{
    QTableView *view = tips.listGrid()->view();
    view->resize(400, 300);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
}

// OpenWorkTips, and a double click on the one document listed.
inline WorkTipsWindow *OpenFirstPendingDocument(QWidget &main, const char *control = "图形按钮4")
{
    WorkTipsWindow *tips = OpenWorkTips(main, control);
    if (tips)
        OpenFirstListed(*tips);
    return tips;
}

} // namespace approvaltest
