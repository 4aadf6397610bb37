/*
 * Edits one goods item, a 商品信息 row with 级别 1, on a general page and shows its recent stock
 * movements on a second page. The constructor adds price, origin and alarm limits to the controls
 * shared through GoodsFormDialog. AddRecord and UpdateRecord both check the input, parse the
 * numbers and store; only then do they refresh the owner's list row, write the log and announce
 * the change. The movement query runs when its page is opened, and two grid signals shape the
 * result for display.
 */
#include "basedata/goodseditwindow.h"

#include "components/base/decimal.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberfield.h"
#include "components/ui/typedtext.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/gridsetup.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace basedata {

namespace {

constexpr qint64 kOutboundColour = 255; // red

// Keeps NULL apart from zero: NULL gives an empty box, while a stored 0 is shown as a number.
QString ValueText(const db::Recordset &row, const char *field)
{
    const db::FieldValue value = row.Fields(QString::fromUtf8(field));
    return value.IsNull() ? QString() : db::NumberText(value.ToNumber());
}

} // namespace

GoodsEditWindow::GoodsEditWindow(const EditedGoodsRecord &edited, QWidget *parent)
    : GoodsFormDialog(edited, {QStringLiteral("商品名称："), QStringLiteral("商品规格："), QStringLiteral("备注：")},
                      parent)
{
    setObjectName(QStringLiteral("GoodsEditWindow"));
    // An empty 编号 marks a new item. The title is chosen once here and is not changed when a later
    // add gives the record its number.
    setWindowTitle(record().编号.isEmpty() ? QStringLiteral("添加商品") : QStringLiteral("修改商品"));
    m_movementList.ActiveConnection(&MainConnection);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("选择夹1"));

    auto *general = new QWidget(m_pages);
    auto *form = new QGridLayout(general);
    // The shared controls take the first grid rows and the call returns the next free one. The
    // lambda below captures row by reference and advances it, so the order of the own() calls is
    // the order on screen.
    int row = addSharedControls(form, 0);
    const auto own = [&](const char *name, const char *label) {
        auto *e = new QLineEdit(general);
        e->setObjectName(QString::fromUtf8(name));
        auto *l = new QLabel(QString::fromUtf8(label), general);
        l->setBuddy(e);
        form->addWidget(l, row, 0);
        form->addWidget(e, row, 1);
        ++row;
        return e;
    };
    m_origin = own("Edit_商品产地", "商品产地：");
    m_price = own("Edit_单价", "参考单价：");
    m_upper = own("Edit_警报上限", "警报上限：");
    m_lower = own("Edit_警报下限", "警报下限：");
    // Registers the three number boxes with their display names and a rule against negative
    // values. ReadGoodsNumbers later reads them through the same mechanism, so a new number box
    // has to be added in both places.
    for (const auto &[field, name] : {std::pair{m_price, "参考单价"}, std::pair{m_upper, "警报上限"},
                                      std::pair{m_lower, "警报下限"}})
        ui::SetNumberField(field, ui::NumberInput{QString::fromUtf8(name), base::NumberRule::NotNegative, true,
                                                  QString()});
    form->setRowStretch(row, 1);
    m_pages->addTab(general, QStringLiteral("常规"));

    auto *advanced = new QWidget(m_pages);
    auto *advancedLayout = new QVBoxLayout(advanced);
    advancedLayout->addWidget(new QLabel(QStringLiteral("近期变动"), advanced));
    m_movementFrame = new QFrame(advanced);
    m_movementFrame->setObjectName(QStringLiteral("外形框1"));
    m_movementFrame->setMinimumHeight(220);
    advancedLayout->addWidget(m_movementFrame, 1);
    m_pages->addTab(advanced, QStringLiteral("高级"));

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_pages, 1);
    outer->addWidget(buttonBar());
    resize(460, 420);

    m_movements = new grid::FlexGrid(m_movementFrame);
    m_movements->setObjectName(QStringLiteral("Grid_近期变动"));
    SetUpCheckGrid(*m_movements, m_movementFrame);
    m_movements->Editable(false);
    // A direct connection formats the columns before the refresh call goes on, not in a later turn
    // of the event loop.
    connect(m_movements, &grid::FlexGrid::AfterDataRefresh, this, [this] { FormatMovementGrid(); },
            Qt::DirectConnection);
    // The slot changes value and want through references owned by the emitter. It has to run
    // directly, within the emit, or the changes would not reach the grid.
    connect(m_movements, &grid::FlexGrid::FilterData, this,
            [this](int r, int c, QString &value, bool &want) { MarkOutboundMovements(r, c, value, want); },
            Qt::DirectConnection);
    // The query is put off until the second page (index 1) is opened, and it runs again on each
    // return to it. Reordering the tabs means changing this index.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            LoadGoodsMovements();
    });

    LoadEditChoices();
    ui::DropNulCharactersIn(this); // the fields made above, before the dialog shows
}

