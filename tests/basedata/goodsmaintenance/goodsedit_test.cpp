// The goods dialog "添加商品" / "修改商品": adding, modifying, the save
// buttons after refusals and failures, the hand-over, the recent lines.

#include "basedata/goodseditwindow.h"
#include "tests/basedata/goodsmaintenance/maintenancetest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

using namespace mtest;
using basedata::GoodsEditWindow;

namespace {

GoodsEditWindow *OpenAddGoods(GoodsWindow *w, const QString &category)
{
    ClickTree(w, category);
    Toolbar(w, "添加物品");
    return Loaded<GoodsEditWindow>("GoodsEditWindow");
}

GoodsEditWindow *OpenModifyGoods(GoodsWindow *w, const QString &name)
{
    ClickRow(w->goodsGrid(), RowOf(w->goodsGrid(), name));
    Toolbar(w, "修改物品");
    return Loaded<GoodsEditWindow>("GoodsEditWindow");
}

void Type(QWidget *dialog, const char *edit, const QString &text)
{
    QLineEdit *e = Control<QLineEdit>(dialog, edit);
    ASSERT_NE(e, nullptr);
    e->setText(text);
}

QString Text(QWidget *dialog, const char *edit) { return Control<QLineEdit>(dialog, edit)->text(); }

} // namespace

// Added in a category with prefix YL: the number, empty price and limits
// stored as 0, O'Brien as typed, the short name from the name, the row in
// the goods list, the message and the log line; 确认 closes.
TEST(GoodsAdd, StoresTheFormWithTheCategoryPrefix)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        QPointer<GoodsEditWindow> dialog = OpenAddGoods(w, Q("饮料"));
        ASSERT_FALSE(dialog.isNull());
        EXPECT_FALSE(dialog->isModal());
        EXPECT_EQ(dialog->parent(), w);
        EXPECT_EQ(dialog->windowTitle(), Q("添加商品"));
        EXPECT_EQ(dialog->categoryCombo()->currentText(), Q("饮料"));

        Type(dialog, "Edit_商品名称", Q("O'Brien 咖啡"));
        EXPECT_EQ(Text(dialog, "Edit_拼音简称"), Q("O'Brien kf"));
        Type(dialog, "Edit_商品规格", Q("１Ｌ"));
        Type(dialog, "Edit_商品产地", Q("云南"));
        dialog->unitCombo()->setEditText(Q("罐"));
        f.boxes.ExpectMessage(Q("商品添加成功。"), ui::Answer::OK);
        Click(dialog, "Button_确认");

        const QString code = Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 级别 = 1 ORDER BY ID DESC LIMIT 1")).toString();
        EXPECT_TRUE(code.startsWith(Q("YL13"))) << S(code);
        EXPECT_EQ(code.size(), 10);
        EXPECT_EQ(f.GoodsValue(code, "名称").toString(), Q("O'Brien 咖啡"));
        EXPECT_EQ(f.GoodsValue(code, "简称").toString(), Q("O'Brien kf"));
        EXPECT_EQ(f.GoodsValue(code, "上级").toString(), Q("13000001"));
        EXPECT_EQ(f.GoodsValue(code, "单位").toString(), Q("罐"));
        EXPECT_EQ(f.GoodsValue(code, "隐藏").toInt(), 0);
        EXPECT_TRUE(f.GoodsValue(code, "备注").isNull());
        for (const char *column : {"单价", "上限", "下限"}) {
            SCOPED_TRACE(column);
            const QVariant v = f.GoodsValue(code, column);
            EXPECT_FALSE(v.isNull());
            EXPECT_EQ(v.toDouble(), 0.0);
        }
        EXPECT_EQ(f.LogRows(Q("添加新的商品:O'Brien 咖啡")), 1);
        Flush();
        EXPECT_TRUE(dialog.isNull());

        grid::FlexGrid *g = w->goodsGrid();
        const int row = RowOf(g, code, 0);
        ASSERT_GT(row, 0);
        EXPECT_EQ(g->TextMatrix(row, 1), Q("O'Brien 咖啡"));
        EXPECT_EQ(g->TextMatrix(row, 2), Q("１Ｌ"));
        EXPECT_EQ(g->TextMatrix(row, 7), Q("1"));
    }
}

