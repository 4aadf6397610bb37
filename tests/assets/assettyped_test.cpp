// The numbers the asset edit window takes from typing: the accessory grid's
// 单价 and 数量 cells are checked as the document lines check theirs (a
// non-number, a negative value and a value beyond the limit refused in the
// cell, which gets its text back), the save stores nothing the user did not
// type, and the form's number fields refuse a negative value. Both backends.

#include "assetfixture.h"
#include "edittest.h"

#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"

#include <QDate>
#include <QTabWidget>

#include <gtest/gtest.h>

using assettest::AssetWorld;
using assettest::EditWindow;

namespace {

const char kLimitRefusal[] = "不能超过99999999999.9999（整数最多11位，小数最多4位）！";

int ColumnOf(const grid::FlexGrid &g, const char *title)
{
    for (int c = 0; c < g.Cols(); ++c)
        if (g.TextMatrix(0, c) == QString::fromUtf8(title))
            return c;
    return -1;
}

// A new asset with one accessory picked (笔记本 at 5000, 2 pieces), on the
// accessory page.
grid::FlexGrid *PickAccessory(EditWindow &e)
{
    e.fillMinimal();
    e->Pages()->setCurrentIndex(1);
    EXPECT_TRUE(e->Accessories().AddPicked({"101", "笔记本", "T14", "台", "5000", "", "", "2", ""}));
    return e->Accessories().Grid();
}

} // namespace

// Typed into the cells of one accessory row, in order: each refused text
// names the cell's rule and leaves the cell as it was, each accepted one
// shows what is stored; the save stores the last accepted values.
TEST(AssetTypedNumbers, AccessoryCellsTakeOnlyWhatCanBeStored)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        EditWindow e;
        grid::FlexGrid &g = *PickAccessory(e);
        const int price = ColumnOf(g, "单价");
        const int quantity = ColumnOf(g, "数量");
        ASSERT_GE(price, 0);
        ASSERT_GE(quantity, 0);
        const QString priceRefusal = QStringLiteral("单价必须是不小于0的数字！");
        const QString quantityRefusal = QStringLiteral("数量必须是大于0的数字！");
        struct Case {
            const char *typed;
            bool intoPrice;
            QString message; // empty: taken
            const char *shown;
        };
        const Case cases[] = {
            {"abc", true, priceRefusal, "5000"},
            {"1,5", true, priceRefusal, "5000"},
            {"-5", true, priceRefusal, "5000"},
            {"99999999999.99995", true, QStringLiteral("单价") + QString::fromUtf8(kLimitRefusal), "5000"},
            {"1e20", true, QStringLiteral("单价") + QString::fromUtf8(kLimitRefusal), "5000"},
            {"１２３．５", true, QString(), "123.5"},
            {"12.34567", true, QString(), "12.3457"},
            {"0", true, QString(), "0"},
            {"99999999999.9999", true, QString(), "99999999999.9999"},
            {"abc", false, quantityRefusal, "2"},
            {"-5", false, quantityRefusal, "2"},
            {"0", false, quantityRefusal, "2"},
            {"", false, quantityRefusal, "2"},
            {"1e20", false, QStringLiteral("数量") + QString::fromUtf8(kLimitRefusal), "2"},
            {"0.00005", false, QString(), "0.0001"},
            {" 3 ", false, QString(), "3"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.intoPrice ? "单价 " : "数量 ") + c.typed);
            ui::DialogRecorder boxes;
            if (!c.message.isEmpty())
                boxes.ExpectMessage(c.message, ui::Answer::OK);
            const int col = c.intoPrice ? price : quantity;
            EXPECT_TRUE(g.EditCell(1, col, QString::fromUtf8(c.typed)));
            EXPECT_EQ(g.TextMatrix(1, col), QString::fromUtf8(c.shown));
            EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
        }
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        ASSERT_TRUE(e->SaveAsset()) << boxes.MessageTexts().join('|').toStdString();
        EXPECT_EQ(w.column(QStringLiteral("SELECT 单价 FROM 附属设备")), QStringList{QStringLiteral("99999999999.9999")});
        EXPECT_EQ(w.column(QStringLiteral("SELECT 数量 FROM 附属设备")), QStringList{QStringLiteral("3")});
    }
}

// A cell whose text never went through the cell check (set by a program,
// read from an old row) is refused by the save with the cell's rule, and
// nothing of the asset is stored.
TEST(AssetTypedNumbers, TheSaveStoresNoAccessoryValueThatWasNotTyped)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        struct Case {
            const char *title;
            const char *text;
            QString reason;
        };
        const Case cases[] = {
            {"单价", "abc", QStringLiteral("单价必须是不小于0的数字！")},
            {"单价", "1e20", QStringLiteral("单价") + QString::fromUtf8(kLimitRefusal)},
            {"数量", "-5", QStringLiteral("数量必须是大于0的数字！")},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.title) + " " + c.text);
            EditWindow e;
            grid::FlexGrid &g = *PickAccessory(e);
            g.TextMatrix(1, ColumnOf(g, c.title), QString::fromUtf8(c.text));
            ui::DialogRecorder boxes;
            boxes.SetAutoAnswerOk(true);
            EXPECT_FALSE(e->SaveAsset());
            EXPECT_EQ(boxes.MessageTexts(), QStringList{QStringLiteral("资产配件保存失败！错误信息:\r\n") + c.reason});
            EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产")), 0);
            EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 附属设备")), 0);
        }
    }
}

