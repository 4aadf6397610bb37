// Every window of the program, opened by its registered name (the ones that
// need a target with one of the fixture's: an asset, a loan, a goods item, a
// purchase and a sale that the approver may edit), swept for what takes
// typed numbers: the fields and the cells that read through the one door
// (components/ui/numberfield.h), found by the sweep itself. Every text of
// one table goes into each through the field's or cell's own editor, in the
// window opened afresh, and the window is then saved as its user saves it.
// A text has one outcome wherever it is typed: the number it reads as,
// stored exactly as the field or cell then shows it, or a refusal naming
// the field - when the field is left, and again at the save, which then
// stores nothing. Both backends.

#include "assets/assetactiontargets.h"
#include "assets/asseteditwindow.h"
#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "basedata/employeewindow.h"
#include "basedata/goodsrecords.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/numberfield.h"
#include "components/ui/windowregistry.h"
#include "documents/approvalwindow.h"
#include "documents/entrywindow.h"
#include "services/loginrecord.h"
#include "tests/assets/assetfixture.h"
#include "tests/support/testdb.h"
#include "tests/support/typing.h"
#include "tests/support/windowsweep.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace {

using testsupport::Q;

std::string S(const QString &text) { return text.toStdString(); }

// ---- the typed texts

struct Typed {
    QString text;
    // What the text reads as wherever it is typed: a number, "" for nothing
    // typed, none for a text that is no number.
    std::optional<QString> reads;
};

// The table: full-width digits, point and minus as an input method in
// full-width mode types them, blanks around a number, an exponent, what is
// no number (a decimal comma, letters, a second point), nothing, zero, a
// value that rounds to 0, the rule's limit and the first value beyond it,
// and a pasted NUL, which no field keeps.
std::vector<Typed> TypedTexts(const base::NumberRule &rule)
{
    const base::Decimal lastPlace = base::Decimal::FromUnits(qint64(std::pow(10, 4 - rule.places)));
    const QString beyond = (rule.limit + lastPlace).ToText();
    return {
        {Q("１２"), Q("12")},
        {Q("１．５"), Q("1.5")},
        {Q("－３"), Q("-3")},
        {Q(" 7 "), Q("7")},
        {Q("　１２　"), Q("12")},
        {Q("1e3"), Q("1000")},
        {Q("1,5"), std::nullopt},
        {Q("１，５"), std::nullopt},
        {Q("abc"), std::nullopt},
        {Q("1.2.3"), std::nullopt},
        {QString(), QString()},
        {Q("0"), Q("0")},
        {Q("0.00004"), Q("0")},
        {beyond, beyond},
        {rule.limit.ToText(), rule.limit.ToText()},
        {Q("1") + QChar(0) + Q("2"), Q("12")},
    };
}

// The one outcome of a typed text under what a field or cell takes: the
// value stored (none for an empty field), or nothing for a refusal. The
// cash field of a document form has a rule of its own: a negative amount
// becomes 0 as it is typed.
struct Outcome {
    bool accepted = false;
    std::optional<base::Decimal> value;
};
Outcome Expected(const Typed &typed, const ui::NumberInput &input, bool negativeBecomesZero)
{
    if (!typed.reads)
        return {};
    if (typed.reads->isEmpty())
        return {input.emptyAllowed, std::nullopt};
    base::Decimal value = *base::Decimal::FromText(*typed.reads);
    if (value.IsNegative() && negativeBecomesZero)
        value = base::Decimal();
    if (value > input.rule.limit)
        return {};
    if (input.rule.aboveZero ? value.units() <= 0 : value.IsNegative())
        return {};
    return {true, value};
}

// ---- what the sweep finds

struct Item {
    QString window;
    QString field;      // the field's objectName; "" for a cell
    QString grid;       // the cell's grid
    QString title;      // the cell's column
    ui::NumberInput input;
    QString name() const { return window + u'/' + (field.isEmpty() ? grid + u'/' + title : field); }
    QString key() const { return field.isEmpty() ? grid + u'/' + title : field; }
};