// Modifying: an empty price is stored as NULL, empty limits as 0, the
// typed price as a number; the list row follows; no message.
TEST(GoodsModify, StoresNullPriceAndPatchesTheList)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        GoodsEditWindow *dialog = OpenModifyGoods(w, Q("红茶"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), Q("修改商品"));
        EXPECT_EQ(Text(dialog, "Edit_单价"), Q("12.5"));
        EXPECT_EQ(Text(dialog, "Edit_拼音简称"), Q("hc")); // stored, not recomputed
        EXPECT_EQ(dialog->categoryCombo()->currentText(), Q("茶叶"));
        EXPECT_EQ(dialog->unitCombo()->currentText(), Q("盒"));

        Type(dialog, "Edit_单价", QString());
        Type(dialog, "Edit_商品名称", Q("红茶（新）"));
        Type(dialog, "Edit_警报上限", Q("100"));
        Click(dialog, "Button_应用");
        EXPECT_TRUE(f.GoodsValue(Q("YL13000010"), "单价").isNull());
        EXPECT_EQ(f.GoodsValue(Q("YL13000010"), "上限").toDouble(), 100.0);
        EXPECT_EQ(f.GoodsValue(Q("YL13000010"), "下限").toDouble(), 0.0);
        EXPECT_EQ(f.GoodsValue(Q("YL13000010"), "名称").toString(), Q("红茶（新）"));
        EXPECT_EQ(f.GoodsValue(Q("YL13000010"), "上级").toString(), Q("13000003"));
        EXPECT_EQ(f.LogRows(Q("修改商品信息:红茶（新）")), 1);
        grid::FlexGrid *g = w->goodsGrid();
        const int row = RowOf(g, Q("YL13000010"), 0);
        EXPECT_EQ(g->TextMatrix(row, 1), Q("红茶(新)")); // half-width in the list
        EXPECT_EQ(g->TextMatrix(row, 4), QString());

        // A typed price is a number or refused in its field, never pasted
        // as typed: nothing is written.
        Type(dialog, "Edit_单价", Q("7.5); DELETE FROM 商品信息; --"));
        f.boxes.ExpectMessage(Q("参考单价必须是不小于0的数字！"), ui::Answer::OK);
        Click(dialog, "Button_应用");
        EXPECT_TRUE(f.GoodsValue(Q("YL13000010"), "单价").isNull());
        EXPECT_EQ(f.GoodsRows(Q("13000012")), 1);
        Type(dialog, "Edit_单价", Q("7.5"));
        Click(dialog, "Button_确认");
        EXPECT_EQ(f.GoodsValue(Q("YL13000010"), "单价").toDouble(), 7.5);
    }
}

