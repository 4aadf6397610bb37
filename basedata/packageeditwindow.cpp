/*
 * Edits a package and its members in a form with a grid, and writes the two together. The grid is
 * the working copy of the members: loading fills it from a query, and picking, removing, clearing
 * and typing change only the grid until a save. A save runs the form checks first, then turns the
 * quantity cells into numbers, and only then begins a transaction, so a refused entry never
 * reaches the database. Saving rewrites the member rows as a whole instead of tracking which ones
 * changed. Log entry and change notice come after the commit.
 */
#include "basedata/packageeditwindow.h"

#include "basedata/goodspicker.h"
#include "basedata/savetransaction.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/grid/numbercell.h"
#include "components/ui/messagebox.h"
#include "components/ui/typedtext.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/numbering.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/gridsetup.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace basedata {

namespace {

// The order is shared by the grid's title string, the SELECT in loadOwnFields and kMemberWidths.
// Moving a column means changing all of them together, since cells are read and written by these
// indexes.
enum MemberColumn : int { MemberCode = 0, MemberName, MemberSpec, MemberUnit, MemberQuantity, MemberRemark };
const int kMemberWidths[] = {80, 96, 55, 41, 45, 60}; // pixels; 编号 wide enough for a prefixed number
// Turns the pixel widths above into the grid's unit, so 80 pixels become a ColWidth of 1200.
constexpr int kTwipsPerPixel = 15;
constexpr qint64 kButtonFace = 0x00F0F0F0;

} // namespace

PackageEditWindow::PackageEditWindow(const EditedGoodsRecord &edited, QWidget *parent)
    : GoodsFormDialog(edited,
                      {QStringLiteral("包裹名称："), QStringLiteral("包裹规格："), QStringLiteral("备    注：")}, parent)
{
    setObjectName(QStringLiteral("PackageEditWindow"));
    // An empty number marks a package that is not stored yet, hence the adding title.
    setWindowTitle(record().编号.isEmpty() ? QStringLiteral("添加包裹") : QStringLiteral("修改包裹"));
    m_memberList.ActiveConnection(&MainConnection);

    auto *outer = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    addSharedControls(form, 0);
    outer->addLayout(form);

    auto *memberBar = new QHBoxLayout;
    memberBar->addWidget(new QLabel(QStringLiteral("原料："), this));
    memberBar->addStretch(1);
    const auto button = [this, memberBar](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press
        // one of these and change the member list.
        b->setAutoDefault(false);
        memberBar->addWidget(b);
        return b;
    };
    connect(button("超级按钮12", "添加"), &QPushButton::clicked, this, [this] { PickPackageMember(); });
    connect(button("超级按钮10", "删除"), &QPushButton::clicked, this, [this] { RemovePackageMember(); });
    connect(button("超级按钮9", "清空"), &QPushButton::clicked, this, [this] { ClearPackageMembers(); });
    outer->addLayout(memberBar);

    m_memberFrame = new QFrame(this);
    m_memberFrame->setObjectName(QStringLiteral("外形框1"));
    m_memberFrame->setMinimumHeight(180);
    outer->addWidget(m_memberFrame, 1);
    outer->addWidget(buttonBar());
    resize(460, 520);

    // The grid has to exist before a record is loaded, because loadOwnFields binds its recordset
    // to m_members without a null check. It also needs m_memberFrame, created above, as its
    // parent.
    SetUpMemberGrid();
    LoadEditChoices();
    ui::DropNulCharactersIn(this); // the fields made above, before the dialog shows
}

// Closes the recordset while the grid still exists; as a child widget the grid is deleted later,
// by the base class destructor.
PackageEditWindow::~PackageEditWindow() { m_memberList.Close(); }