// ---- the message boxes

// Records every box; answers a question Yes (No where the road says so),
// any other box OK.
class Boxes {
public:
    Boxes()
    {
        m_previous = ui::SetMessageHook([this](const ui::MessageRequest &request) {
            texts << request.text;
            if (!ui::AnswerFits(request.buttons, ui::Answer::Yes)) {
                told << request.text;
                return ui::AnswerFits(request.buttons, ui::Answer::OK) ? ui::Answer::OK : ui::Answer::Cancel;
            }
            return no.contains(request.text) ? ui::Answer::No : ui::Answer::Yes;
        });
    }
    ~Boxes() { ui::SetMessageHook(m_previous); }
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;

    QStringList texts; // every box
    QStringList told;  // the boxes that ask nothing
    QStringList no;

private:
    ui::MessageHook m_previous;
};

// ---- typing

// Types into a cell through the grid's own editor and presses Enter; false
// when the grid opens no editor there.
bool TypeIntoCell(grid::FlexGrid *g, int row, int col, const QString &text)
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

int ColumnOf(const grid::FlexGrid *g, const QString &title)
{
    for (int c = 0; c < g->Cols(); ++c)
        if (g->TextMatrix(0, c) == title)
            return c;
    return -1;
}

// The number fields and the editable number cells of an open window (not
// those of another window it holds).
std::vector<Item> FindItems(const QString &window, QWidget *w)
{
    std::vector<Item> items;
    for (QLineEdit *field : w->findChildren<QLineEdit *>()) {
        const std::optional<ui::NumberInput> input = ui::NumberFieldInput(field);
        if (input && field->window() == w && !field->isReadOnly() && field->isEnabled())
            items.push_back({window, field->objectName(), QString(), QString(), *input});
    }
    for (grid::FlexGrid *g : w->findChildren<grid::FlexGrid *>()) {
        if (g->window() != w || g->Editable() == grid::EditNone || g->Rows() < 2)
            continue;
        for (int col = 0; col < g->Cols(); ++col) {
            const std::optional<ui::NumberInput> input = g->ColNumberInput(col);
            if (!input)
                continue;
            // A column the window lets be edited now: its editor opens.
            const QModelIndex index = g->model()->index(0, col);
            g->Row(1);
            g->Col(col);
            g->view()->edit(index);
            QWidget *editor = g->view()->indexWidget(index);
            if (editor)
                QTest::keyClick(editor, Qt::Key_Escape);
            QCoreApplication::processEvents();
            if (editor)
                items.push_back({window, QString(), g->objectName(), g->TextMatrix(0, col), *input});

        }
    }
    return items;
}

// ---- the fixture's rows and the targets

// Besides the records of every sweep: an accessory of every asset, so
// that the main window's accessory page shows one whichever asset comes
// first.
QStringList OwnRecords()
{
    return {"INSERT INTO 附属设备(编号,主资产编号,物品编号,数量,单价) VALUES ('FSZC2','A2','102',1,20), "
            "('FSZC3','A3','102',1,20), ('FSZC4','A4','102',1,20), ('FSZC5','A5','102',1,20), "
            "('FSZC6','A6','102',1,20), ('FSZC7','A7','102',1,20), ('FSZC8','A8','102',1,20)"};
}

// What the window is opened with: the sweeps' targets, and the goods the
// goods window edits (its number fields are saved on a stored record).
ui::WindowArgs TargetOf(const QString &window)
{
    if (window == Q("GoodsEditWindow"))
        return basedata::EditedGoodsRecord{Q("101"), {Q("11"), Q("电脑")}};
    return testsupport::SweepTargetOf(window);
}

// ---- the saves

