// The global custom fields ("全局自定义信息" and its name dialog) and the
// dialog that names an item of one asset ("添加自定义项目"): add, rename,
// delete in batches in one transaction, the road from the menu to the
// stored value of an asset. Both backends.

#include "assetfixture.h"
#include "listwindow.h"

#include "assets/asseteditwindow.h"
#include "assets/assetgrids.h"
#include "assets/customdefinitions.h"
#include "basedata/namedialog.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/dataaccess.h"
#include "tests/support/text.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace assettest;

namespace {

struct Registered {
    Registered() { assets::RegisterCustomDefinitionWindows(); }
    ~Registered()
    {
        for (const char *name : {"GlobalDefinitionsWindow", "GlobalDefinitionEditWindow", "AssetCustomItemWindow"}) {
            ui::UnloadWindow(Q(name));
            ui::UnregisterWindow(Q(name));
        }
    }
};

// Runs `fill` on the modal window of that class once it is open (the open
// blocks until it closes).
void WhenOpen(const char *className, std::function<void(QWidget *)> fill)
{
    QTimer::singleShot(0, [className, fill] {
        QWidget *w = ui::LoadedWindow(Q(className));
        if (!w) {
            ADD_FAILURE() << className << " did not open";
            return;
        }
        fill(w);
    });
}

void Press(QWidget *w, const char *button)
{
    auto *b = w->findChild<QAbstractButton *>(Q(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

void Type(QWidget *w, const char *box, const QString &text)
{
    auto *e = w->findChild<QLineEdit *>(Q(box));
    ASSERT_NE(e, nullptr) << box;
    e->setText(text);
}

// A DELETE of the 全局定义 row with this 编号 fails (on: the trigger made;
// off: dropped again).
bool Native(const QString &sql)
{
    if (MainConnection.ExecNative(sql))
        return true;
    ADD_FAILURE() << sql.toStdString() << ": " << MainConnection.ErrorDescription().toStdString();
    return false;
}

void RefuseDeleteOf(const QString &code, bool on)
{
    const bool sqlite = MainConnection.dialect() == db::Dialect::SQLite;
    if (!on) {
        ASSERT_TRUE(Native(sqlite ? Q("DROP TRIGGER refuse_delete") : Q("DROP TRIGGER refuse_delete ON 全局定义")));
        return;
    }
    if (sqlite) {
        ASSERT_TRUE(Native(Q("CREATE TRIGGER refuse_delete BEFORE DELETE ON 全局定义 WHEN old.编号 = '") + code
                           + Q("' BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        return;
    }
    ASSERT_TRUE(Native(Q("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$ BEGIN RAISE EXCEPTION 'refused by test'; END $$")));
    ASSERT_TRUE(Native(Q("CREATE TRIGGER refuse_delete BEFORE DELETE ON 全局定义 FOR EACH ROW WHEN (OLD.编号 = '")
                       + code + Q("') EXECUTE FUNCTION refuse_row()")));
}

QStringList Log(AssetWorld &w) { return w.column(Q("SELECT 操作事件 FROM 系统日志 ORDER BY ID")); }

QStringList GridNames(grid::FlexGrid *g)
{
    QStringList names;
    for (int r = 1; r < g->Rows(); ++r)
        names << g->TextMatrix(r, 2);
    return names;
}

} // namespace

// From the menu 基础数据 › 全局自定义: a field added in the window shows,
// empty, on an asset's page 自定义信息; a value typed there and saved is a
// 自定数据 row.
TEST(CustomDefinitions, MenuRoadToAStoredValue)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        w.setPermissions(Q("24"));
        Registered registered;
        ui::DialogRecorder boxes;
        ListWindow lw;
        lw.window->MenuItem(Q("基础数据/全局自定义"))->trigger();
        auto *defs = qobject_cast<assets::GlobalDefinitionsWindow *>(ui::LoadedWindow(Q("GlobalDefinitionsWindow")));
        ASSERT_NE(defs, nullptr);
        EXPECT_EQ(defs->windowTitle(), Q("全局自定义信息"));

        WhenOpen("GlobalDefinitionEditWindow", [](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), Q("添加自定义信息"));
            Type(dialog, "编辑框1", Q("  保管人 "));
            Press(dialog, "按钮1");
        });
        Press(defs, "Button_增加");
        EXPECT_EQ(w.column(Q("SELECT 名称 FROM 全局定义")), QStringList{Q("保管人")});
        const QString number = w.value(Q("SELECT 编号 FROM 全局定义"));
        EXPECT_TRUE(number.startsWith(Q("ZDY")) && number.size() == 10) << number.toStdString();
        EXPECT_EQ(GridNames(defs->DefinitionGrid()), QStringList{Q("保管人")});
        EXPECT_EQ(defs->DefinitionGrid()->TextMatrix(1, 1), number);
        EXPECT_EQ(Log(w), QStringList{Q("添加全局定义:保管人")});

        ASSERT_TRUE(lw.select(Q("A2")));
        lw.page(Q("自定义信息"));
        grid::FlexGrid *g = lw.box(12);
        ASSERT_EQ(g->Rows(), 2);
        EXPECT_EQ(g->TextMatrix(1, 1), Q("保管人"));
        EXPECT_EQ(g->TextMatrix(1, 2), QString());
        EXPECT_TRUE(g->EditCell(1, 2, Q("O'Brien")));
        boxes.ExpectMessage(Q("保存成功!"), ui::Answer::OK);
        lw.window->PageButton(29)->click();
        EXPECT_EQ(w.column(Q("SELECT 资产编号 || '|' || 自定编号 || '|' || 自定名称 || '|' || 自定数据 FROM 自定数据")),
                  QStringList{Q("A2|") + number + Q("|保管人|O'Brien")});
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
    }
}

// Rename (the dialog in its rename form, the name as typed), an empty add
// closing without a row, and the page's 增加 through "添加自定义项目".
TEST(CustomDefinitions, RenameEmptyAddAndTheItemDialog)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ASSERT_TRUE(w.exec(Q("INSERT INTO 全局定义(编号,名称) VALUES ('ZDY0000001','颜色')")));
        Registered registered;
        ui::DialogRecorder boxes;
        assets::GlobalDefinitionsWindow defs;
        grid::FlexGrid *g = defs.DefinitionGrid();
        ASSERT_EQ(g->Rows(), 2);

        g->Row(1);
        WhenOpen("GlobalDefinitionEditWindow", [](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), Q("修改全局定义窗口"));
            EXPECT_EQ(dialog->findChild<QPushButton *>(Q("按钮1"))->text(), Q("确认修改"));
            EXPECT_EQ(dialog->findChild<QLineEdit *>(Q("编辑框1"))->text(), Q("颜色"));
            Type(dialog, "编辑框1", Q("外观颜色"));
            Press(dialog, "按钮1");
        });
        Press(&defs, "Button_修改");
        EXPECT_EQ(w.column(Q("SELECT 名称 FROM 全局定义")), QStringList{Q("外观颜色")});
        EXPECT_EQ(GridNames(g), QStringList{Q("外观颜色")});
        EXPECT_EQ(Log(w), QStringList{Q("修改全局定义名称:颜色->外观颜色")});

        // An empty name closes the add dialog and stores nothing.
        WhenOpen("GlobalDefinitionEditWindow", [](QWidget *dialog) {
            Type(dialog, "编辑框1", Q("   "));
            Press(dialog, "按钮1");
        });
        Press(&defs, "Button_增加");
        EXPECT_FALSE(ui::IsWindowLoaded(Q("GlobalDefinitionEditWindow")));
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 全局定义")), 1);

        // The item dialog: 保存并添加 stays with empty boxes, each item with
        // its own number; an empty name does nothing; 确认 closes.
        QStringList got;
        WhenOpen("AssetCustomItemWindow", [](QWidget *dialog) {
            EXPECT_EQ(dialog->windowTitle(), Q("添加自定义项目"));
            Press(dialog, "Button_确认"); // no name: nothing
            EXPECT_TRUE(dialog->isVisible());
            Type(dialog, "Edit_项目名称", Q("序列号"));
            Type(dialog, "Edit_项目内容", Q("SN-1"));
            Press(dialog, "Button_保存并添加");
            EXPECT_TRUE(dialog->findChild<QLineEdit *>(Q("Edit_项目名称"))->text().isEmpty());
            Type(dialog, "Edit_项目名称", Q("产地"));
            Press(dialog, "Button_确认");
        });
        ui::OpenWindow(Q("AssetCustomItemWindow"), ui::OpenMode::Modal, nullptr,
                       assets::CustomItemArgs{[&got](const QStringList &t) { got << t.join('|'); }});
        ASSERT_EQ(got.size(), 2);
        EXPECT_TRUE(got[0].endsWith(Q("|序列号|SN-1")));
        EXPECT_TRUE(got[1].endsWith(Q("|产地|")));
        EXPECT_NE(got[0].section('|', 0, 0), got[1].section('|', 0, 0));
        // Opened without a routine, the dialog hands nothing anywhere.
        WhenOpen("AssetCustomItemWindow", [](QWidget *dialog) {
            Type(dialog, "Edit_项目名称", Q("颜色"));
            Press(dialog, "Button_确认");
            dialog->close();
        });
        ui::OpenWindow(Q("AssetCustomItemWindow"), ui::OpenMode::Modal);
        EXPECT_EQ(got.size(), 2);
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastMessageText().toStdString();
    }
}

