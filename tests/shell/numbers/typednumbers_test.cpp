// Every window of the program, opened by its registered name (the ones that
// need a target with one of the fixture's: an asset, a loan, a purchase and
// a sale that the approver may edit), swept for what takes typed numbers:
// the fields and the cells that read through the one door
// (components/ui/numberfield.h), found by the sweep itself. Into each, a
// table of texts is typed through the field's or cell's own editor; each is
// refused with a message naming the field or column, or kept as a text that
// shows exactly what is stored - when the field is left, and when the save
// reads it.

#include "assets/assetactiontargets.h"
#include "assets/asseteditwindow.h"
#include "components/approvers/approvers.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/numberfield.h"
#include "components/ui/windowregistry.h"
#include "database/procedures.h"
#include "documents/approvalwindow.h"
#include "services/loginrecord.h"
#include "shell/startup.h"
#include "tests/assets/assetfixture.h"
#include "tests/support/typing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using testsupport::Q;

std::string S(const QString &text) { return text.toStdString(); }

// What the window is opened with: the fixture's target where it needs one.
ui::WindowArgs TargetOf(const QString &window)
{
    if (window == Q("AssetEditWindow"))
        return assets::AssetEditArgs{Q("A1"), false};
    if (window == Q("AssetReturnWindow"))
        return assets::AssetTarget{Q("L1"), Q("笔记本")};
    for (const char *operation : {"AssetTransferWindow", "AssetLendWindow", "AssetRepairWindow", "AssetDisposalWindow",
                                  "AssetDeleteWindow"})
        if (window == Q(operation))
            return assets::AssetTarget{Q("A1"), Q("笔记本")};
    if (window == ApprovalWindowClass(7))
        return ApprovalArgs{Q("CGD1")};
    if (window == ApprovalWindowClass(9))
        return ApprovalArgs{Q("XSD1")};
    return ui::WindowArgs();
}

// The texts typed into every number field and cell: no number, nothing, a
// negative, zero, full-width digits, a decimal comma, an exponent, a value
// that rounds to 0, beyond the rule's limit, the limit itself, a NUL inside.
QStringList TypedTexts(const base::NumberRule &rule)
{
    const base::Decimal lastPlace = base::Decimal::FromUnits(qint64(std::pow(10, 4 - rule.places)));
    return {Q("abc"),
            QString(),
            Q("-1"),
            Q("0"),
            Q("１２"),
            Q("1,5"),
            Q("1e3"),
            Q("0.00004"),
            (rule.limit + lastPlace).ToText(),
            rule.limit.ToText(),
            Q("1") + QChar(0) + Q("2")};
}

bool NoNumber(const QString &typed)
{
    return typed == Q("abc") || typed == Q("1,5");
}

class Sweep {
public:
    explicit Sweep(ui::DialogRecorder &boxes) : m_boxes(boxes) {}