// How a window with number fields or cells is saved and where what each
// of them took is stored.
struct Road {
    QStringList reset; // the rows as every save starts from
    // What the save needs besides the typed number, made before the typing.
    std::function<void(QWidget *, const Item &)> prepare;
    QString saveButton;
    QStringList noAnswers; // questions answered No
    // The statement reading what the item stored (no row, or one value),
    // built while the window is open.
    std::function<QString(QWidget *, const Item &)> stored;
    // What an empty field stores ("NULL" unless the save writes 0).
    std::function<QString(const Item &)> emptyStored = [](const Item &) { return Q("NULL"); };
};

QLineEdit *Field(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(Q(name)); }

void SetGridCell(QWidget *w, const QString &grid, const QString &title, const QString &text)
{
    auto *g = w->findChild<grid::FlexGrid *>(grid);
    if (g && ColumnOf(g, title) >= 0)
        g->TextMatrix(1, ColumnOf(g, title), text);
}

// An entry window made ready to save: the first choice of every list (主仓
// as the warehouse), the supplier where the kind names a partner, and one
// line of 笔记本 in every grid, 1 at 2 (a batch pick from B1 where the
// grid picks stock), so that the cash field is compared with an amount.
void FillEntryWindow(EntryWindow *w)
{
    const EntryKind &kind = w->kind();
    for (QComboBox *combo : w->findChildren<QComboBox *>()) {
        if (!combo->isEnabled() || combo->count() == 0 || combo->currentIndex() >= 0)
            continue;
        const int main = combo->findData(80001);
        combo->setCurrentIndex(main >= 0 ? main : 0);
    }
    if (kind.party == PartyField::SupplierPicker || kind.party == PartyField::Receiver)
        w->SetDocumentReceiver(ReceiverKind::Partner, Q("150001"), Q("商行"));
    if (QLineEdit *invoice = Field(w, "Edit_发票号"))
        invoice->setText(Q("SW1"));
    for (int g = 0; g < int(kind.grids.size()); ++g) {
        if (kind.grids.at(g).pick == PickSource::StockBatches)
            w->AddPickedStockRow({Q("101"), Q("笔记本"), Q("T14"), Q("台"), Q("2"), QString(), Q("B1"), QString(),
                                  Q("10{$分隔符}")},
                                 g);
        else
            w->AddPickedGoodsRow({Q("101"), Q("笔记本"), Q("T14"), Q("台"), Q("2"), QString(), QString(), QString(),
                                  QString()},
                                 g);
        // Edited as a user edits them, so that the line's amount follows.
        for (const auto &[title, text] : {std::pair{"单价", "2"}, std::pair{"数量", "1"}})
            if (const int col = w->ColumnByTitle(Q(title), g); col >= 0)
                EXPECT_TRUE(w->lineGrid(g)->EditCell(1, col, Q(text))) << S(kind.windowClass) << " " << title;
    }
    const DraftGap gap = FirstDraftGap(kind, w->ReadDraft());
    EXPECT_FALSE(gap) << S(kind.windowClass) << " misses field " << int(gap.field);
}

