// The base-data window "基础资料": the navigation, the lists with their
// add and modify dialogs (one table of cases over the nine lists), the
// in/out method presets and the company/department picker.

#include "basedata/basedatakinds.h"
#include "basedata/orgtree.h"
#include "tests/basedata/baselists/baseliststest.h"
#include "tests/support/controls.h"
#include "tests/support/pinnedlists.h"
#include "widgets/controlfill.h"
#include "widgets/itemlistview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>

#include <functional>

using namespace baseliststest;
using basedata::BaseDataWindow;

namespace {

struct ListCase {
    int item;
    const char *table;
    const char *prefix;
    const char *addClass;
    const char *addCaption;
    const char *editClass;
    const char *editCaption;
    const char *label;
    const char *addLog;
    const char *addFailure;
    const char *renameLog; // with "<old>" and "<new>" for the names
    const char *editFailure;
};

const ListCase kLists[] = {
    {1, "操作方式", "16", "AddInOutMethodWindow", "添加进出库方式", "EditInOutMethodWindow", "修改进出库操作方式",
     "方式名:", "添加新操作方式:", "新操作方式增加失败！请重试", "修改操作方式:<old>-><new>", "修改进出库操作方式失败！"},
    {2, "资产类别", "6", "AddAssetClassWindow", "添加资产类别", "EditAssetClassWindow", "修改资产类别", "类别名:",
     "添加新的资产类别:", "新资产类别增加失败！请重试", "修改资产类别:<new>", "修改资产类别失败！"},
    {3, "资产来源", "7", "AddAssetSourceWindow", "添加资产来源", "EditAssetSourceWindow", "修改资产来源", "来源名:",
     "添加新的资产来源信息:", "新资产来源增加失败！请重试", "修改资产来源:<new>", "修改资产来源失败！"},
    {5, "使用情况", "5", "AddUsageStateWindow", "添加使用状态", "EditUsageStateWindow", "修改使用状态", "新名称:",
     "添加新的固定资产使用情况:", "新产资使用情况增加失败！请重试", "修改产资使用情况:<new>", "产资使用情况修改失败！"},
    {6, "仓库信息", "8", "AddWarehouseWindow", "添加仓库", "EditWarehouseWindow", "修改仓库", "仓库名:",
     "添加新仓库:", "新存放地点增加失败！请重试", "修改仓库:<old>-><new>", "修改存放地点失败！"},
    {7, "单位信息", "4", "AddUnitWindow", "添加单位", "EditUnitWindow", "修改单位", "单位名:", "添加新单位:",
     "新单位增加失败！请重试", "修改物品单位信息:<old>-><new>", "单位修改失败！"},
    {8, "职务信息", "9", "AddPositionWindow", "添加职务", "EditPositionWindow", "修改职务", "职务名:", "添加新的职务:",
     "新职务信息增加失败！请重试", "修改职务信息:<new>", "职务信息修改失败！"},
    {9, "籍贯信息", "11", "AddNativePlaceWindow", "添加籍贯信息", "EditNativePlaceWindow", "修改籍贯信息", "籍贯名:",
     "添加新的籍贯:", "新籍贯信息增加失败！请重试", "修改籍贯信息", "修改籍贯信息失败！"},
    {10, "学历信息", "10", "AddEducationWindow", "添加学历信息", "EditEducationWindow", "修改学历信息", "学历名:",
     "添加新的学历信息:", "新学历信息增加失败！请重试", "修改学历信息:<new>", "修改学历信息失败！"},
};

QString RenameLog(const ListCase &c, const QString &oldName, const QString &newName)
{
    return Q(c.renameLog).replace(Q("<old>"), oldName).replace(Q("<new>"), newName);
}

// A statement on the table fails from now on (INSERT, UPDATE or DELETE),
// optionally only for one row's 编号.
void RefuseStatements(db::Connection &c, const QString &table, const QString &event, const QString &onlyCode = {})
{
    const QString name = QStringLiteral("refuse_") + event.toLower() + QString::number(qHash(table));
    if (c.dialect() == db::Dialect::SQLite) {
        const QString when = onlyCode.isEmpty() ? QString() : Q(" WHEN old.编号 = '") + onlyCode + Q("'");
        Exec(c, Q("CREATE TRIGGER ") + name + Q(" BEFORE ") + event + Q(" ON ") + table + when
                    + Q(" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
        return;
    }
    c.ExecNative(Q("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS "
                   "$$ BEGIN RAISE EXCEPTION 'refused by test'; END $$"));
    const QString when = onlyCode.isEmpty() ? QString() : Q(" WHEN (OLD.编号 = '") + onlyCode + Q("')");
    Exec(c, Q("CREATE TRIGGER ") + name + Q(" BEFORE ") + event + Q(" ON ") + table + Q(" FOR EACH ROW") + when
                + Q(" EXECUTE FUNCTION refuse_row()"));
}

QAbstractButton *Button(QWidget *w, const char *name) { return testsupport::Control<QAbstractButton>(w, name); }

// Adds through the kind's add dialog; returns the dialog for checks (null
// when none opened).
basedata::NameDialog *OpenAddDialog(BaseDataWindow *w, const ListCase &c)
{
    if (c.item == 2) // the page hides its buttons; the dialog is still the kind's
        ui::OpenWindow(Q(c.addClass), ui::OpenMode::Modal, w);
    else
        Button(w, "Button_增加")->click();
    return OpenDialog(Q(c.addClass));
}

// Opens the kind's rename dialog on grid row `row` through 修改; for the
// list whose page hides its buttons, on `record` as the window's own
// rename does. Returns the dialog (null when none opened).
basedata::NameDialog *OpenEditDialog(BaseDataWindow *w, const ListCase &c, int row, const QString &record)
{
    if (c.item == 2) {
        ui::OpenWindow(Q(c.editClass), ui::OpenMode::Modal, w, basedata::NameDialogArgs{record});
    } else {
        w->listGrid()->Row(row);
        Button(w, "Button_修改")->click();
    }
    return OpenDialog(Q(c.editClass));
}

// Runs `check` for every list on both backends, each in a fresh fixture
// with the list's window open.
void ForEveryList(const std::function<void(ListFixture &f, BaseDataWindow *w, const ListCase &c)> &check)
{
    FOR_EACH_BACKEND(dialect)
    {
        for (const ListCase &c : kLists) {
            SCOPED_TRACE(c.table);
            ListFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            BaseDataWindow *w = f.OpenList(c.item);
            ASSERT_NE(w, nullptr);
            check(f, w, c);
        }
    }
}

} // namespace

// Add, rename and both failures of every list, through the window's
// buttons and the kind's dialogs, on both backends.
TEST(BaseLists, AddAndRenameEveryList)
{
    ForEveryList([](ListFixture &f, BaseDataWindow *w, const ListCase &c) {
        grid::FlexGrid *g = w->listGrid();
        const QString table = Q(c.table);

        // Add: the trimmed name under a new number, the grid row, the log.
        basedata::NameDialog *add = OpenAddDialog(w, c);
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->windowTitle(), Q(c.addCaption));
        EXPECT_EQ(add->findChild<QLabel *>(Q("标签2"))->text(), Q(c.label));
        EXPECT_EQ(Button(add, "按钮1")->text(), Q("确认添加"));
        add->setName(Q("　O'Brien 库 "));
        if (c.item == 6)
            f.boxes.ExpectMessage(Q("添加仓库成功,是否分配授权到所有员工？"), ui::Answer::Yes);
        add->Confirm();
        EXPECT_EQ(OpenDialog(Q(c.addClass)), nullptr) << "the add dialog stays open";
        const QString where = Q(" WHERE 名称 = 'O''Brien 库'");
        const QString code = Value(f.c(), Q("SELECT 编号 FROM ") + table + where).toString();
        EXPECT_TRUE(QRegularExpression(Q("^") + Q(c.prefix) + Q("\\d{4}$")).match(code).hasMatch()) << S(code);
        EXPECT_EQ(f.LogLines().value(0), Q(c.addLog) + Q("O'Brien 库"));
        int row = 0;
        if (c.item != 2) {
            row = g->Rows() - 1;
            EXPECT_EQ(g->TextMatrix(row, 1), code);
            EXPECT_EQ(w->rowName(row), Q("O'Brien 库"));
        }

        // Rename: the dialog shows the name; the new one is trimmed as
        // the add trims it (a pasted line break is a space).
        basedata::NameDialog *edit = OpenEditDialog(w, c, row, code);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->record(), code) << "the dialog renames the row it was opened on";
        EXPECT_EQ(edit->windowTitle(), Q(c.editCaption));
        EXPECT_EQ(Button(edit, "按钮1")->text(), Q("确认修改"));
        if (c.item != 2)
            EXPECT_EQ(edit->name(), Q("O'Brien 库"));
        edit->setName(Q("　\u200B新\n名 "));
        edit->Confirm();
        EXPECT_EQ(Value(f.c(), Q("SELECT 名称 FROM ") + table + Q(" WHERE 编号 = ?"), {code}).toString(), Q("新 名"));
        EXPECT_EQ(f.LogLines().value(1), RenameLog(c, c.item == 2 ? QString() : Q("O'Brien 库"), Q("新 名")));
        if (c.item != 2)
            EXPECT_EQ(w->rowName(row), Q("新 名"));

        // A failing INSERT: the kind's text without icon, the dialog stays
        // with its text; a failing UPDATE: its text, information icon.
        RefuseStatements(f.c(), table, Q("INSERT"));
        RefuseStatements(f.c(), table, Q("UPDATE"));
        const int rowsBefore = g->Rows();
        add = OpenAddDialog(w, c);
        ASSERT_NE(add, nullptr);
        add->setName(Q("第二"));
        f.boxes.ExpectMessage(Q(c.addFailure), ui::Answer::OK);
        add->Confirm();
        ASSERT_NE(f.boxes.LastMessage(), nullptr);
        EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::None);
        EXPECT_EQ(OpenDialog(Q(c.addClass)), add);
        EXPECT_EQ(add->name(), Q("第二"));
        add->close();
        EXPECT_EQ(g->Rows(), rowsBefore);

        edit = OpenEditDialog(w, c, row, QString());
        ASSERT_NE(edit, nullptr);
        edit->setName(Q("第三"));
        f.boxes.ExpectMessage(Q(c.editFailure), ui::Answer::OK);
        edit->Confirm();
        EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::Information);
        EXPECT_EQ(OpenDialog(Q(c.editClass)), edit);
        edit->close();
        EXPECT_EQ(f.LogLines().size(), 2);
        if (c.item != 2)
            EXPECT_EQ(w->rowName(row), Q("新 名"));
        EXPECT_TRUE(f.boxes.Clean());
    });
}