// A definition's name and an item's name are stored as every other name,
// on add and on rename: without what shows nothing at their ends, on one
// line; a rename to a name that shows nothing is refused.
TEST(CustomDefinitions, NamesAreTrimmedAlikeOnAddAndRename)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        Registered registered;
        ui::DialogRecorder boxes;
        assets::GlobalDefinitionsWindow defs;
        grid::FlexGrid *g = defs.DefinitionGrid();
        for (const testsupport::TypedName &name : testsupport::TypedNames()) {
            SCOPED_TRACE(name.stored.toStdString());
            WhenOpen("GlobalDefinitionEditWindow", [&](QWidget *dialog) {
                Type(dialog, "编辑框1", name.typed);
                Press(dialog, "按钮1");
            });
            Press(&defs, "Button_增加");
            ASSERT_EQ(w.count(Q("SELECT COUNT(*) FROM 全局定义 WHERE 名称 = '") + name.stored + Q("'")), 1);
            ASSERT_TRUE(w.exec(Q("UPDATE 全局定义 SET 名称 = 'x' WHERE 名称 = '") + name.stored + Q("'")));
            g->Row(g->Rows() - 1);
            WhenOpen("GlobalDefinitionEditWindow", [&](QWidget *dialog) {
                Type(dialog, "编辑框1", name.typed);
                Press(dialog, "按钮1");
            });
            Press(&defs, "Button_修改");
            EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 全局定义 WHERE 名称 = '") + name.stored + Q("'")), 1);
            EXPECT_EQ(g->TextMatrix(g->Rows() - 1, 2), name.stored);
        }
        g->Row(1);
        const QString first = g->TextMatrix(1, 2);
        boxes.ExpectMessage(Q("名称不能为空！"), ui::Answer::OK);
        WhenOpen("GlobalDefinitionEditWindow", [](QWidget *dialog) {
            Type(dialog, "编辑框1", Q("\u200B　"));
            Press(dialog, "按钮1");
            dialog->close();
        });
        Press(&defs, "Button_修改");
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 全局定义 WHERE 名称 = '") + first + Q("'")), 1);

        QStringList got;
        WhenOpen("AssetCustomItemWindow", [](QWidget *dialog) {
            for (const testsupport::TypedName &name : testsupport::TypedNames()) {
                Type(dialog, "Edit_项目名称", name.typed);
                Press(dialog, "Button_保存并添加");
            }
            dialog->close();
        });
        ui::OpenWindow(Q("AssetCustomItemWindow"), ui::OpenMode::Modal, nullptr,
                       assets::CustomItemArgs{[&got](const QStringList &t) { got << t.value(1); }});
        QStringList stored;
        for (const testsupport::TypedName &name : testsupport::TypedNames())
            stored << name.stored;
        EXPECT_EQ(got, stored);
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
    }
}