std::map<QString, Road> Roads()
{
    std::map<QString, Road> roads;
    const auto value = [](const char *table, const char *where) {
        return [table, where](const QString &column) -> QString {
            return Q("SELECT ") + column + Q(" FROM ") + Q(table) + Q(" ") + Q(where);
        };
    };

    // The asset form of A1: its number fields and the cells of accessory
    // FSZC1. 数量 1 and no 单价, so that the total they give stays small.
    {
        Road r;
        r.reset = {"UPDATE 固定资产 SET 资产数量=1, 资产单价=NULL, 资产总价=NULL, 预计使用年限=NULL, 净残值=NULL "
                   "WHERE 资产编号='A1'",
                   "UPDATE 附属设备 SET 数量=1, 单价=20 WHERE 编号='FSZC1'"};
        r.prepare = [](QWidget *w, const Item &) {
            Field(w, "Edit_数量")->setText(Q("1"));
            Field(w, "Edit_单价")->clear();
            testsupport::VisitPages(w);
        };
        r.saveButton = Q("Button_保存");
        const std::map<QString, QString> columns = {
            {Q("Edit_数量"), Q("资产数量")},       {Q("Edit_单价"), Q("资产单价")},
            {Q("Edit_资产总值"), Q("资产总价")},   {Q("Edit_使用年限"), Q("预计使用年限")},
            {Q("Edit_净残值率"), Q("净残值")},
        };
        r.stored = [columns, asset = value("固定资产", "WHERE 资产编号='A1'"),
                    accessory = value("附属设备", "WHERE 编号='FSZC1'")](QWidget *, const Item &item) {
            if (item.field.isEmpty())
                return accessory(item.title);
            const auto column = columns.find(item.field);
            return asset(column == columns.end() ? Q("no such column") : column->second);
        };
        roads[Q("AssetEditWindow")] = r;
    }
    // The accessory page of the main window, on A1, saved with its 保存.
    {
        Road r;
        r.reset = {"UPDATE 附属设备 SET 数量=1, 单价=20 WHERE 编号='FSZC1'"};
        r.prepare = [](QWidget *w, const Item &) {
            auto *main = qobject_cast<AssetMainWindow *>(w);
            ASSERT_NE(main, nullptr);
            grid::FlexGrid *list = main->List().ListGrid();
            int row = -1;
            for (int r = 1; r < list->Rows(); ++r)
                if (list->TextMatrix(r, 1) == Q("A1"))
                    row = r;
            ASSERT_GT(row, 0);
            list->Row(row);
            QTabWidget *pages = main->AssetInfoTab();
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == Q("配件管理"))
                    pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
        };
        r.saveButton = Q("超级按钮7");
        r.stored = [accessory = value("附属设备", "WHERE 编号='FSZC1'")](QWidget *, const Item &item) {
            return accessory(item.title);
        };
        roads[Q("AssetMainWindow")] = r;
    }
    // The asset operations: a loan of A1 (with all of it at hand), the
    // return of loan L1 (open for the largest quantity), a repair.
    {
        Road r;
        r.reset = {"DELETE FROM 资产借还信息", "UPDATE 固定资产 SET 资产数量=99999999999.9999 WHERE 资产编号='A1'"};
        r.saveButton = Q("Button_保存");
        r.stored = [](QWidget *, const Item &) { return Q("SELECT 借用数量 FROM 资产借还信息"); };
        roads[Q("AssetLendWindow")] = r;
    }
    {
        Road r;
        r.reset = {"DELETE FROM 资产借还信息", "DELETE FROM 归还日志",
                   "INSERT INTO 资产借还信息(编号,资产编号,借出日期,借用数量,已还数量,是否归还) VALUES "
                   "('L1','A1','2024-03-02',99999999999.9999,0,0)",
                   "UPDATE 固定资产 SET 资产数量=99999999999.9999 WHERE 资产编号='A1'"};
        r.saveButton = Q("Button_保存");
        r.stored = [](QWidget *, const Item &) { return Q("SELECT 归还数量 FROM 归还日志"); };
        roads[Q("AssetReturnWindow")] = r;
    }
    {
        Road r;
        r.reset = {"DELETE FROM 维修信息"};
        r.saveButton = Q("Button_保存");
        r.stored = [](QWidget *, const Item &) { return Q("SELECT 修理费用 FROM 维修信息"); };
        roads[Q("AssetRepairWindow")] = r;
    }
    // Goods 101 changed with 应用: an empty alarm limit is stored as 0.
    {
        Road r;
        r.reset = {"UPDATE 商品信息 SET 单价=5000, 上限=0, 下限=0 WHERE 编号='101'"};
        r.saveButton = Q("Button_应用");
        const std::map<QString, QString> columns = {
            {Q("Edit_单价"), Q("单价")}, {Q("Edit_警报上限"), Q("上限")}, {Q("Edit_警报下限"), Q("下限")}};
        r.stored = [columns, goods = value("商品信息", "WHERE 编号='101'")](QWidget *, const Item &item) {
            const auto column = columns.find(item.field);
            return goods(column == columns.end() ? Q("no such column") : column->second);
        };
        r.emptyStored = [](const Item &item) { return item.field == Q("Edit_单价") ? Q("NULL") : Q("0"); };
        roads[Q("GoodsEditWindow")] = r;
    }
    // A new person, in the people's window and in its picker.
    {
        Road r;
        r.reset = {"DELETE FROM 员工信息 WHERE 工号='SW1'"};
        r.prepare = [](QWidget *w, const Item &) {
            auto *people = qobject_cast<basedata::EmployeeWindow *>(w);
            ASSERT_NE(people, nullptr);
            people->StartNewEmployee();
            Field(w, "Edit_姓名")->setText(Q("扫数员"));
            Field(w, "Edit_工号")->setText(Q("SW1"));
            Field(w, "Edit_部门")->setProperty("tag", Q("30001"));
        };
        r.saveButton = Q("Button_保存");
        r.noAnswers = {Q("添加完毕,新增账号没有权限将不能操作软件,是否立即分配权限？")};
        r.stored = [person = value("员工信息", "WHERE 工号='SW1'")](QWidget *, const Item &item) -> QString {
            return person(item.field.mid(5)); // Edit_基本工资 -> 基本工资
        };
        roads[Q("EmployeeWindow")] = r;
        roads[Q("EmployeePickerWindow")] = r;
    }
    // Every entry window with a cash field: a document of one line; an
    // empty cash field is 0.
    for (const EntryKind *kind : EntryKinds()) {
        if (!kind->hasCash)
            continue;
        Road r;
        r.reset = {"UPDATE 库存信息 SET 数量=10"};
        r.prepare = [](QWidget *w, const Item &) {
            auto *entry = qobject_cast<EntryWindow *>(w);
            ASSERT_NE(entry, nullptr);
            FillEntryWindow(entry);
        };
        r.saveButton = Q("Button_保存");
        r.stored = [](QWidget *w, const Item &) -> QString {
            return Q("SELECT 现付金额 FROM 库单信息 WHERE 编号='") + Field(w, "Edit_单号")->text() + Q("'");
        };
        r.emptyStored = [](const Item &) { return Q("0"); };
        roads[kind->windowClass] = r;
    }
    // The purchase and the sale edited at their approval step: the cash
    // field and the line's cells, the other cell of the line 1.
    for (const auto &[type, number] : {std::pair{7, "CGD1"}, std::pair{9, "XSD1"}}) {
        Road r;
        r.reset = testsupport::EditableDocuments();
        r.prepare = [](QWidget *w, const Item &item) {
            if (item.title == Q("数量"))
                SetGridCell(w, item.grid, Q("单价"), Q("1"));
            else if (item.title == Q("单价"))
                SetGridCell(w, item.grid, Q("数量"), Q("1"));
        };
        r.saveButton = Q("Button_审核");
        r.stored = [number = Q(number)](QWidget *, const Item &item) -> QString {
            if (item.field.isEmpty())
                return Q("SELECT ") + (item.title == Q("数量") ? Q("ABS(数量)") : item.title)
                    + Q(" FROM 库房明细 WHERE 单据编号='") + number + Q("'");
            return Q("SELECT 现付金额 FROM 库单信息 WHERE 编号='") + number + Q("'");
        };
        r.emptyStored = [](const Item &) { return Q("0"); };
        roads[ApprovalWindowClass(type)] = r;
    }
    return roads;
}