// A goods name is stored as every other name, on add and on change:
// without what shows nothing at its ends (" 红茶 " is "红茶"), on one line;
// the duplicate test reads it so too.
TEST(GoodsAdd, NamesAreTrimmedAlikeOnAddAndChange)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        GoodsEditWindow *dialog = OpenAddGoods(w, Q("饮料"));
        ASSERT_NE(dialog, nullptr);
        for (const testsupport::TypedName &name : testsupport::TypedNames()) {
            SCOPED_TRACE(S(name.stored));
            Type(dialog, "Edit_商品名称", name.typed);
            f.boxes.ExpectMessage(Q("商品添加成功。"), ui::Answer::OK);
            Click(dialog, "Button_应用");
            const QString code =
                Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 级别 = 1 AND 名称 = ?"), {name.stored}).toString();
            ASSERT_FALSE(code.isEmpty()) << "not stored as " << S(name.stored);
            EXPECT_EQ(f.LogRows(Q("添加新的商品:") + name.stored), 1);
            Exec(f.c(), Q("UPDATE 商品信息 SET 名称 = 'x' WHERE 编号 = '") + code + Q("'"));
            Click(dialog, "Button_应用"); // the second 应用 writes the change
            EXPECT_EQ(f.GoodsValue(code, "名称").toString(), name.stored);
            grid::FlexGrid *g = w->goodsGrid();
            EXPECT_EQ(g->TextMatrix(RowOf(g, code, 0), 1), name.stored);
            Click(dialog, "Button_保存并添加");
        }
        // " 饼干 " is the "饼干" there is already.
        Type(dialog, "Edit_商品名称", Q(" 饼干　"));
        f.boxes.ExpectMessage(basedata::DuplicateGoodsText(), ui::Answer::OK);
        Click(dialog, "Button_应用");
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 LIKE '%饼干%'")), 1);
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// A refused save (empty name, duplicate) keeps the dialog and its input,
// also after 确认 and 保存并添加.
TEST(GoodsAdd, RefusalsKeepTheDialogAndItsInput)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    GoodsEditWindow *dialog = OpenAddGoods(w, Q("食品"));
    Type(dialog, "Edit_商品产地", Q("北京"));
    Type(dialog, "Edit_单价", Q("3"));
    for (const char *button : {"Button_确认", "Button_保存并添加", "Button_应用"}) {
        SCOPED_TRACE(button);
        f.boxes.ExpectMessage(Q("请填写商品名称！"), ui::Answer::OK);
        Click(dialog, button);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Text(dialog, "Edit_商品产地"), Q("北京"));
    }
    // A name that shows nothing is none.
    const int goods = Count(f.c(), Q("SELECT ID FROM 商品信息"));
    for (const QString &blank : testsupport::InvisibleNames()) {
        SCOPED_TRACE(blank.toStdString());
        Type(dialog, "Edit_商品名称", blank);
        f.boxes.ExpectMessage(Q("请填写商品名称！"), ui::Answer::OK);
        Click(dialog, "Button_确认");
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息")), goods);
    Type(dialog, "Edit_商品名称", Q("饼干"));
    f.boxes.ExpectMessage(basedata::DuplicateGoodsText(), ui::Answer::OK);
    Click(dialog, "Button_确认");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Text(dialog, "Edit_单价"), Q("3"));
    EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = '饼干'")), 1);

    // Without permission 28 nothing is stored either.
    Exec(f.c(), Q("UPDATE 员工信息 SET 权限 = '27' WHERE 编号 = '1000002'"));
    Type(dialog, "Edit_商品名称", Q("面包"));
    f.boxes.ExpectMessage(Q("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
    Click(dialog, "Button_确认");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = '面包'")), 0);
}

// A goods item is stored in a category: opened on 所有分类 the dialog
// refuses to add until one is chosen; a stored item without one shows none
// (not a category it does not have) and is refused until the user chooses.
// A row added to the list shows its texts whole, as the loaded rows do.
TEST(GoodsAdd, ACategoryIsRequired)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    GoodsEditWindow *dialog = OpenAddGoods(w, Q("所有分类"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->categoryCombo()->currentIndex(), -1);
    const QString name = Q("一个名字相当长的新商品");
    Type(dialog, "Edit_商品名称", name);
    dialog->show();
    f.boxes.ExpectMessage(Q("请选择所属类别！"), ui::Answer::OK);
    Click(dialog, "Button_应用");
    EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = '一个名字相当长的新商品'")), 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->focusWidget(), dialog->categoryCombo());

    dialog->categoryCombo()->setCurrentIndex(dialog->categoryCombo()->findText(Q("食品")));
    f.boxes.ExpectMessage(Q("商品添加成功。"), ui::Answer::OK);
    Click(dialog, "Button_确认");
    const QString code = Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 名称 = '一个名字相当长的新商品'")).toString();
    EXPECT_EQ(f.GoodsValue(code, "上级").toString(), Q("13000002"));
    Flush();
    grid::FlexGrid *g = w->goodsGrid();
    const int row = RowOf(g, code, 0);
    ASSERT_GT(row, 0);
    for (int col : {0, 1})
        EXPECT_GE(g->ColWidth(col) / 15, g->view()->fontMetrics().horizontalAdvance(g->TextMatrix(row, col)))
            << S(g->TextMatrix(row, col));

    // A stored item without a category.
    Exec(f.c(), Q("UPDATE 商品信息 SET 上级 = NULL WHERE 编号 = ?"), {code});
    dialog = OpenModifyGoods(w, name);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->categoryCombo()->currentIndex(), -1);
    Type(dialog, "Edit_商品规格", Q("大"));
    f.boxes.ExpectMessage(Q("请选择所属类别！"), ui::Answer::OK);
    Click(dialog, "Button_应用");
    EXPECT_TRUE(f.GoodsValue(code, "规格").isNull());
    dialog->categoryCombo()->setCurrentIndex(dialog->categoryCombo()->findText(Q("饮料")));
    Click(dialog, "Button_确认");
    EXPECT_EQ(f.GoodsValue(code, "上级").toString(), Q("13000001"));
    EXPECT_EQ(f.GoodsValue(code, "规格").toString(), Q("大"));
}

