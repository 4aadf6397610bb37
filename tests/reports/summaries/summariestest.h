#pragma once
// Fixture of the summary, movement, dealings and stock status tests: the
// approval fixture's organisation, goods in categories, partners, processed
// and other documents in three warehouses, and the signed-in user 张三
// (1000002) who sees 80001 主仓 and 80002 副仓 but not 80003 三仓. The
// report engine connects through the connection settings, and the delivered
// templates lie beside the program.
//
// Categories 12 茶叶 (红茶 13000010, 绿茶 13000011) and 15 食品 (饼干
// 13000012). Partners P1 "O'Brien 商行" and P2 "东方公司".
//
//   D1 采购入库 (7)  80001  张三  P1  2024-01-05  红茶 3 x 2, 红茶 4 x 3
//   D2 销售出库 (9)  80001  王五  P2  2024-01-20  红茶 -2 x 5, 绿茶 0 x 8
//   D3 调拨 (5)  80001 -> 80002  张三  2024-01-10  绿茶 -1 x 8 (80001), +1 x 8 (80002)
//   D4, D5, D6 采购入库 (7), 状态 0, 2, 3  80001  饼干 10 x 1
//   D7 入库 (1)  80003  张三  2024-01-06  饼干 5 x 1
//   D8 采购入库 (7)  80002  王五  P1  2024-02-15  饼干 2 x 1.5
//   D9 采购退货 (10) 80001  张三  P1  2024-01-31  红茶 -1 x 2
//   D10 销售退货 (8) 80002  张三  P1  2024-01-31  饼干 1 x 1
//   D11 销售出库 (9) 80003  张三  P2  2024-01-15  no lines

#include "components/ui/desktop.h"
#include "services/connectionsettings.h"
#include "tests/documents/approval/approvaltesthelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace summarytest {

using namespace approvaltest;

struct Doc {
    const char *number;
    int type;
    int status;
    const char *warehouse;
    const char *receiver; // 收货仓编号, "" none
    const char *handler;
    const char *partner; // "" none
    const char *date;
};

struct DocLine {
    const char *number;
    const char *warehouse;
    const char *goods;
    double quantity;
    double price;
};

inline void AddSummaryWorld(db::Connection &c)
{
    Exec(c, Q("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80003', '三仓')"));
    Exec(c, Q("INSERT INTO 商品信息 (编号, 名称, 级别, 上级) VALUES ('12', '茶叶', 0, '0'), ('15', '食品', 0, '0')"));
    Exec(c, Q("UPDATE 商品信息 SET 上级 = '12', 简称 = 'hc' WHERE 编号 = '13000010'"));
    Exec(c, Q("UPDATE 商品信息 SET 上级 = '12', 简称 = 'lc' WHERE 编号 = '13000011'"));
    Exec(c, Q("UPDATE 商品信息 SET 上级 = '15', 简称 = 'BG' WHERE 编号 = '13000012'"));
    Exec(c, Q("INSERT INTO 供应商信息 (编号, 名称, 级别) VALUES ('P1', 'O''Brien 商行', 1), ('P2', '东方公司', 1)"));
    Exec(c, Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000002'), ('80002', '1000002')"));
    const Doc docs[] = {
        {"D1", 7, 1, "80001", "", "1000002", "P1", "2024-01-05"},
        {"D2", 9, 1, "80001", "", "1000003", "P2", "2024-01-20"},
        {"D3", 5, 1, "80001", "80002", "1000002", "", "2024-01-10"},
        {"D4", 7, 0, "80001", "", "1000002", "P1", "2024-01-05"},
        {"D5", 7, 2, "80001", "", "1000002", "P1", "2024-01-05"},
        {"D6", 7, 3, "80001", "", "1000002", "P1", "2024-01-05"},
        {"D7", 1, 1, "80003", "", "1000002", "", "2024-01-06"},
        {"D8", 7, 1, "80002", "", "1000003", "P1", "2024-02-15"},
        {"D9", 10, 1, "80001", "", "1000002", "P1", "2024-01-31"},
        {"D10", 8, 1, "80002", "", "1000002", "P1", "2024-01-31"},
        {"D11", 9, 1, "80003", "", "1000002", "P2", "2024-01-15"},
    };
    int minute = 0;
    for (const Doc &d : docs) {
        auto orNull = [](const char *v) { return *v ? QVariant(Q(v)) : QVariant(); };
        const QString made = Q("2024-01-01 10:") + QString::number(10 + minute++) + Q(":00");
        Exec(c, Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 收货仓编号, 供应商编号, 操作时间, 用户时间, 现付金额, 记账, "
                  "发票号, 单据类型, 状态, 方式, 备注) VALUES (?, ?, ?, ?, ?, ?, ?, 10, 5, 'FP', ?, ?, ?, '备注')"),
             {Q(d.number), Q(d.handler), Q(d.warehouse), orNull(d.receiver), orNull(d.partner), made, Q(d.date),
              d.type, d.status, QString(Q("方式") + Q(d.number))});
    }
    const DocLine lines[] = {
        {"D1", "80001", "13000010", 3, 2},   {"D1", "80001", "13000010", 4, 3},
        {"D2", "80001", "13000010", -2, 5},  {"D2", "80001", "13000011", 0, 8},
        {"D3", "80001", "13000011", -1, 8},  {"D3", "80002", "13000011", 1, 8},
        {"D4", "80001", "13000012", 10, 1},  {"D5", "80001", "13000012", 10, 1},
        {"D6", "80001", "13000012", 10, 1},  {"D7", "80003", "13000012", 5, 1},
        {"D8", "80002", "13000012", 2, 1.5}, {"D9", "80001", "13000010", -1, 2},
        {"D10", "80002", "13000012", 1, 1},
    };
    for (const DocLine &l : lines)
        Exec(c, Q("INSERT INTO 库房明细 (单据编号, 店面编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 状态, 单据类型, 操作日期) "
                  "SELECT ?, '20001', ?, ?, ?, ?, '摘要', 1, 单据类型, 操作时间 FROM 库单信息 WHERE 编号 = ?"),
             {Q(l.number), Q(l.warehouse), Q(l.goods), l.quantity, l.price, Q(l.number)});
}

// The UI fixture with the world above, the report engine's connection and
// the delivered templates beside the program.
class World : public UiFixture {
public:
    explicit World(db::Dialect dialect = db::Dialect::SQLite, const QStringList &codes = {})
        : UiFixture(dialect)
    {
        if (!UiFixture::ok())
            return;
        AddSummaryWorld(c());
        SignIn(Q("1000002"), codes);
        const db::ConnectionTarget &target = t.target();
        if (dialect == db::Dialect::SQLite)
            ConnectionSettings = {QString(), QString(), QString(), QStringLiteral("vedarud")};
        else
            ConnectionSettings = {target.host + QLatin1Char(',') + QString::number(target.port), target.user,
                                  target.password, target.database};
        QDir(t.folder()).mkpath(Q("Reports"));
        m_templates = true;
        for (const char *name : {"mx.grf", "Stock_I.grf"})
            m_templates = m_templates
                          && QFile::copy(QCoreApplication::applicationDirPath() + Q("/Reports/") + Q(name),
                                         t.folder() + Q("/Reports/") + Q(name));
    }
    ~World() { ConnectionSettings = ConnectionSettingsData(); }

    bool ok() const { return UiFixture::ok() && m_templates; }
    std::string error() const { return m_templates ? UiFixture::error() : "templates not beside the test"; }
    QString folder() const { return t.folder(); }

    ui::DesktopRecorder desktop;

private:
    bool m_templates = false;
};

} // namespace summarytest