// ---- the sweep

class Sweep {
public:
    explicit Sweep(assettest::AssetWorld &world) : m_world(world), m_roads(Roads()) {}

    // Opens the window afresh (the registry's one instance), shown.
    static QPointer<QWidget> Open(const QString &window)
    {
        ui::UnloadWindow(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ui::OpenWindow(window, ui::OpenMode::Modeless, nullptr, TargetOf(window)).window;
    }

    // The item's window opened afresh on its road and prepared as the road
    // prepares it: the road's rows stored first, its questions answered as
    // it says. `before` gets the windows open before it. Null, with the
    // failure told, when a row is not stored or the window does not stay
    // open.
    QPointer<QWidget> OpenOnRoad(const Road &r, const Item &item, Boxes &boxes, QList<QPointer<QWidget>> &before)
    {
        for (const QString &sql : r.reset)
            if (!m_world.exec(sql)) {
                ADD_FAILURE() << "not stored: " << S(sql);
                return nullptr;
            }
        before = testsupport::TopLevelWindows();
        boxes.no = r.noAnswers;
        QPointer<QWidget> w = Open(item.window);
        if (!w) {
            ADD_FAILURE() << "did not open: " << S(boxes.texts.join(u'|'));
            return nullptr;
        }
        QCoreApplication::processEvents();
        if (r.prepare)
            r.prepare(w, item);
        if (!w)
            ADD_FAILURE() << "closed while prepared: " << S(boxes.texts.join(u'|'));
        return w;
    }

    // Every text of the table into the item, each in the window opened
    // afresh and saved.
    void Type(const Item &item)
    {
        const auto road = m_roads.find(item.window);
        if (road == m_roads.end()) {
            ADD_FAILURE() << "no save road for " << S(item.name());
            return;
        }
        const Road &r = road->second;
        const bool cash = item.field == Q("Edit_现金付款");
        for (const Typed &typed : TypedTexts(item.input.rule)) {
            SCOPED_TRACE(S(item.name() + Q(" typed \"") + typed.text + u'"'));
            Boxes boxes;
            QList<QPointer<QWidget>> before;
            QPointer<QWidget> w = OpenOnRoad(r, item, boxes, before);
            if (!w)
                return;
            const QString storedSql = r.stored(w, item);
            const QStringList storedBefore = testsupport::QueryRows(MainConnection, storedSql);
            const Outcome expected = Expected(typed, item.input, cash);
            const qsizetype preparedBoxes = boxes.texts.size();
            EXPECT_EQ(preparedBoxes, 0) << S(boxes.texts.join(u'|'));

            // Typed through the editor; a field is then left.
            QString shown;
            if (item.field.isEmpty()) {
                auto *g = w->findChild<grid::FlexGrid *>(item.grid);
                ASSERT_NE(g, nullptr);
                const int col = ColumnOf(g, item.title);
                const QString held = g->TextMatrix(1, col);
                ASSERT_TRUE(TypeIntoCell(g, 1, col, typed.text));
                shown = g->TextMatrix(1, col);
                if (!expected.accepted)
                    EXPECT_EQ(shown, held) << "a refused text altered the cell";
            } else {
                QLineEdit *field = w->findChild<QLineEdit *>(item.field);
                ASSERT_NE(field, nullptr);
                testsupport::TypeInto(field, typed.text);
                testsupport::LeaveField(field);
                shown = field->text();
            }
            const QStringList typing = boxes.texts.mid(preparedBoxes);
            if (expected.accepted) {
                EXPECT_TRUE(typing.isEmpty()) << S(typing.join(u'|'));
                // Shown as stored: in ASCII, nothing around it.
                if (expected.value) {
                    EXPECT_EQ(base::Decimal::FromText(shown), expected.value) << "shown " << S(shown);
                    EXPECT_FALSE(base::StoredTextToShow(shown, *expected.value)) << "shown " << S(shown);
                } else {
                    EXPECT_EQ(shown, QString());
                }
            } else if (!item.field.isEmpty() && typed.text.isEmpty()) {
                // An empty field is left to the save.
                EXPECT_TRUE(typing.isEmpty()) << S(typing.join(u'|'));
            } else {
                EXPECT_EQ(typing.size(), 1) << "shown " << S(shown) << ", said " << S(typing.join(u'|'));
                if (!typing.isEmpty())
                    EXPECT_TRUE(typing.front().contains(item.input.name)) << S(typing.front());
            }

            // Saved as its user saves it.
            auto *save = w->findChild<QAbstractButton *>(r.saveButton);
            ASSERT_NE(save, nullptr) << S(r.saveButton);
            const qsizetype typedBoxes = boxes.texts.size();
            const qsizetype typedTold = boxes.told.size();
            save->click();
            QCoreApplication::processEvents();
            const QStringList saving = boxes.texts.mid(typedBoxes);
            const QStringList savingTold = boxes.told.mid(typedTold);
            const QStringList stored = testsupport::QueryRows(MainConnection, storedSql);
            if (expected.accepted) {
                const QString value = expected.value ? expected.value->ToText() : r.emptyStored(item);
                EXPECT_EQ(stored, QStringList{value}) << "the save said " << S(saving.join(u'|'));
            } else if (item.field.isEmpty()) {
                // The cell kept what it held, and that is stored.
                EXPECT_EQ(stored, QStringList{base::Decimal::FromText(shown)->ToText()})
                    << "the save said " << S(saving.join(u'|'));
            } else {
                // Refused again at the save, naming the field: nothing stored.
                EXPECT_TRUE(!savingTold.isEmpty() && savingTold.front().contains(item.input.name))
                    << S(saving.join(u'|'));
                EXPECT_EQ(stored, storedBefore);
            }
            testsupport::CloseWindowAndWhatItOpened(item.window, before);
        }
    }

    // A number field made up in the real window beside the field of
    // `neighbour` and like it (a line edit made a number field), listed by
    // no save: the save reads it with the others. "１，５" in it refuses the
    // save, naming it, and nothing is stored; a number in it lets the same
    // save store what the neighbour holds.
    void MadeUpField(const Item &neighbour)
    {
        SCOPED_TRACE(S(neighbour.name()));
        const auto road = m_roads.find(neighbour.window);
        ASSERT_NE(road, m_roads.end()) << "no save road";
        const Road &r = road->second;
        Boxes boxes;
        QList<QPointer<QWidget>> before;
        QPointer<QWidget> w = OpenOnRoad(r, neighbour, boxes, before);
        if (!w)
            return;
        QLineEdit *field = w->findChild<QLineEdit *>(neighbour.field);
        ASSERT_NE(field, nullptr);
        auto *madeUp = new QLineEdit(field->parentWidget());
        madeUp->setObjectName(Q("Edit_试算值"));
        ui::SetNumberField(madeUp, ui::NumberInput{Q("试算值"), base::NumberRule::NotNegative, true, QString()});
        if (QLayout *layout = field->parentWidget()->layout())
            layout->addWidget(madeUp);
        madeUp->show();
        const QString storedSql = r.stored(w, neighbour);
        const QStringList storedBefore = testsupport::QueryRows(MainConnection, storedSql);
        testsupport::TypeInto(field, Q("5"));
        testsupport::LeaveField(field);
        testsupport::TypeInto(madeUp, Q("１，５"));
        auto *save = w->findChild<QAbstractButton *>(r.saveButton);
        ASSERT_NE(save, nullptr) << S(r.saveButton);

        qsizetype told = boxes.told.size();
        save->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w) << S(boxes.texts.join(u'|'));
        const QStringList refused = boxes.told.mid(told);
        EXPECT_EQ(refused, QStringList{Q("试算值必须是不小于0的数字！")}) << S(boxes.texts.join(u'|'));
        EXPECT_EQ(testsupport::QueryRows(MainConnection, storedSql), storedBefore);

        testsupport::TypeInto(madeUp, Q("７"));
        save->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(testsupport::QueryRows(MainConnection, storedSql), QStringList{Q("5")})
            << S(boxes.texts.join(u'|'));
        testsupport::CloseWindowAndWhatItOpened(neighbour.window, before);
    }

private:
    assettest::AssetWorld &m_world;
    std::map<QString, Road> m_roads;
};