// The body runs before the members and child widgets are destroyed, so the recordset is closed
// while the grid that shows it still exists.
GoodsEditWindow::~GoodsEditWindow() { m_movementList.Close(); }

void GoodsEditWindow::loadOwnFields(const db::Recordset &row)
{
    m_price->setText(ValueText(row, "单价"));
    m_origin->setText(row.Fields(QStringLiteral("产地")).ToText());
    m_upper->setText(ValueText(row, "上限"));
    m_lower->setText(ValueText(row, "下限"));
}

// Built from the boxes, not read back from the table, so it belongs after a successful store. The
// values are positional and must follow the field order of GoodsListRow.
GoodsListRow GoodsEditWindow::listRow() const
{
    return {record().编号, base::ToHalfWidth(nameText()), specText(), unitText(), m_price->text(), m_origin->text(),
            remarkText(), QStringLiteral("1")};
}

// Stores a new item. The number is drawn after the input checks have passed, so refused input does
// not ask for one. The row goes in with 级别 1, which separates goods from categories in the same
// table.
bool GoodsEditWindow::AddRecord()
{
    if (!MaySave(QStringLiteral("请填写商品名称！")))
        return false;
    const std::optional<GoodsNumbers> numbers = ReadGoodsNumbers();
    if (!numbers)
        return false;
    const QString name = nameText();
    if (!MayAddGoods(name, specText()))
        return false;
    const QString number = NextGoodsNumber(categoryCode());
    if (number.isEmpty()) {
        ShowNumberFailure(QStringLiteral("商品信息"));
        return false;
    }
    SharedCommandText = NullifyEmptySqlValues(
        "INSERT INTO [商品信息] ([编号],[名称],[简称],[级别],[上级],[规格],[单位],[单价],[产地],[隐藏],[备注],[上限],[下限]) "
        "VALUES("
        + db::SqlQuote(number) + "," + db::SqlQuote(name) + "," + db::SqlQuote(shortNameText()) + ",1,"
        + db::SqlQuote(categoryCode()) + "," + db::SqlQuote(specText()) + "," + db::SqlQuote(unitText()) + ","
        + db::SqlNumber(numbers->price.value_or(base::Decimal())) + "," + db::SqlQuote(m_origin->text()) + ","
        + hiddenValue() + "," + db::SqlQuote(remarkText()) + ","
        + db::SqlNumber(numbers->upper.value_or(base::Decimal())) + ","
        + db::SqlNumber(numbers->lower.value_or(base::Decimal())) + ")");
    // The outcome is kept, not just tested, because the success message below takes it too.
    const db::Outcome added = MainConnection.Execute(SharedCommandText);
    if (!added) {
        ui::MsgBox(SaveFailureText(QStringLiteral("添加商品失败:"), MainConnection.ErrorDescription()), QString(),
                   ui::Icon::Information);
        return false;
    }
    // Only a stored row becomes the record the next 应用 modifies.
    setRecordNumber(number);
    // Must follow setRecordNumber, since listRow takes the 编号 from the record; called earlier, the
    // new list row would carry the old or empty number.
    writeOwnerRow(listRow(), true);
    ShowDone(QStringLiteral("商品添加成功。"), added);
    WriteSystemLog(QStringLiteral("添加新的商品:") + name);
    NotifyBaseDataChanged(QStringLiteral("商品信息"), this);
    return true;
}

// Stores changes to the row named by the record's 编号. Unlike AddRecord it draws no number and
// leaves the record's identity alone.
bool GoodsEditWindow::UpdateRecord()
{
    if (!MayUpdate(QStringLiteral("请填写商品名称！")))
        return false;
    const std::optional<GoodsNumbers> numbers = ReadGoodsNumbers();
    if (!numbers)
        return false;
    const QString name = nameText();
    // A price box without a value is written as NULL, so it loads as an empty box again. The two
    // alarm limits fall back to a default Decimal instead, as they do when adding.
    SharedCommandText = "UPDATE [商品信息] SET " + sharedSetList()
                        + ",[单价] = " + (numbers->price ? db::SqlNumber(*numbers->price) : QStringLiteral("NULL"))
                        + ",[产地] = " + db::SqlTextOrNull(m_origin->text())
                        + ",[隐藏] = " + hiddenValue()
                        + ",[备注] = " + db::SqlTextOrNull(remarkText())
                        + ",[上限]=" + db::SqlNumber(numbers->upper.value_or(base::Decimal()))
                        + ",[下限]=" + db::SqlNumber(numbers->lower.value_or(base::Decimal()))
                        + " WHERE [编号]=" + db::SqlQuote(record().编号) + " AND [级别]=1";
    // The affected count is needed because an UPDATE whose WHERE matches nothing still succeeds as
    // a statement.
    QVariant affected;
    const bool ran = MainConnection.Execute(SharedCommandText, &affected);
    if (!ran || affected.toLongLong() < 1) {
        // No row changed: the goods item is gone (or the statement failed).
        ui::MsgBox(SaveFailureText(QStringLiteral("修改商品失败:"), MainConnection.ErrorDescription()), QString(),
                   ui::Icon::Information);
        return false;
    }
    writeOwnerRow(listRow(), false);
    WriteSystemLog(QStringLiteral("修改商品信息:") + name);
    NotifyBaseDataChanged(QStringLiteral("商品信息"), this);
    return true;
}

