/*
 * Fills the fixture's database with rows that windows can open on, then opens the registered
 * windows one after another, hands each that stays open to a callback and closes it again. Rows
 * have to be stored before the walk, because the codes SweepTargetOf passes to a window must name
 * records that exist. The walk lists the top-level windows before each opening, and the closing
 * step compares against that list to find what the window opened in turn. The windows share one
 * database and one application, so what a callback stores is still there for the next window.
 */
#include "tests/support/windowsweep.h"

#include "assets/assetactiontargets.h"
#include "assets/asseteditwindow.h"
#include "components/approvers/approvers.h"
#include "components/ui/windowregistry.h"
#include "database/procedures.h"
#include "documents/approvalwindow.h"
#include "shell/startup.h"

#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace testsupport {

QStringList EditableDocuments()
{
    // Each step text goes both into 流程控制 and into the 流程 column of its document. Building it once
    // keeps the two equal.
    const QString purchaseStep = Q("{1000009$}") + approvers::MayEditPurchase();
    const QString saleStep = Q("{1000009$}") + approvers::MayEditSales();
    // The deletes come first so that the list can run repeatedly without doubling rows. 库存信息 is
    // emptied as a whole, while the other three deletes touch only these two documents and flows.
    // Quantities in 库房明细 are signed: the purchase stores 5, the sale -2.
    return {
        "DELETE FROM 库单信息 WHERE 编号 IN ('CGD1', 'XSD1')",
        "DELETE FROM 库房明细 WHERE 单据编号 IN ('CGD1', 'XSD1')",
        "DELETE FROM 流程控制 WHERE 新流程类型 IN ('F7', 'F9')",
        "DELETE FROM 库存信息",
        "INSERT INTO 库存信息(公司编号,仓库编号,商品编号,发票号,数量,单价) VALUES "
        "('20001','80001','101','B1',99999999999.9999,12)",
        Q("INSERT INTO 流程控制(编号,名称,审批员名称,审批员编号,新流程类型) VALUES ('F7-1','采购','[审批]','") + purchaseStep
            + Q("','F7'), ('F9-1','销售','[审批]','") + saleStep + Q("','F9')"),
        Q("INSERT INTO 库单信息(编号,经手人,仓库编号,供应商编号,操作时间,用户时间,现付金额,记账,发票号,单据类型,状态,流程,"
          "流程类型,当前步骤,方式) VALUES ('CGD1','1000009','80001','150001','2024-01-05 10:00:00','2024-01-05',3,7,"
          "'FP1',7,0,'")
            + purchaseStep + Q("','F7','F7-1','采购入库')"),
        "INSERT INTO 库房明细(单据编号,店面编号,仓库编号,商品编号,数量,单价,状态,单据类型,操作日期,发票号) VALUES "
        "('CGD1','20001','80001','101',5,2,0,7,'2024-01-05 10:00:00','FP1')",
        Q("INSERT INTO 库单信息(编号,经手人,仓库编号,供应商编号,操作时间,用户时间,现付金额,记账,单据类型,状态,流程,"
          "流程类型,当前步骤,方式) VALUES ('XSD1','1000009','80001','150001','2024-01-05 10:00:00','2024-01-05',3,21,9,"
          "0,'")
            + saleStep + Q("','F9','F9-1','销售出库')"),
        "INSERT INTO 库房明细(单据编号,店面编号,仓库编号,商品编号,数量,单价,状态,单据类型,操作日期,发票号) VALUES "
        "('XSD1','20001','80001','101',-2,12,0,9,'2024-01-05 10:00:00','B1')",
    };
}

bool StoreSweepRecords(assettest::AssetWorld &w, const QStringList &more)
{
    QStringList rows = {
        "INSERT INTO 仓库信息(编号,名称) VALUES ('80001','主仓')",
        "INSERT INTO 仓库查看权限(仓库编号,员工编号) VALUES ('80001','1000009')",
        "INSERT INTO 供应商信息(编号,名称,级别,上级) VALUES ('150001','商行',1,'0')",
        "INSERT INTO 操作方式(编号,名称,类型) VALUES ('160001','采购入库',1), ('160002','领用出库',0)",
        "INSERT INTO 附属设备(编号,主资产编号,物品编号,数量,单价) VALUES ('FSZC1','A1','102',1,20)",
        "INSERT INTO 资产借还信息(编号,资产编号,借出日期,借用数量,已还数量,是否归还) VALUES "
        "('L1','A1','2024-03-02',1,0,0)",
        "UPDATE 固定资产 SET 资产数量=5 WHERE 资产编号='A1'",
    };
    // EditableDocuments empties 库存信息, so stock rows in `more` last only because they are stored
    // after it. Coming last also lets them build on all the rows above.
    rows += EditableDocuments();
    rows += more;
    for (const QString &sql : rows)
        if (!w.exec(sql))
            return false;
    return true;
}