    // Every page of the window's page controls is shown once, so that the
    // pages load their lists.
    static void VisitPages(QWidget *window)
    {
        for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setCurrentIndex(i);
            tabs->setCurrentIndex(current);
        }
        QCoreApplication::processEvents();
    }

    void Fields(const QString &window, QWidget *w)
    {
        for (QLineEdit *field : w->findChildren<QLineEdit *>()) {
            const std::optional<ui::NumberInput> input = ui::NumberFieldInput(field);
            if (!input || field->isReadOnly() || !field->isEnabled())
                continue;
            found.insert(window + u'/' + field->objectName());
            const QString original = field->text();
            for (const QString &typed : TypedTexts(input->rule)) {
                SCOPED_TRACE(S(window + u'/' + field->objectName() + Q(" typed \"") + typed + u'"'));
                const size_t before = m_boxes.Messages().size();
                testsupport::TypeInto(field, typed);
                const QString afterTyping = field->text();
                testsupport::LeaveField(field);
                const size_t atLeaving = m_boxes.Messages().size();
                ExpectNamed(before, input->name);
                // A text that is no number, or beyond the limit, and that the
                // field let through is refused when it is left.
                if (afterTyping == typed && (NoNumber(typed) || typed == TypedTexts(input->rule).at(8)))
                    EXPECT_EQ(atLeaving, before + 1) << "left without a word: " << S(field->text());
                // The save reads it by the same rule.
                const ui::NumberField read = ui::ReadNumberField(field, w);
                if (read.accepted) {
                    EXPECT_EQ(m_boxes.Messages().size(), atLeaving);
                    const QString shown = field->text();
                    if (read.value) {
                        EXPECT_FALSE(base::StoredTextToShow(shown, *read.value))
                            << "stored " << S(read.value->ToText()) << ", shown " << S(shown);
                        EXPECT_TRUE(base::Decimal::FromText(shown) == read.value);
                    } else {
                        EXPECT_TRUE(shown.trimmed().isEmpty() && input->emptyAllowed) << S(shown);
                    }
                } else {
                    EXPECT_EQ(m_boxes.Messages().size(), atLeaving + 1);
                    ExpectNamed(atLeaving, input->name);
                }
                field->setText(original);
            }
        }
    }

    void Cells(const QString &window, QWidget *w)
    {
        for (grid::FlexGrid *g : w->findChildren<grid::FlexGrid *>()) {
            if (g->Editable() == grid::EditNone || g->Rows() < 2)
                continue;
            for (int col = 0; col < g->Cols(); ++col) {
                const std::optional<ui::NumberInput> input = g->ColNumberInput(col);
                if (!input)
                    continue;
                const QString original = g->TextMatrix(1, col);
                bool typedAny = false;
                for (const QString &typed : TypedTexts(input->rule)) {
                    SCOPED_TRACE(S(window + u'/' + g->objectName() + u'/' + input->name + Q(" typed \"") + typed + u'"'));
                    const QString before = g->TextMatrix(1, col);
                    const size_t boxesBefore = m_boxes.Messages().size();
                    if (!TypeIntoCell(g, 1, col, typed))
                        break; // the window does not let this column be edited now
                    typedAny = true;
                    const QString after = g->TextMatrix(1, col);
                    if (m_boxes.Messages().size() > boxesBefore) {
                        EXPECT_EQ(m_boxes.Messages().size(), boxesBefore + 1);
                        const QString text = m_boxes.Messages().back().request.text;
                        EXPECT_TRUE(text.contains(input->name) || text == ui::AmountRefusal()) << S(text);
                        EXPECT_EQ(after, before);
                    } else {
                        const ui::NumberReading reading = ui::ReadTypedText(after, *input);
                        EXPECT_TRUE(reading.accepted && !reading.shown) << "the cell keeps " << S(after);
                        if (NoNumber(typed))
                            ADD_FAILURE() << "kept without a word: " << S(after);
                    }
                    g->TextMatrix(1, col, original);
                }
                if (typedAny)
                    found.insert(window + u'/' + g->objectName() + u'/' + input->name);
            }
        }
    }

    std::set<QString> found;

private:
    // Every box since `since` names the field (its own text for nothing at
    // all names it too: "请设定固定资产的数量！！").
    void ExpectNamed(size_t since, const QString &name)
    {
        for (size_t i = since; i < m_boxes.Messages().size(); ++i)
            EXPECT_TRUE(m_boxes.Messages()[i].request.text.contains(name))
                << S(m_boxes.Messages()[i].request.text);
    }

    // Types into a cell through the grid's own editor and presses Enter;
    // false when the grid opens no editor there.
    static bool TypeIntoCell(grid::FlexGrid *g, int row, int col, const QString &text)
    {
        QTableView *view = g->view();
        const QModelIndex index = g->model()->index(row - 1, col);
        g->Row(row);
        g->Col(col);
        view->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
        if (!editor)
            return false;
        testsupport::TypeInto(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        return true;
    }

    ui::DialogRecorder &m_boxes;
};

