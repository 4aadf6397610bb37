#pragma once
// The asset register tests' world: a signed-in user (tests/assets/assetmain's
// SignedIn) with companies, departments, goods categories and goods, the code
// tables, a second employee, view rights and a few assets.
//
//   公司信息  20001 总公司, 20002 分公司
//   部门信息  30001 财务部 (20001), 30002 行政部 (20001), 30003 行政一科 (30002),
//             30004 分公司办 (20002)
//   商品信息  categories 10 办公设备, 11 电脑 (under 10), 12 车辆;
//             goods 101 笔记本 (11), 102 打印机 (10), 103 轿车 (12)
//   资产来源 1 购置, 2 调入; 使用情况 1 在用, 2 闲置; 仓库信息 1 一号库, 2 二号库
//   员工信息 1000009 张三 (30001, signed in), 1000010 李四 (30003)
//   资产查看权限 of 1000009: 30001, 30002, 30003, 20002
//
// Assets (number: department, company, 状态, goods, source, usage, place,
// user, 数量):
//   A1: 30001 20001 1 101 1 1 1 1000009 1
//   A2: 30003 20001 0 102 2 2 1 1000010 2
//   A3: 30004 20002 1 103 1 1 2 -       0.5
//   A4: -     20002 1 101 1 2 2 -       1
//   A5: 30001 20001 2 101 1 1 1 -       1     (deleted)
//   A6: 30002 20001 3 101 1 1 1 -       1     (disposed of)
//   A7: 20002 20002 1 102 2 1 2 -       1     (the company itself)
//   A8: 30099 20099 1 101 1 1 1 1000009 1     (nobody may see it)

#include "assetmain/assetmaintest.h"
#include "tests/support/text.h"

#include <QString>
#include <QStringList>

namespace assettest {

using testsupport::Q;

class AssetWorld : public SignedIn {
public:
    explicit AssetWorld(db::Dialect dialect, bool withAssets = true);
    bool ok() const { return m_seeded && SignedIn::ok(); }
    // One value of a table as text ("" for NULL or no row).
    QString value(const QString &sql);
    // Every row's first column, in the order the query gives.
    QStringList column(const QString &sql);
    int count(const QString &sql) { return value(sql).toInt(); }
    // Sets an asset's 规格型号 and 备注; false with the reason on failure.
    bool setTypeModelAndRemark(const QString &number, const QString &typeModel, const QString &remark);

private:
    bool m_seeded = false;
};

// Long values of an asset card, Chinese text with a run of 60 characters
// without a space: a 规格型号 and a 备注.
inline const QString kLongRun = QStringLiteral("SN2026-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopq");
inline QString LongTypeModel() { return QStringLiteral("高强度不锈钢外壳（防水防尘型）") + kLongRun; }
inline QString LongRemark()
{
    return QStringLiteral("屏幕有划痕，电池需要更换，下次维修时一并处理。") + kLongRun + QStringLiteral(" 附说明书两本");
}

} // namespace assettest