// The sweep's world on a backend: the fixture's rows, every right, the
// program's windows registered, dialogs that do not block.
class SweepWorld : public assettest::AssetWorld {
public:
    explicit SweepWorld(db::Dialect dialect) : AssetWorld(dialect)
    {
        if (!AssetWorld::ok() || !testsupport::StoreSweepRecords(*this, OwnRecords()))
            return;
        testsupport::PrepareEveryWindow(*this);
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        m_ready = true;
    }
    ~SweepWorld()
    {
        ui::SetModalStyle(ui::ModalStyle::Blocking);
        登录信息 = LoginRecord();
    }
    bool ok() const { return m_ready; }

    // What takes typed numbers, found by opening every registered window.
    static std::vector<Item> Discover()
    {
        std::vector<Item> items;
        Boxes boxes;
        const QStringList windows =
            testsupport::VisitEveryRegisteredWindow(TargetOf, [&items](const QString &name, QWidget *window) {
                for (Item &item : FindItems(name, window))
                    items.push_back(std::move(item));
            });
        EXPECT_GT(windows.size(), 40);
        return items;
    }

private:
    bool m_ready = false;
};

} // namespace

TEST(TypedNumbers, EveryFieldAndCellOfEveryWindowStoresWhatItShowsOrRefusesNamingIt)
{
    FOR_EACH_BACKEND(dialect)
    {
        SweepWorld w(dialect);
        ASSERT_TRUE(w.ok()) << S(w.error());
        const std::vector<Item> items = SweepWorld::Discover();

        Sweep sweep(w);
        for (const Item &item : items)
            sweep.Type(item);

        // Among what the sweep found, the fields and cells each family
        // stores through.
        std::set<QString> found;
        for (const Item &item : items)
            found.insert(item.name());
        const QStringList at = {
            Q("StockInWindow/Edit_现金付款"),
            Q("PurchaseStockInWindow/Edit_现金付款"),
            Q("SalesStockOutWindow/Edit_现金付款"),
            Q("PurchaseStockInApprovalWindow/Edit_现金付款"),
            Q("PurchaseStockInApprovalWindow/DocumentGrid/数量"),
            Q("PurchaseStockInApprovalWindow/DocumentGrid/单价"),
            Q("SalesStockOutApprovalWindow/DocumentGrid/数量"),
            Q("AssetRepairWindow/Edit_修理费用"),
            Q("AssetLendWindow/Edit_借出数量"),
            Q("AssetReturnWindow/Edit_现还数量"),
            Q("AssetEditWindow/Edit_数量"),
            Q("AssetEditWindow/Edit_单价"),
            Q("AssetEditWindow/Edit_资产总值"),
            Q("AssetEditWindow/Edit_使用年限"),
            Q("AssetEditWindow/Edit_净残值率"),
            Q("AssetEditWindow/AccessoryGrid/单价"),
            Q("AssetEditWindow/AccessoryGrid/数量"),
            Q("AssetMainWindow/AccessoryGrid/单价"),
            Q("AssetMainWindow/AccessoryGrid/数量"),
            Q("GoodsEditWindow/Edit_单价"),
            Q("GoodsEditWindow/Edit_警报上限"),
            Q("EmployeeWindow/Edit_基本工资"),
        };
        QStringList all(found.begin(), found.end());
        for (const QString &expected : at)
            EXPECT_TRUE(all.contains(expected)) << S(expected) << " not found among " << S(all.join(Q(", ")));
    }
}

// A number field made up in each window that has number fields, beside
// the first of them, is read and refused at the window's save without any
// save listing it.
TEST(TypedNumbers, ANumberFieldAddedToAWindowIsReadAtItsSaveWithoutBeingListed)
{
    FOR_EACH_BACKEND(dialect)
    {
        SweepWorld w(dialect);
        ASSERT_TRUE(w.ok()) << S(w.error());
        Sweep sweep(w);
        std::set<QString> windows;
        for (const Item &item : SweepWorld::Discover())
            if (!item.field.isEmpty() && windows.insert(item.window).second)
                sweep.MadeUpField(item);
        for (const char *family : {"AssetEditWindow", "AssetRepairWindow", "GoodsEditWindow", "EmployeeWindow",
                                   "StockInWindow", "PurchaseStockInApprovalWindow"})
            EXPECT_TRUE(windows.count(Q(family))) << family;
    }
}