// The fixture's stored documents the approval windows open on: a purchase
// and a sale waiting at a step whose approver may edit them.
bool StoreEditableDocuments(assettest::AssetWorld &w)
{
    const QStringList rows = {
        "INSERT INTO 仓库信息(编号,名称) VALUES ('80001','主仓')",
        "INSERT INTO 仓库查看权限(仓库编号,员工编号) VALUES ('80001','1000009')",
        "INSERT INTO 供应商信息(编号,名称,级别,上级) VALUES ('150001','商行',1,'0')",
        "INSERT INTO 库存信息(公司编号,仓库编号,商品编号,发票号,数量,单价) VALUES ('20001','80001','101','B1',10,12)",
        Q("INSERT INTO 库单信息(编号,经手人,仓库编号,供应商编号,操作时间,用户时间,现付金额,记账,发票号,单据类型,状态,流程,"
          "流程类型,方式) VALUES ('CGD1','1000009','80001','150001','2024-01-05 10:00:00','2024-01-05',3,7,'FP1',7,0,'")
            + approvers::MayEditPurchase() + Q("','F1','采购入库')"),
        "INSERT INTO 库房明细(单据编号,店面编号,仓库编号,商品编号,数量,单价,状态,单据类型,操作日期,发票号) VALUES "
        "('CGD1','20001','80001','101',5,2,0,7,'2024-01-05 10:00:00','FP1')",
        Q("INSERT INTO 库单信息(编号,经手人,仓库编号,供应商编号,操作时间,用户时间,现付金额,记账,单据类型,状态,流程,"
          "流程类型,方式) VALUES ('XSD1','1000009','80001','150001','2024-01-05 10:00:00','2024-01-05',3,21,9,0,'")
            + approvers::MayEditSales() + Q("','F1','销售出库')"),
        "INSERT INTO 库房明细(单据编号,店面编号,仓库编号,商品编号,数量,单价,状态,单据类型,操作日期,发票号) VALUES "
        "('XSD1','20001','80001','101',-2,12,0,9,'2024-01-05 10:00:00','B1')",
        "INSERT INTO 附属设备(编号,主资产编号,物品编号,数量,单价) VALUES ('FSZC1','A1','102',1,20)",
        "INSERT INTO 资产借还信息(编号,资产编号,借出日期,借用数量,已还数量,是否归还) VALUES "
        "('L1','A1','2024-03-02',1,0,0)",
        "UPDATE 固定资产 SET 资产数量=5 WHERE 资产编号='A1'",
    };
    for (const QString &sql : rows)
        if (!w.exec(sql))
            return false;
    return true;
}

} // namespace

TEST(TypedNumbers, EveryFieldAndCellOfEveryWindowTakesOnlyWhatItStoresAsShown)
{
    assettest::AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << S(w.error());
    ASSERT_TRUE(StoreEditableDocuments(w));
    database::RegisterDatabaseProcedures();
    QStringList codes;
    for (int code = 1; code < 100; ++code)
        codes << QString::number(code);
    w.setPermissions(codes.join(u'$'));
    RegisterProgramWindows();
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    Sweep sweep(boxes);

    const QStringList windows = ui::RegisteredWindowNames();
    EXPECT_GT(windows.size(), 40);
    for (const QString &name : windows) {
        SCOPED_TRACE(S(name));
        QList<QPointer<QWidget>> before;
        for (QWidget *top : QApplication::topLevelWidgets())
            before << top;
        const ui::OpenResult opened = ui::OpenWindow(name, ui::OpenMode::Modeless, nullptr, TargetOf(name));
        QCoreApplication::processEvents();
        // A window that closes itself at once (nothing to show) is gone by now.
        QPointer<QWidget> window = opened.window;
        if (window)
            Sweep::VisitPages(window);
        if (window)
            sweep.Fields(name, window);
        if (window)
            sweep.Cells(name, window);
        // Whatever the window opened goes with it.
        ui::UnloadWindow(name);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible())
                top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::SetModalStyle(ui::ModalStyle::Blocking);

    // The sweep found the number fields and cells by itself; among them the
    // ones each family stores through.
    const QStringList at = {
        Q("StockInWindow/Edit_现金付款"),
        Q("PurchaseStockInWindow/Edit_现金付款"),
        Q("PurchaseStockInApprovalWindow/Edit_现金付款"),
        Q("PurchaseStockInApprovalWindow/DocumentGrid/数量"),
        Q("PurchaseStockInApprovalWindow/DocumentGrid/单价"),
        Q("SalesStockOutApprovalWindow/DocumentGrid/数量"),
        Q("AssetRepairWindow/Edit_修理费用"),
        Q("AssetLendWindow/Edit_借出数量"),
        Q("AssetReturnWindow/Edit_现还数量"),
        Q("AssetEditWindow/Edit_数量"),
        Q("AssetEditWindow/Edit_使用年限"),
        Q("AssetEditWindow/Edit_净残值率"),
        Q("AssetEditWindow/AccessoryGrid/单价"),
        Q("AssetEditWindow/AccessoryGrid/数量"),
        Q("GoodsEditWindow/Edit_单价"),
        Q("GoodsEditWindow/Edit_警报上限"),
        Q("EmployeeWindow/Edit_基本工资"),
    };
    QStringList all(sweep.found.begin(), sweep.found.end());
    for (const QString &expected : at)
        EXPECT_TRUE(all.contains(expected)) << S(expected) << " not found among " << S(all.join(Q(", ")));
    登录信息 = LoginRecord();
}