// 250 ticked definitions go in batches of 100 in one transaction, each with
// its log line; the values go only when asked; a failing batch rolls back
// the definitions, the values and the log lines, and the grid shows them
// again.
TEST(CustomDefinitions, DeleteTickedInBatches)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        QStringList defs, values;
        for (int i = 1; i <= 260; ++i) {
            defs << Q("('ZDY%1','项目%2')").arg(i, 7, 10, QLatin1Char('0')).arg(i);
            values << Q("('A1','ZDY%1','项目%2','值')").arg(i, 7, 10, QLatin1Char('0')).arg(i);
        }
        ASSERT_TRUE(w.exec(Q("INSERT INTO 全局定义(编号,名称) VALUES ") + defs.join(',')));
        ASSERT_TRUE(w.exec(Q("INSERT INTO 自定数据(资产编号,自定编号,自定名称,自定数据) VALUES ") + values.join(',')));
        Registered registered;
        ui::DialogRecorder boxes;
        assets::GlobalDefinitionsWindow window;
        grid::FlexGrid *g = window.DefinitionGrid();
        ASSERT_EQ(g->Rows(), 261);
        const auto tick = [&](int first, int last) {
            for (int r = first; r <= last; ++r)
                g->TextMatrix(r, 0, Q("-1"));
        };

        // A failure in the third batch (the rows go last first: 项目1 is in
        // it), with the values asked for: nothing of the first two stays.
        RefuseDeleteOf(Q("ZDY0000001"), true);
        tick(1, 250);
        boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
        boxes.ExpectMessage(Q("确定要清除已经录入的固定资产的相关自定义信息？"), ui::Answer::Yes);
        boxes.ExpectMessage(Q("删除数据出错！"), ui::Answer::OK);
        Press(&window, "Button_删除");
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 全局定义")), 260);
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 自定数据")), 260);
        EXPECT_TRUE(Log(w).isEmpty());
        EXPECT_EQ(g->Rows(), 261);
        EXPECT_EQ(g->TextMatrix(1, 0), Q("0"));
        EXPECT_FALSE(MainConnection.InTransaction());
        RefuseDeleteOf(QString(), false);

        // Without the values.
        tick(1, 250);
        boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
        boxes.ExpectMessage(Q("确定要清除已经录入的固定资产的相关自定义信息？"), ui::Answer::No);
        Press(&window, "Button_删除");
        EXPECT_EQ(w.column(Q("SELECT 名称 FROM 全局定义 ORDER BY ID")).size(), 10);
        EXPECT_EQ(w.value(Q("SELECT MIN(编号) FROM 全局定义")), Q("ZDY0000251"));
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 自定数据")), 260);
        const QStringList log = Log(w);
        EXPECT_EQ(log.size(), 250);
        EXPECT_EQ(log.value(0), Q("删除全局定义项目250"));
        EXPECT_EQ(log.value(249), Q("删除全局定义项目1"));
        EXPECT_EQ(GridNames(g).value(0), Q("项目251"));
        EXPECT_EQ(g->Rows(), 11);

        // With them; and No to the first question deletes nothing.
        tick(1, 2);
        boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::No);
        Press(&window, "Button_删除");
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 全局定义")), 10);
        boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
        boxes.ExpectMessage(Q("确定要清除已经录入的固定资产的相关自定义信息？"), ui::Answer::Yes);
        Press(&window, "Button_删除");
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 全局定义")), 8);
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 自定数据")), 258);
        EXPECT_EQ(w.count(Q("SELECT COUNT(*) FROM 自定数据 WHERE 自定编号 IN ('ZDY0000251','ZDY0000252')")), 0);
        EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join('|').toStdString();
    }
}
