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
#include "tests/support/windowsweep.h"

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
    return typed == Q("abc") || typed == Q("１２") || typed == Q("1,5");
}

class Sweep {
public:
    explicit Sweep(ui::DialogRecorder &boxes) : m_boxes(boxes) {}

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

} // namespace

TEST(TypedNumbers, EveryFieldAndCellOfEveryWindowTakesOnlyWhatItStoresAsShown)
{
    assettest::AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << S(w.error());
    ASSERT_TRUE(testsupport::StoreEditableDocuments(w));
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    Sweep sweep(boxes);

    const qsizetype windows = testsupport::ForEveryRegisteredWindow(w, [&](const QString &name, QWidget *window) {
        QPointer<QWidget> alive = window;
        if (alive)
            sweep.Fields(name, window);
        if (alive)
            sweep.Cells(name, window);
    });
    EXPECT_GT(windows, 40);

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