// Every list's add and rename store a name alike: without what shows
// nothing at its ends, on one line.
TEST(BaseLists, AddAndRenameTrimANameAlike)
{
    ForEveryList([](ListFixture &f, BaseDataWindow *w, const ListCase &c) {
        const QString table = Q(c.table);
        const auto stored = [&](const QString &code) {
            return Value(f.c(), Q("SELECT 名称 FROM ") + table + Q(" WHERE 编号 = ?"), {code}).toString();
        };
        for (const testsupport::TypedName &name : testsupport::TypedNames()) {
            SCOPED_TRACE(S(name.stored));
            basedata::NameDialog *add = OpenAddDialog(w, c);
            ASSERT_NE(add, nullptr);
            add->setName(name.typed);
            if (c.item == 6)
                f.boxes.ExpectMessage(Q("添加仓库成功,是否分配授权到所有员工？"), ui::Answer::Yes);
            add->Confirm();
            const QString code =
                Value(f.c(), Q("SELECT 编号 FROM ") + table + Q(" WHERE 名称 = ?"), {name.stored}).toString();
            ASSERT_FALSE(code.isEmpty()) << "not stored as " << S(name.stored);

            // Renamed to the same typed name (once stored as the plain
            // name): the rename stores what the add stored.
            Exec(f.c(), Q("UPDATE ") + table + Q(" SET 名称 = 'x' WHERE 编号 = '") + code + Q("'"));
            grid::FlexGrid *g = w->listGrid();
            basedata::NameDialog *edit = OpenEditDialog(w, c, g->Rows() - 1, code);
            ASSERT_NE(edit, nullptr);
            ASSERT_EQ(edit->record(), code);
            edit->setName(name.typed);
            edit->Confirm();
            EXPECT_EQ(stored(code), name.stored);
            if (c.item != 2)
                EXPECT_EQ(w->rowName(g->Rows() - 1), name.stored);
        }
        EXPECT_TRUE(f.boxes.Clean());
    });
}