ui::WindowArgs SweepTargetOf(const QString &window)
{
    if (window == Q("AssetEditWindow"))
        return assets::AssetEditArgs{Q("A1"), false};
    // A return is made against a loan, so this window gets the loan's code L1 and not the asset's
    // A1.
    if (window == Q("AssetReturnWindow"))
        return assets::AssetTarget{Q("L1"), Q("笔记本")};
    for (const char *operation : {"AssetTransferWindow", "AssetLendWindow", "AssetRepairWindow", "AssetDisposalWindow",
                                  "AssetDeleteWindow"})
        if (window == Q(operation))
            return assets::AssetTarget{Q("A1"), Q("笔记本")};
    // The numbers 7 and 9 are the 单据类型 of CGD1 and XSD1 in EditableDocuments. Changing one there
    // means changing it here.
    if (window == ApprovalWindowClass(7))
        return ApprovalArgs{Q("CGD1")};
    if (window == ApprovalWindowClass(9))
        return ApprovalArgs{Q("XSD1")};
    return ui::WindowArgs();
}

void VisitPages(QWidget *window)
{
    // Selecting the page already shown signals no change. With three pages and page 0 current, the
    // switches are 1, 2 and back to 0. The search is recursive, so tab widgets nested inside pages
    // are walked too.
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setCurrentIndex(i);
        tabs->setCurrentIndex(current);
    }
    QCoreApplication::processEvents();
}

QList<QPointer<QWidget>> TopLevelWindows()
{
    // Guarded pointers, because a listed window may be deleted before the comparison. Its entry
    // then turns null instead of matching a new window at the same address.
    QList<QPointer<QWidget>> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows << top;
    return windows;
}

void CloseWindowAndWhatItOpened(const QString &name, const QList<QPointer<QWidget>> &before)
{
    ui::UnloadWindow(name);
    for (QWidget *top : QApplication::topLevelWidgets())
        if (!before.contains(top) && top->isVisible())
            top->close();
    // A deletion asked for with deleteLater is only a posted event. Sending it here removes such
    // windows before the next one is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PrepareEveryWindow(assettest::AssetWorld &w)
{
    database::RegisterDatabaseProcedures();
    QStringList codes;
    // Gives the text "1$2$...$99", one right per code.
    for (int code = 1; code < 100; ++code)
        codes << QString::number(code);
    w.setPermissions(codes.join(u'$'));
    RegisterProgramWindows();
}

QStringList VisitEveryRegisteredWindow(const std::function<ui::WindowArgs(const QString &name)> &targetOf,
                                       const std::function<void(const QString &name, QWidget *window)> &visit)
{
    const QStringList names = ui::RegisteredWindowNames();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QList<QPointer<QWidget>> before = TopLevelWindows();
        const ui::OpenResult opened = ui::OpenWindow(name, ui::OpenMode::Modeless, nullptr, targetOf(name));
        QCoreApplication::processEvents();
        // A window that closes itself at once (nothing to show) is gone by now.
        QPointer<QWidget> window = opened.window;
        // Checked again before `visit`, because VisitPages runs the event loop and the window may
        // close itself there.
        if (window)
            VisitPages(window);
        if (window)
            visit(name, window);
        CloseWindowAndWhatItOpened(name, before);
    }
    return names;
}

qsizetype ForEveryRegisteredWindow(assettest::AssetWorld &w,
                                   const std::function<void(const QString &name, QWidget *window)> &visit)
{
    PrepareEveryWindow(w);
    // A blocking dialog would hold the walk until somebody answered it. Blocking is set again
    // afterwards, whatever style was in force before the call.
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    const qsizetype windows = VisitEveryRegisteredWindow(SweepTargetOf, visit).size();
    ui::SetModalStyle(ui::ModalStyle::Blocking);
    return windows;
}

} // namespace testsupport