// A failed INSERT: the provider's text; the dialog stays an add, so the
// next 应用 adds (no phantom update); after that 应用 modifies the new row.
TEST(GoodsAdd, AFailedAddStaysAnAdd)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        const QString allow = f.Refuse(Q("BEFORE INSERT ON 商品信息"), Q("NEW.名称 = '面包'"));
        GoodsWindow *w = f.OpenGoodsWindow();
        GoodsEditWindow *dialog = OpenAddGoods(w, Q("食品"));
        Type(dialog, "Edit_商品名称", Q("面包"));
        f.boxes.ExpectMessage(ui::Answer::OK);
        Click(dialog, "Button_应用");
        EXPECT_TRUE(f.boxes.LastMessageText().startsWith(Q("添加商品失败:\r\n"))) << S(f.boxes.LastMessageText());
        EXPECT_TRUE(f.boxes.LastMessageText().contains(Q("refused by the test")));
        EXPECT_TRUE(dialog->record().编号.isEmpty());
        EXPECT_EQ(f.LogRows(Q("添加新的商品:面包")), 0);

        Exec(f.c(), allow);
        f.boxes.ExpectMessage(Q("商品添加成功。"), ui::Answer::OK);
        Click(dialog, "Button_应用");
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = '面包'")), 1);
        const QString code = dialog->record().编号;
        EXPECT_EQ(f.GoodsValue(code, "名称").toString(), Q("面包"));

        Type(dialog, "Edit_商品规格", Q("大"));
        Click(dialog, "Button_应用"); // modifies, silently
        EXPECT_EQ(f.GoodsValue(code, "规格").toString(), Q("大"));
        EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = '面包'")), 1);

        // The row gone meanwhile: a modify that changes nothing is a failure.
        Exec(f.c(), Q("DELETE FROM 商品信息 WHERE 编号 = ?"), {code});
        f.boxes.ExpectMessage(ui::Answer::OK);
        Click(dialog, "Button_确认");
        EXPECT_TRUE(f.boxes.LastMessageText().startsWith(Q("修改商品失败:"))) << S(f.boxes.LastMessageText());
        EXPECT_TRUE(dialog->isVisible());
    }
}

// 保存并添加: two goods with consecutive numbers; the caption, category and
// alarm limits stay for the next one, the rest empties.
TEST(GoodsAdd, SaveAndAddTwice)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    GoodsEditWindow *dialog = OpenAddGoods(w, Q("饮料"));
    QStringList codes;
    for (const char *name : {"咖啡", "可可"}) {
        Type(dialog, "Edit_商品名称", Q(name));
        Type(dialog, "Edit_警报下限", Q("2"));
        Type(dialog, "Edit_单价", Q("9"));
        dialog->hiddenBox()->setChecked(true);
        f.boxes.ExpectMessage(Q("商品添加成功。"), ui::Answer::OK);
        Click(dialog, "Button_保存并添加");
        codes << Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 名称 = ?"), {Q(name)}).toString();
        EXPECT_EQ(dialog->windowTitle(), Q("添加新商品"));
        EXPECT_TRUE(dialog->record().编号.isEmpty());
        EXPECT_EQ(Text(dialog, "Edit_商品名称"), QString());
        EXPECT_EQ(Text(dialog, "Edit_单价"), QString());
        EXPECT_EQ(Text(dialog, "Edit_警报下限"), Q("2"));
        EXPECT_FALSE(dialog->hiddenBox()->isChecked());
    }
    ASSERT_EQ(codes.size(), 2);
    EXPECT_TRUE(codes[0].startsWith(Q("YL13")));
    EXPECT_EQ(codes[1].mid(4).toInt(), codes[0].mid(4).toInt() + 1);
    EXPECT_EQ(f.GoodsValue(codes[1], "上级").toString(), Q("13000001"));
    EXPECT_EQ(f.GoodsValue(codes[1], "隐藏").toInt(), 1);
}