// A blank add writes nothing; a rename to nothing is refused and stays.
TEST(BaseLists, BlankNames)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 单位信息 (编号, 名称) VALUES ('40001', '个')"));
        BaseDataWindow *w = f.OpenList(7);
        ASSERT_NE(w, nullptr);
        Button(w, "Button_增加")->click();
        basedata::NameDialog *add = OpenDialog(Q("AddUnitWindow"));
        ASSERT_NE(add, nullptr);
        add->setName(Q(" 　 "));
        add->Confirm();
        EXPECT_EQ(OpenDialog(Q("AddUnitWindow")), nullptr);
        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 单位信息")).toInt(), 1);

        w->listGrid()->Row(1);
        Button(w, "Button_修改")->click();
        basedata::NameDialog *edit = OpenDialog(Q("EditUnitWindow"));
        ASSERT_NE(edit, nullptr);
        edit->setName(QString());
        f.boxes.ExpectMessage(Q("名称不能为空！"), ui::Answer::OK);
        edit->Confirm();
        EXPECT_EQ(OpenDialog(Q("EditUnitWindow")), edit);
        EXPECT_EQ(Value(f.c(), Q("SELECT 名称 FROM 单位信息")).toString(), Q("个"));
        EXPECT_TRUE(f.LogLines().isEmpty());
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// Every list, warehouses included: a rename to an empty name or one that
// shows nothing (every invisible character alone, ASCII or full-width
// blanks) is refused with the one message and leaves the row, the grid and
// the log as they were; a NUL typed into a name is dropped in the box and
// never stored, on add and on rename.
TEST(BaseLists, BlankRenamesAreRefusedAndNulIsDroppedInEveryList)
{
    const QChar nul(0);
    FOR_EACH_BACKEND(dialect)
    {
        for (const ListCase &c : kLists) {
            SCOPED_TRACE(c.table);
            ListFixture f(dialect);
            ASSERT_TRUE(f.ok()) << f.error();
            const QString table = Q(c.table);
            BaseDataWindow *w = f.OpenList(c.item);
            ASSERT_NE(w, nullptr);
            grid::FlexGrid *g = w->listGrid();

            basedata::NameDialog *add = OpenAddDialog(w, c);
            ASSERT_NE(add, nullptr);
            add->nameBox()->setText(Q("旧") + nul + Q("名"));
            EXPECT_EQ(add->name(), Q("旧名"));
            if (c.item == 6)
                f.boxes.ExpectMessage(Q("添加仓库成功,是否分配授权到所有员工？"), ui::Answer::Yes);
            add->Confirm();
            const QString code = Value(f.c(), Q("SELECT 编号 FROM ") + table + Q(" WHERE 名称 = '旧名'")).toString();
            ASSERT_FALSE(code.isEmpty());
            const int row = c.item == 2 ? 0 : g->Rows() - 1;
            const QStringList log = f.LogLines();

            const auto openEdit = [&] {
                if (c.item == 2) {
                    ui::OpenWindow(Q(c.editClass), ui::OpenMode::Modal, w, basedata::NameDialogArgs{code});
                } else {
                    g->Row(row);
                    Button(w, "Button_修改")->click();
                }
                return OpenDialog(Q(c.editClass));
            };
            basedata::NameDialog *edit = openEdit();
            ASSERT_NE(edit, nullptr);
            QStringList blanks = testsupport::InvisibleNames();
            blanks << QString() << Q("   ") << Q(" 　 ");
            for (const QString &blank : blanks) {
                edit->setName(blank);
                f.boxes.ExpectMessage(Q("名称不能为空！"), ui::Answer::OK);
                edit->Confirm();
                ASSERT_EQ(OpenDialog(Q(c.editClass)), edit) << "the dialog stays open: " << S(blank);
            }
            EXPECT_EQ(Value(f.c(), Q("SELECT 名称 FROM ") + table + Q(" WHERE 编号 = ?"), {code}).toString(), Q("旧名"));
            if (c.item != 2)
                EXPECT_EQ(w->rowName(row), Q("旧名"));
            EXPECT_EQ(f.LogLines(), log);

            edit->nameBox()->setText(Q("新") + nul + Q("名"));
            edit->Confirm();
            EXPECT_EQ(Value(f.c(), Q("SELECT 名称 FROM ") + table + Q(" WHERE 编号 = ?"), {code}).toString(),
                      Q("新名"));
            if (c.item != 2)
                EXPECT_EQ(w->rowName(row), Q("新名"));
            EXPECT_TRUE(f.boxes.Clean());
        }
    }
}