void PackageEditWindow::SetUpMemberGrid()
{
    m_members = new grid::FlexGrid(m_memberFrame);
    m_members->setObjectName(QStringLiteral("Grid_原料"));
    SetUpCheckGrid(*m_members, m_memberFrame);
    m_members->BackColorFixed(kButtonFace);
    m_members->Editable(grid::EditKeyboardMouse);
    m_members->NumberColumn(ui::NumberCellInput(ui::NumberCell::Quantity).name,
                            ui::NumberCellInput(ui::NumberCell::Quantity));
    // Row 0 holds the titles and counts as a row, so one row means no members. Loops over members
    // therefore start at 1.
    m_members->Rows(1);
    m_members->FormatString(QStringLiteral("<编号|名称|规格|单位|数量|摘要"));
    FormatMemberGrid();
    // BeforeEdit passes cancel by reference, so the handler must run inside the emit: a queued
    // call would come too late to stop the edit.
    connect(m_members, &grid::FlexGrid::BeforeEdit, this,
            [this](int row, int col, bool &cancel) { LimitMemberEdit(row, col, cancel); }, Qt::DirectConnection);
    connect(m_members, &grid::FlexGrid::AfterEdit, this, [this](int row, int col) { CheckMemberQuantity(row, col); },
            Qt::DirectConnection);
    // Formats the columns again after each data refresh, since the call above only covers the
    // state before a recordset is bound.
    connect(m_members, &grid::FlexGrid::AfterDataRefresh, this, [this] { FormatMemberGrid(); },
            Qt::DirectConnection);
}

void PackageEditWindow::FormatMemberGrid()
{
    // Strips the currency marks from each column format, so a quantity is not shown as an amount
    // of money.
    for (int c = 0; c < m_members->Cols(); ++c) {
        QString format = m_members->ColFormat(c);
        format.remove(QLatin1Char('$'));
        format.remove(QStringLiteral("Currency"));
        m_members->ColFormat(c, format);
        // Guards the width table: a column beyond its six entries keeps the width it has.
        if (c < int(std::size(kMemberWidths)))
            m_members->ColWidth(c, kMemberWidths[c] * kTwipsPerPixel);
    }
    if (m_members->Cols() > 0)
        m_members->ColAlignment(MemberCode, grid::AlignLeftCenter);
    // The given widths are the least: a longer number or name shows whole.
    for (int r = 1; r < m_members->Rows(); ++r)
        m_members->WidenColumnsToFit(r);
}

// Recognises the two editable columns by their title in row 0, not by index, so the titles in
// FormatString must stay in step with the texts here. For an allowed cell it also keeps the
// current text, which CheckMemberQuantity needs for putting a refused entry back.
void PackageEditWindow::LimitMemberEdit(int row, int col, bool &cancel)
{
    const QString title = m_members->TextMatrix(0, col);
    if (title != QStringLiteral("数量") && title != QStringLiteral("摘要"))
        cancel = true;
    else
        m_textBeforeEdit = m_members->TextMatrix(row, col);
}

// Relies on LimitMemberEdit having run for the same cell just before, as m_textBeforeEdit holds
// one text for the whole grid. Remarks pass unchecked.
void PackageEditWindow::CheckMemberQuantity(int row, int col)
{
    if (col == MemberQuantity)
        grid::KeepTypedNumberCell(*m_members, row, col, m_textBeforeEdit, false, this);
}

// The result is indexed by grid row minus one, so rows 1 to 3 give entries 0 to 2. A grid without
// members gives an empty vector, which is a success and differs from the nullopt of a refusal.
std::optional<std::vector<base::Decimal>> PackageEditWindow::ReadMemberQuantities()
{
    std::vector<base::Decimal> quantities;
    for (int r = 1; r < m_members->Rows(); ++r) {
        const base::TypedNumber quantity =
            ui::NumberCellValue(ui::NumberCell::Quantity, m_members->TextMatrix(r, MemberQuantity));
        if (quantity.value) {
            quantities.push_back(*quantity.value);
            continue;
        }
        ui::MsgBox(base::NumberRefusalText(QLatin1Char('\'') + m_members->TextMatrix(r, MemberName)
                                               + QStringLiteral("'的数量"),
                                           base::NumberRule::AboveZero, quantity.refusal),
                   QString(), ui::Icon::Information, ui::Buttons::OK, this);
        // Moves the current cell to the refused quantity, so the user lands on the entry the
        // message names.
        m_members->Row(r);
        m_members->Col(MemberQuantity);
        return std::nullopt;
    }
    return quantities;
}