// A dialog handed a 编号 that is empty once its NUL characters are gone
// modifies nothing: the goods and the package dialog say the number is
// empty, on each of the three save buttons, and keep what was typed.
TEST(GoodsDialogHandOver, AnEmptyNumberIsRefusedWhenModifying)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    const QChar nul(0);
    const QString numbers[] = {QString(nul), Q(" ") + nul + Q(" ")};
    for (const char *dialogClass : {"GoodsEditWindow", "PackageEditWindow"}) {
        for (const QString &number : numbers) {
            SCOPED_TRACE(std::string(dialogClass) + " " + std::to_string(number.size()));
            basedata::EditedGoodsRecord record;
            record.编号 = number;
            QPointer<basedata::GoodsFormDialog> dialog = dynamic_cast<basedata::GoodsFormDialog *>(
                ui::OpenWindow(QString::fromLatin1(dialogClass), ui::OpenMode::Modeless, w, record).window.data());
            ASSERT_FALSE(dialog.isNull());
            dialog->nameEdit()->setText(Q("新名称"));
            for (const char *button : {"Button_应用", "Button_保存并添加", "Button_确认"}) {
                SCOPED_TRACE(button);
                f.boxes.ExpectMessage(Q("数据出错了，编号为空！"), ui::Answer::OK);
                Click(dialog, button);
                ASSERT_FALSE(dialog.isNull());
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_EQ(dialog->nameEdit()->text(), Q("新名称"));
            }
            EXPECT_TRUE(f.boxes.Clean()) << S(f.boxes.Problems().join(u'\n'));
            dialog->close();
            Flush();
        }
    }
    EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 名称 = '新名称'")), 0);
}

// A double click on a goods or package row opens its dialog on that record.
TEST(GoodsDialogHandOver, DoubleClickOpensTheRecord)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    DoubleClickRow(w->goodsGrid(), RowOf(w->goodsGrid(), Q("绿茶")));
    auto *goods = Loaded<GoodsEditWindow>("GoodsEditWindow");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->record().编号, Q("YL13000011"));
    EXPECT_EQ(Text(goods, "Edit_商品名称"), Q("绿茶"));
    EXPECT_EQ(Text(goods, "Edit_商品产地"), Q("安徽"));
    DoubleClickRow(w->goodsGrid(), RowOf(w->goodsGrid(), Q("礼盒")));
    auto *package = Loaded<basedata::GoodsFormDialog>("PackageEditWindow");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->record().编号, Q("13000020"));
    EXPECT_EQ(package->nameEdit()->text(), Q("礼盒"));
}

// 添加物品 while the dialog is open only brings it forward: the goods being
// modified keeps its category; 修改物品 warns.
TEST(GoodsDialogHandOver, AnOpenDialogKeepsItsRecord)
{
    Fixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.d.error();
    GoodsWindow *w = f.OpenGoodsWindow();
    GoodsEditWindow *dialog = OpenModifyGoods(w, Q("红茶"));
    ASSERT_NE(dialog, nullptr);
    ClickTree(w, Q("食品"));
    Toolbar(w, "添加物品");
    EXPECT_EQ(ui::LoadedWindows(Q("GoodsEditWindow")).size(), 1);
    EXPECT_EQ(dialog->record().编号, Q("YL13000010"));
    EXPECT_EQ(dialog->record().分类.编号, Q("13000003"));

    ClickRow(w->goodsGrid(), RowOf(w->goodsGrid(), Q("饼干")));
    f.boxes.ExpectMessage(Q("添加商品窗口已打开，为了防止数据出错，请关闭后再执行修改操作！"), ui::Answer::OK);
    Toolbar(w, "修改物品");
    EXPECT_EQ(f.boxes.LastMessage()->request.icon, ui::Icon::Warning);
    EXPECT_EQ(dialog->record().编号, Q("YL13000010"));

    Click(dialog, "Button_确认");
    EXPECT_EQ(f.GoodsValue(Q("YL13000010"), "上级").toString(), Q("13000003"));
    EXPECT_EQ(f.GoodsValue(Q("13000012"), "名称").toString(), Q("饼干"));
    Flush();

    // Goods added under 未知分类 keep that number and get no prefix; nothing
    // of the goods modified before reaches the new dialog.
    ClickTree(w, Q("未知分类"));
    Toolbar(w, "添加物品");
    dialog = Loaded<GoodsEditWindow>("GoodsEditWindow");
    EXPECT_TRUE(dialog->record().编号.isEmpty());
    EXPECT_EQ(dialog->record().分类.编号, Q("10000"));
    Type(dialog, "Edit_商品名称", Q("杂项"));
    f.boxes.ExpectMessage(Q("商品添加成功。"), ui::Answer::OK);
    Click(dialog, "Button_确认");
    const QString code = Value(f.c(), Q("SELECT 编号 FROM 商品信息 WHERE 名称 = '杂项'")).toString();
    EXPECT_TRUE(code.startsWith(Q("13"))) << S(code);
    EXPECT_EQ(f.GoodsValue(code, "上级").toString(), Q("10000"));
}