// The form's number fields: a negative value (the box lets a leading "-"
// through) or a lone point is refused with the field's rule and nothing is
// stored; an empty field stays NULL; a number is stored as typed.
TEST(AssetTypedNumbers, TheFormsNumberFieldsRefuseANegativeValue)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        struct Case {
            const char *field;
            const char *typed;
            const char *message; // nullptr: stored
            const char *column;
            const char *stored;
        };
        const Case cases[] = {
            {"Edit_单价", "-5", "单价必须是不小于0的数字！", nullptr, nullptr},
            {"Edit_资产总值", "-3", "总值必须是不小于0的数字！", nullptr, nullptr},
            {"Edit_使用年限", "-1", "使用年限必须是不小于0的数字！", nullptr, nullptr},
            {"Edit_净残值率", "-0.5", "净残值必须是不小于0的数字！", nullptr, nullptr},
            {"Edit_使用年限", ".", "使用年限必须是不小于0的数字！", nullptr, nullptr},
            {"Edit_净残值率", "", nullptr, "净残值", ""},
            {"Edit_使用年限", "5", nullptr, "预计使用年限", "5"},
            {"Edit_净残值率", "0.05", nullptr, "净残值", "0.05"},
            {"Edit_资产总值", "0", nullptr, "资产总价", "0"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.field) + " " + c.typed);
            EditWindow e;
            e.fillMinimal();
            e.set(c.field, QString::fromUtf8(c.typed));
            const QString number = e.text("Edit_资产编号");
            ui::DialogRecorder boxes;
            boxes.SetAutoAnswerOk(true);
            EXPECT_EQ(e->SaveAsset(), c.message == nullptr);
            if (c.message) {
                EXPECT_EQ(boxes.MessageTexts(), QStringList{QString::fromUtf8(c.message)});
                EXPECT_EQ(e.text(c.field), QString::fromUtf8(c.typed));
                EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 资产编号='") + number + "'"), 0);
            } else {
                EXPECT_EQ(w.value(QStringLiteral("SELECT ") + QString::fromUtf8(c.column)
                                  + QStringLiteral(" FROM 固定资产 WHERE 资产编号='") + number + "'"),
                          QString::fromUtf8(c.stored));
            }
        }
    }
}

// 使用年限 is stored at the scale of its column, NUMERIC(9,2): "2.495" is
// rounded half up to 2.5 before the save, so both backends store and
// depreciate the same asset alike (3 whole years: 12 months of 100 leave
// 66.67); a value beyond 9999999.99 is refused naming that limit.
TEST(AssetTypedNumbers, TheYearsOfUseKeepTheirColumnsScaleOnBothBackends)
{
    const QDate entered = QDate::currentDate().addMonths(-12);
    const QString enteredText = QDate(entered.year(), entered.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    QStringList figures; // per backend
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        {
            EditWindow e;
            e.fillMinimal();
            e.set("Edit_使用年限", QStringLiteral("10000000"));
            ui::DialogRecorder boxes;
            boxes.SetAutoAnswerOk(true);
            EXPECT_FALSE(e->SaveAsset());
            EXPECT_EQ(boxes.MessageTexts(),
                      QStringList{QStringLiteral("使用年限不能超过9999999.99（整数最多7位，小数最多2位）！")});
            EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产")), 0);
        }
        EditWindow e;
        FillMinimal(e.w, QStringLiteral("1"));
        e.set("Edit_单价", QStringLiteral("100"));
        e.set("Edit_入账日期", enteredText);
        e.set("Edit_使用年限", QStringLiteral("2.495"));
        e.combo("CB_折旧方法")->setCurrentIndex(1); // 平均年限法
        const QString number = e.text("Edit_资产编号");
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        ASSERT_TRUE(e->SaveAsset()) << boxes.MessageTexts().join('|').toStdString();
        EXPECT_EQ(e.text("Edit_使用年限"), QStringLiteral("2.5"));
        EXPECT_EQ(w.value(QStringLiteral("SELECT 预计使用年限 FROM 固定资产 WHERE 资产编号='") + number + "'"),
                  QStringLiteral("2.5"));
        QStringList shown;
        for (const char *column : {"已提月数", "累计折旧", "净值"})
            shown << w.value(QStringLiteral("SELECT ") + QString::fromUtf8(column)
                             + QStringLiteral(" FROM 折旧查询 WHERE 资产编号='") + number + "'");
        const QString depreciation = shown.join('|');
        figures << depreciation;
        EXPECT_EQ(w.value(QStringLiteral("SELECT 净值 FROM 折旧查询 WHERE 资产编号='") + number + "'"),
                  QStringLiteral("66.67"))
            << depreciation.toStdString();
    }
    ASSERT_FALSE(figures.isEmpty());
    EXPECT_EQ(figures.count(figures.first()), figures.size());
}