// The row passed in is not used; the members are looked up by the package number of record(). A
// failed query is reported and leaves the grid as it was.
void PackageEditWindow::loadOwnFields(const db::Recordset &)
{
    // Members whose goods row is gone are not shown and go at the next save.
    QueryText = "SELECT  商品信息.编号, 商品信息.名称, 商品信息.规格, 商品信息.单位, 包裹信息.数量, 包裹信息.摘要 FROM "
                "包裹信息 INNER JOIN 商品信息 ON 包裹信息.物品编号 = 商品信息.编号 WHERE (包裹信息.包裹编号 = "
                + db::SqlQuote(record().编号) + ") ORDER BY 包裹信息.ID";
    if (!m_memberList.Open(QueryText)) {
        ShowQueryFailure(MainConnection);
        return;
    }
    m_members->DataSource(m_memberList);
}

void PackageEditWindow::PickPackageMember()
{
    // The routine given to the picker may outlive this window. QPointer turns null when the window
    // is deleted, and the pick is then dropped.
    QPointer<PackageEditWindow> self(this);
    OpenGoodsPicker(this, [self](const QStringList &texts) {
        if (self)
            self->AddPickedPackageMember(texts);
    });
}

void PackageEditWindow::AddPickedPackageMember(const QStringList &texts)
{
    // Texts up to index 8 are read below, so a shorter list is ignored before it can be indexed
    // out of range.
    if (texts.size() < kGoodsPickTexts)
        return;
    const QString code = texts.at(0).trimmed();
    // The first row of an item wins and quantities are not added up: picking an item again with 5
    // while its row says 2 leaves 2.
    for (int r = 1; r < m_members->Rows(); ++r)
        if (m_members->TextMatrix(r, MemberCode).trimmed() == code)
            return;
    // The old row count is the index of the new last row: titles plus two members make Rows() 3,
    // and the new member goes into row 3.
    const int row = m_members->Rows();
    m_members->Rows(row + 1);
    m_members->TextMatrix(row, MemberCode, texts.at(0));
    m_members->TextMatrix(row, MemberName, texts.at(1));
    m_members->TextMatrix(row, MemberSpec, texts.at(2));
    m_members->TextMatrix(row, MemberUnit, texts.at(3));
    // Quantity and remark come from texts 7 and 8; texts 4 to 6 have no column in this grid.
    m_members->TextMatrix(row, MemberQuantity, texts.at(7));
    m_members->TextMatrix(row, MemberRemark, texts.at(8));
    m_members->WidenColumnsToFit(row);
}

void PackageEditWindow::RemovePackageMember()
{
    const int row = m_members->Row();
    // Row 0 is the title row and must not be removed; the upper bound covers a current row that no
    // longer exists.
    if (row < 1 || row >= m_members->Rows())
        return;
    if (ui::MsgBox(QStringLiteral("移除选中的商品吗?"), QString(), ui::Icon::Question, ui::Buttons::YesNo, this)
        == ui::Answer::Yes)
        m_members->RemoveItem(row);
}

// Setting the row count to 1 drops the members and keeps the titles. Stored members stay until the
// next save.
void PackageEditWindow::ClearPackageMembers()
{
    if (ui::MsgBox(QStringLiteral("确认清空所有材料商品吗?"), QString(), ui::Icon::Question, ui::Buttons::YesNo, this)
        == ui::Answer::Yes)
        m_members->Rows(1);
}

// Uses the numbers read before the transaction instead of parsing the cells again, so the grid
// must not change between ReadMemberQuantities and this call. It stops at the first failing INSERT
// and leaves reporting to the caller. With no members it succeeds without running anything.
bool PackageEditWindow::InsertMembers(SaveTransaction &transaction, const QString &packageNumber,
                                      const std::vector<base::Decimal> &quantities)
{
    for (int r = 1; r < m_members->Rows() && size_t(r - 1) < quantities.size(); ++r)
        if (!transaction.Run(NullifyEmptySqlValues(
                "INSERT INTO [包裹信息]([包裹编号],[物品编号],[数量],[摘要]) VALUES (" + db::SqlQuote(packageNumber)
                + "," + db::SqlQuote(m_members->TextMatrix(r, MemberCode)) + ","
                + db::SqlNumber(quantities[size_t(r - 1)]) + ","
                + db::SqlQuote(m_members->TextMatrix(r, MemberRemark)) + ")")))
            return false;
    return true;
}

namespace {

// Returns false in every case, so a save can report and leave in one statement.
bool SaveFailed(const QString &caption, const SaveTransaction &transaction)
{
    ui::MsgBox(SaveFailureText(caption, transaction.Error()), QString(), ui::Icon::Information);
    return false;
}

} // namespace