// Page "高级": the 50 newest processed lines in warehouses the user sees,
// oldest first; an outgoing line shows without its sign, in red, while the
// stored value stays negative. A new goods item shows the titles only.
TEST(GoodsMovements, TheFiftyNewestLinesOldestFirst)
{
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        auto &c = f.c();
        Exec(c, Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80001', '1000002')"));
        QStringList headers;
        QStringList lines;
        for (int i = 1; i <= 60; ++i) {
            const QString doc = Q("RK%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString date = QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate);
            headers << Q("('%1', '张三', '80001', '%2 10:00:00', '%2', 1, 1)").arg(doc, date);
            lines << Q("('%1', '80001', 'YL13000010', %2, 12, '第%3行', 1)").arg(doc, i == 55 ? Q("-5") : Q("1"))
                         .arg(i);
        }
        // Not listed: an open document, a warehouse the user cannot see.
        headers << Q("('RK900', '张三', '80001', '2030-01-01 10:00:00', '2030-01-01', 1, 0)")
                << Q("('RK901', '张三', '80009', '2030-01-01 10:00:00', '2030-01-01', 1, 1)");
        lines << Q("('RK900', '80001', 'YL13000010', 1, 1, '未审', 1)")
              << Q("('RK901', '80009', 'YL13000010', 1, 1, '外仓', 1)");
        Exec(c, Q("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型, 状态) VALUES ")
                    + headers.join(Q(", ")));
        Exec(c, Q("INSERT INTO 库房明细 (单据编号, 仓库编号, 商品编号, 数量, 单价, 摘要, 单据类型) VALUES ")
                    + lines.join(Q(", ")));

        GoodsWindow *w = f.OpenGoodsWindow();
        GoodsEditWindow *dialog = OpenModifyGoods(w, Q("红茶"));
        ASSERT_NE(dialog, nullptr);
        dialog->pages()->setCurrentIndex(1);
        grid::FlexGrid *g = dialog->movementGrid();
        ASSERT_EQ(g->Rows(), 51);
        EXPECT_EQ(g->TextMatrix(0, 0), Q("单据编号"));
        EXPECT_EQ(g->TextMatrix(1, 0), Q("RK011"));
        EXPECT_EQ(g->TextMatrix(50, 0), Q("RK060"));
        int quantity = -1;
        for (int col = 0; col < g->Cols(); ++col)
            if (g->TextMatrix(0, col) == Q("数量"))
                quantity = col;
        ASSERT_GE(quantity, 0);
        const int outgoing = RowOf(g, Q("RK055"), 0);
        EXPECT_EQ(g->TextMatrix(outgoing, quantity), Q(" 5"));
        const int lastCol = g->Cols() - 1;
        EXPECT_EQ(g->Cell(grid::CellProperty::ForeColor, outgoing, 0).toLongLong(), 255); // red
        EXPECT_EQ(g->Cell(grid::CellProperty::ForeColor, outgoing, lastCol).toLongLong(), 255);
        EXPECT_NE(g->Cell(grid::CellProperty::ForeColor, outgoing - 1, 0).toLongLong(), 255);
        EXPECT_EQ(g->TextMatrix(outgoing - 1, quantity), Q("1"));
        db::Recordset &records = const_cast<db::Recordset &>(dialog->movementRecords());
        records.Move(outgoing - 1);
        EXPECT_EQ(records.Fields(Q("数量")).ToNumber(), -5.0);

        // A new goods item: the titles only.
        ui::UnloadWindow(Q("GoodsEditWindow"));
        Flush();
        GoodsEditWindow *fresh = OpenAddGoods(w, Q("饮料"));
        fresh->pages()->setCurrentIndex(1);
        EXPECT_EQ(fresh->movementGrid()->Rows(), 1);
        EXPECT_EQ(fresh->movementGrid()->FormatString(), Q("单据编号|名称|数量|单价|摘要"));
    }
}

// 参考单价, 警报上限 and 警报下限 take an empty text (stored as 0) or a
// number not below 0 that is stored exactly; anything else is refused in
// the field with a message naming it, and nothing is written. NUL typed
// into any field of the dialog is dropped and never stored.
TEST(GoodsAdd, NumberFieldsAreCheckedInTheFieldAndNulIsDropped)
{
    struct Case {
        const char *field;
        const char *typed;
        const char *message; // nullptr: stored
        const char *stored;  // the column's value as text
    };
    const Case cases[] = {
        {"Edit_单价", "abc", "参考单价必须是不小于0的数字！", nullptr},
        {"Edit_单价", "-2", "参考单价必须是不小于0的数字！", nullptr},
        {"Edit_单价", "1234567890123.4567", "参考单价不能超过99999999999.9999（整数最多11位，小数最多4位）！", nullptr},
        {"Edit_单价", "99999999999.9999", nullptr, "99999999999.9999"},
        {"Edit_单价", "12.34567", nullptr, "12.3457"},
        {"Edit_警报上限", "1,5", "警报上限必须是不小于0的数字！", nullptr},
        {"Edit_警报上限", "", nullptr, "0"},
        {"Edit_警报下限", "-0.5", "警报下限必须是不小于0的数字！", nullptr},
        {"Edit_警报下限", "100000000000", "警报下限不能超过99999999999.9999（整数最多11位，小数最多4位）！", nullptr},
        {"Edit_警报下限", "0.5", nullptr, "0.5"},
    };
    const QChar nul(0);
    FOR_EACH_BACKEND(dialect)
    {
        Fixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.d.error();
        GoodsWindow *w = f.OpenGoodsWindow();
        int n = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
            QPointer<GoodsEditWindow> dialog = OpenAddGoods(w, Q("饮料"));
            ASSERT_FALSE(dialog.isNull());
            const QString name = Q("商品%1").arg(++n);
            Type(dialog, "Edit_商品名称", name.left(2) + nul + name.mid(2));
            Type(dialog, "Edit_商品规格", Q("规") + nul + Q("格%1").arg(n));
            Type(dialog, "Edit_商品产地", Q("云") + nul + Q("南"));
            Type(dialog, "Edit_备注", Q("备") + nul + Q("注"));
            Type(dialog, c.field, Q(c.typed));
            const int before = Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 级别 = 1"));
            if (c.message) {
                f.boxes.ExpectMessage(Q(c.message), ui::Answer::OK);
                Click(dialog, "Button_应用");
                EXPECT_EQ(Count(f.c(), Q("SELECT ID FROM 商品信息 WHERE 级别 = 1")), before);
                EXPECT_EQ(Text(dialog, c.field), Q(c.typed)) << "the field keeps what was typed";
                EXPECT_TRUE(dialog->record().编号.isEmpty());
                dialog->close();
                Flush();
                continue;
            }
            f.boxes.ExpectMessage(Q("商品添加成功。"), ui::Answer::OK);
            Click(dialog, "Button_应用");
            const QString code = dialog->record().编号;
            ASSERT_FALSE(code.isEmpty());
            const QString column = QString::fromUtf8(c.field) == Q("Edit_单价")
                ? Q("单价")
                : (QString::fromUtf8(c.field) == Q("Edit_警报上限") ? Q("上限") : Q("下限"));
            EXPECT_EQ(Count(f.c(),
                            Q("SELECT ID FROM 商品信息 WHERE 编号 = ? AND ") + column + Q(" = ") + Q(c.stored)
                                + Q(" AND 名称 = ? AND 规格 = ? AND 产地 = '云南' AND 备注 = '备注'"),
                            {code, name, Q("规格%1").arg(n)}),
                      1);
            dialog->close();
            Flush();
        }
    }
}