// Without the kind's code the three buttons refuse; no dialog opens.
TEST(BaseLists, PermissionRefusal)
{
    for (const ListCase &c : kLists) {
        if (c.item == 2)
            continue;
        SCOPED_TRACE(c.table);
        ListFixture f(db::Dialect::SQLite, Q("27$34"));
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO ") + Q(c.table) + Q(" (编号, 名称) VALUES ('x1', 'a')"));
        BaseDataWindow *w = f.OpenList(c.item);
        ASSERT_NE(w, nullptr);
        w->listGrid()->Row(1);
        for (const char *button : {"Button_增加", "Button_修改", "Button_删除"}) {
            f.boxes.ExpectMessage(Q("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
            Button(w, button)->click();
        }
        EXPECT_EQ(OpenDialog(Q(c.addClass)), nullptr);
        EXPECT_EQ(OpenDialog(Q(c.editClass)), nullptr);
        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM ") + Q(c.table)).toInt(), 1);
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// The navigation: a click on an item shows its page and caption; a click
// beside the items changes nothing; the in/out methods show 入库 as a tick
// and only the tick column is editable.
TEST(BaseLists, NavigationAndTickColumn)
{
    ListFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.c(), Q("INSERT INTO 操作方式 (编号, 名称, 类型, 预置) VALUES ('160001', '采购入库', 1, 1), "
                  "('160009', '赠送', 0, 0)"));
    BaseDataWindow *w = f.OpenList(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), Q("基础资料"));
    EXPECT_EQ(w->currentKind(), nullptr);
    EXPECT_EQ(w->pages()->currentIndex(), 0);
    EXPECT_EQ(w->navigation()->objectName(), Q("分组栏目"));
    QStringList texts;
    for (const ListItem &item : w->navigation()->Items())
        texts << item.caption + Q("/") + item.key;
    QStringList pinnedTexts;
    for (const pinned::BaseList &list : pinned::kBaseLists)
        pinnedTexts << Q(list.text) + Q("/") + Q(list.key);
    EXPECT_EQ(texts, pinnedTexts);

    w->ShowItem(1);
    EXPECT_EQ(w->pages()->currentIndex(), 2);
    EXPECT_EQ(w->listCaption()->text(), Q("　进出库操作方式"));
    grid::FlexGrid *g = w->listGrid();
    EXPECT_EQ(GridRows(g), (QStringList{Q("160001|-1|采购入库"), Q("160009|0|赠送")}));
    EXPECT_EQ(g->Row(), 0);

    // Only ticks: 编号 and 名称 cannot be edited in the grid.
    EXPECT_FALSE(g->EditCell(2, 3, Q("改")));
    EXPECT_FALSE(g->EditCell(2, 2, Q("-1")));
    EXPECT_TRUE(g->ToggleCheck(2, 0));
    EXPECT_EQ(g->TextMatrix(2, 0), Q("-1"));
    // A preset cannot be ticked for deletion.
    f.boxes.ExpectMessage(Q("该项为系统预置方案,不允许删除!"), ui::Answer::OK);
    g->ToggleCheck(1, 0);
    EXPECT_EQ(g->TextMatrix(1, 0), Q("0"));

    // Beside the items: nothing changes.
    const int below = w->navigation()->Items().back().rect.bottom + 20;
    w->ShowBaseDataList(5, below);
    EXPECT_EQ(w->currentKind()->item, basedata::BaseItem::InOutMethods);

    w->ShowItem(2);
    EXPECT_EQ(w->pages()->currentIndex(), 1);
    EXPECT_EQ(w->treeCaption()->text(), Q("　固定资产类别设置"));
    EXPECT_EQ(w->tree()->topLevelItem(0)->text(0), Q("所有分类"));
    EXPECT_FALSE(Button(w, "Button_增加")->isVisibleTo(w));

    w->ShowItem(7);
    EXPECT_EQ(w->listCaption()->text(), Q("　物品单位设置"));
    EXPECT_TRUE(Button(w, "Button_增加")->isVisibleTo(w));
    EXPECT_TRUE(f.boxes.Clean());
}

// A preset in/out method is not modified; the dialog of another shows its
// inbound flag and writes the changed one.
TEST(BaseLists, InOutMethodPresetAndFlag)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 操作方式 (编号, 名称, 类型, 预置) VALUES ('160001', '采购入库', 1, 1), "
                      "('160009', '赠送', 1, 0)"));
        BaseDataWindow *w = f.OpenList(1);
        ASSERT_NE(w, nullptr);
        grid::FlexGrid *g = w->listGrid();
        g->Row(1);
        f.boxes.ExpectMessage(Q("该项为系统预置方案,不允许修改!"), ui::Answer::OK);
        Button(w, "Button_修改")->click();
        EXPECT_EQ(OpenDialog(Q("EditInOutMethodWindow")), nullptr);

        g->Row(2);
        Button(w, "Button_修改")->click();
        basedata::NameDialog *edit = OpenDialog(Q("EditInOutMethodWindow"));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(edit->checkBox(), nullptr);
        EXPECT_EQ(edit->checkBox()->objectName(), Q("Chk_入库操作"));
        EXPECT_TRUE(edit->checked());
        edit->setChecked(false);
        edit->setName(Q("赠送出库"));
        edit->Confirm();
        EXPECT_EQ(Value(f.c(), Q("SELECT 类型 FROM 操作方式 WHERE 编号 = '160009'")).toInt(), 0);
        EXPECT_EQ(GridRows(g).value(1), Q("160009|0|赠送出库"));
        EXPECT_EQ(f.LogLines(), QStringList{Q("修改操作方式:赠送->赠送出库")});

        Button(w, "Button_增加")->click();
        basedata::NameDialog *add = OpenDialog(Q("AddInOutMethodWindow"));
        ASSERT_NE(add, nullptr);
        add->setChecked(true);
        add->setName(Q("盘盈入库"));
        add->Confirm();
        EXPECT_EQ(Value(f.c(), Q("SELECT 类型 FROM 操作方式 WHERE 名称 = '盘盈入库'")).toInt(), 1);
        EXPECT_EQ(GridRows(g).value(2).section(QLatin1Char('|'), 1), Q("-1|盘盈入库"));
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// The company/department picker: mode 1 gives the node and its descendants
// in tree order, mode 2 the node; the root is refused; orphans give 10000;
// a browse window never picks.
TEST(BaseLists, CompanyDepartmentPicker)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 公司信息 (编号, 名称) VALUES ('20001', '总公司')"));
        Exec(f.c(), Q("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ('30001', '仓储部', '20001'), "
                      "('30002', '一组', '30001'), ('30003', '二组', '30002'), ('30009', '散部', '39999')"));
        QWidget opener;
        const auto find = [](BaseDataWindow *w, const QString &text) -> QTreeWidgetItem * {
            for (int i = 0; i < TreeItemCount(w->tree()); ++i)
                if (TreeItemAt(w->tree(), i)->text(0) == text)
                    return TreeItemAt(w->tree(), i);
            return nullptr;
        };
        const struct {
            int mode;
            const char *node;
            QStringList expected;
        } cases[] = {
            {1, "仓储部", {Q("30001|30002|30003"), Q("仓储部")}},
            {1, "二组", {Q("30003"), Q("二组")}},
            {2, "仓储部", {Q("30001"), Q("仓储部")}},
            {2, "未知分类", {Q("10000"), Q("未知分类")}},
            {1, "未知分类", {Q("10000|30009"), Q("未知分类")}},
        };
        for (const auto &pick : cases) {
            SCOPED_TRACE(pick.node);
            QStringList got;
            int calls = 0;
            QPointer<QWidget> picker = basedata::OpenCompanyDepartmentPicker(
                &opener, pick.mode, [&](const QStringList &texts) { got = texts, ++calls; });
            auto *w = qobject_cast<BaseDataWindow *>(picker.data());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->parentWidget(), &opener);
            EXPECT_EQ(w->pages()->currentIndex(), 1);
            QTreeWidgetItem *node = find(w, Q(pick.node));
            ASSERT_NE(node, nullptr);
            Q_EMIT w->tree()->itemActivated(node, 0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(got, pick.expected);
            EXPECT_TRUE(picker.isNull() || !picker->isVisible());
        }

        // The root: the message, the picker stays; closing it calls nothing.
        int calls = 0;
        QPointer<QWidget> picker =
            basedata::OpenCompanyDepartmentPicker(&opener, 1, [&](const QStringList &) { ++calls; });
        auto *w = qobject_cast<BaseDataWindow *>(picker.data());
        ASSERT_NE(w, nullptr);
        f.boxes.ExpectMessage(Q("请选择公司或部门！"), ui::Answer::OK);
        Q_EMIT w->tree()->itemActivated(w->tree()->topLevelItem(0), 0);
        EXPECT_TRUE(picker && picker->isVisible());
        // A browse window opened meanwhile on 使用部门 never picks.
        BaseDataWindow *browse = f.OpenList(4);
        ASSERT_NE(browse, nullptr);
        EXPECT_FALSE(browse->isPicker());
        Q_EMIT browse->tree()->itemActivated(find(browse, Q("仓储部")), 0);
        EXPECT_TRUE(browse->isVisible());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(f.boxes.Clean());
    }
}