// Two levels of optional: an empty result means the reading failed and the save must stop, while
// an empty member inside a result means that one box has no value.
std::optional<GoodsEditWindow::GoodsNumbers> GoodsEditWindow::ReadGoodsNumbers()
{
    // Every number field of the window, each by its own rule.
    const std::optional<ui::NumberFields> read = ui::ReadNumberFields(this, this);
    if (!read)
        return std::nullopt;
    // Filled by position, in the order price, upper, lower. Swapping two would compile and
    // exchange the alarm limits.
    return GoodsNumbers{read->Value(m_price), read->Value(m_upper), read->Value(m_lower)};
}

void GoodsEditWindow::ClearForNextRecord()
{
    // The base clears the shared controls first; the lines below deal with the boxes this window
    // added.
    GoodsFormDialog::ClearForNextRecord();
    m_price->clear();
    m_origin->clear();
    // The alarm limits stay for the next goods item.
}

// Fills the movement grid for the current item. The inner query picks the newest 50 by time and ID
// descending, and the outer one turns them round; 行号 settles lines with the same time. Only sheets
// with 状态 1 count, and only from warehouses the logged-in employee has a row for in 仓库查看权限.
void GoodsEditWindow::LoadGoodsMovements()
{
    // An item that is not stored yet has no movements to look up, so the list is closed and the
    // grid reduced to its heading row.
    if (record().编号.trimmed().isEmpty()) {
        m_movementList.Close();
        m_movements->Clear();
        m_movements->Rows(1);
        m_movements->FormatString(QStringLiteral("单据编号|名称|数量|单价|摘要"));
    } else {
        // The 50 newest lines, shown oldest first.
        QueryText =
            "SELECT 单据编号, 名称, 数量, 单价, 日期, 摘要, 行号 FROM (SELECT TOP 50 库房明细.单据编号, 商品信息.名称, "
            "库房明细.数量, 库房明细.单价,库单信息.用户时间 as 日期, 库房明细.摘要, 库房明细.ID AS 行号 FROM 库房明细 "
            "INNER JOIN 商品信息 ON 库房明细.商品编号 = 商品信息.编号 INNER JOIN 库单信息 ON 库房明细.单据编号 = "
            "库单信息.编号 WHERE (库单信息.状态 = 1) AND EXISTS (SELECT     仓库编号 FROM 仓库查看权限 WHERE (仓库编号 = "
            "库房明细.仓库编号) AND (员工编号 = "
            + db::SqlQuote(登录信息.员工.编号) + ")) AND (库房明细.商品编号 = " + db::SqlQuote(record().编号)
            + ") order by 库单信息.用户时间 DESC, 库房明细.ID DESC) AS 近期 ORDER BY 日期, 行号";
        // On failure the grid is not bound to the list and the price formatting below is skipped.
        if (!m_movementList.Open(QueryText)) {
            ShowQueryFailure(MainConnection);
            return;
        }
        m_movements->DataSource(m_movementList);
    }
    FormatPriceColumns(*m_movements, 2, true);
}

// Runs after each data refresh and strips currency marks from the column formats: "$0.00" becomes
// "0.00", and "Currency" becomes an empty format. 行号 is hidden because the query carries it just
// for sorting.
void GoodsEditWindow::FormatMovementGrid()
{
    for (int c = 0; c < m_movements->Cols(); ++c) {
        QString format = m_movements->ColFormat(c);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        m_movements->ColFormat(c, format);
        if (m_movements->ColKey(c) == QStringLiteral("行号"))
            m_movements->ColHidden(c, true);
    }
}

// Shows outgoing quantities without their sign and in colour: "-5" becomes " 5" and the whole row
// turns red. Other columns are left untouched.
void GoodsEditWindow::MarkOutboundMovements(int row, int col, QString &value, bool &wantColumn)
{
    if (m_movements->ColKey(col) != QStringLiteral("数量"))
        return;
    // Set before the sign is looked at, so it holds for every 数量 cell, incoming ones included.
    wantColumn = true;
    if (!value.startsWith(QLatin1Char('-')))
        return;
    // The space takes the place of the minus sign, so the text keeps its length. A value changed
    // this way no longer starts with "-" and would pass through unchanged a second time.
    value = QLatin1Char(' ') + value.mid(1);
    m_movements->Cell(grid::CellProperty::ForeColor, row, 0, row, m_movements->Cols() - 1, kOutboundColour);
}

} // namespace basedata