bool PackageEditWindow::AddRecord()
{
    if (!MaySave(QStringLiteral("请填写包裹名称！")))
        return false;
    // Done before Begin, so no transaction is open while a refusal message waits for the user.
    const std::optional<std::vector<base::Decimal>> quantities = ReadMemberQuantities();
    if (!quantities)
        return false;
    const QString name = nameText();
    if (!MayAddGoods(name, specText()))
        return false;
    const QString failure = QStringLiteral("添加包裹失败:");
    SaveTransaction transaction;
    if (!transaction.Begin())
        return SaveFailed(failure, transaction);
    const QString number = NextPackageNumber();
    if (number.isEmpty()) {
        // Ends the transaction before the message box, which would otherwise keep it open until
        // the user answers.
        transaction.Abandon();
        ShowNumberFailure(QStringLiteral("商品信息"));
        return false;
    }
    // The literal 2 is the 级别 that marks a package, and UpdateRecord filters on the same value. A
    // package gets price 0 and no 产地.
    if (!transaction.Run(NullifyEmptySqlValues(
            "INSERT INTO [商品信息] ([编号],[名称],[简称],[级别],[上级],[规格],[单位],[单价],[产地],[隐藏],[备注]) VALUES("
            + db::SqlQuote(number) + "," + db::SqlQuote(name) + "," + db::SqlQuote(shortNameText()) + ",2,"
            + db::SqlQuote(categoryCode()) + "," + db::SqlQuote(specText()) + "," + db::SqlQuote(unitText())
            + ",0,NULL," + hiddenValue() + "," + db::SqlQuote(remarkText()) + ")")))
        return SaveFailed(failure, transaction);
    if (!InsertMembers(transaction, number, *quantities))
        return SaveFailed(QStringLiteral("添加材料失败:"), transaction);
    const db::Outcome committed = transaction.Commit();
    if (!committed)
        return SaveFailed(failure, transaction);
    // The package exists now: the next 应用 modifies it.
    setRecordNumber(number);
    // From here on the data is committed, so listeners that query again on the notice find the new
    // package.
    ShowDone(QStringLiteral("包裹添加成功。"), committed);
    WriteSystemLog(QStringLiteral("添加新包裹:") + name);
    NotifyBaseDataChanged(QStringLiteral("商品信息"), this);
    return true;
}

bool PackageEditWindow::UpdateRecord()
{
    if (!MayUpdate(QStringLiteral("请填写包裹名称！")))
        return false;
    const std::optional<std::vector<base::Decimal>> quantities = ReadMemberQuantities();
    if (!quantities)
        return false;
    const QString name = nameText();
    const QString number = record().编号;
    const QString failure = QStringLiteral("包裹修改失败:");
    SaveTransaction transaction;
    if (!transaction.Begin())
        return SaveFailed(failure, transaction);
    // Receives the number of rows the UPDATE touched. A statement that matches nothing still
    // succeeds, so only this count shows that the package is missing.
    qint64 changed = 0;
    if (!transaction.Run("UPDATE [商品信息] SET " + sharedSetList()
                             + ",[隐藏] = " + hiddenValue()
                             + ",[备注] = " + db::SqlTextOrNull(remarkText())
                             + " WHERE [编号]=" + db::SqlQuote(number) + " AND [级别]=2",
                         &changed))
        return SaveFailed(failure, transaction);
    if (changed < 1) { // the package is gone: no members without it
        transaction.Abandon();
        return SaveFailed(failure, transaction);
    }
    // Members are replaced, not compared: with three stored and two left in the grid, three rows
    // are deleted and two inserted. Both steps must stay in this transaction, or a failed insert
    // would leave the package without its members.
    if (!transaction.Run("DELETE FROM [包裹信息] WHERE 包裹编号=" + db::SqlQuote(number)))
        return SaveFailed(QStringLiteral("更新材料失败:"), transaction);
    if (!InsertMembers(transaction, number, *quantities))
        return SaveFailed(QStringLiteral("添加材料失败:"), transaction);
    const db::Outcome committed = transaction.Commit();
    if (!committed)
        return SaveFailed(failure, transaction);
    ShowDone(QStringLiteral("包裹修改成功。"), committed);
    WriteSystemLog(QStringLiteral("修改包裹") + name);
    NotifyBaseDataChanged(QStringLiteral("商品信息"), this);
    return true;
}

} // namespace basedata
