// Saving an asset from the edit window: the stored row and its value forms,
// the company of the department, modifications with their backups, the
// checks and their texts, unchanged forms, copies, save-and-add, and the
// rollback of every step. Both backends where the database decides.

#include "assetfixture.h"
#include "edittest.h"

#include "assets/assetrecord.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/permissions.h"
#include "tests/support/pgrelay.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using assettest::AssetWorld;
using assettest::EditWindow;

namespace {

// Answers the save's question with Yes and every OK box with OK.
struct SaveBoxes : ui::DialogRecorder {
    // Has to exist before the save is started, since the boxes come up during that call. Only one
    // question is expected; the success or failure box after it is covered by the automatic OK.
    SaveBoxes()
    {
        SetAutoAnswerOk(true);
        ExpectMessage(ui::Answer::Yes);
    }
};

// Reads each column with its own SELECT and joins the values with a bar. NULL comes out as an
// empty part, three NULLs giving "||", so a test that must tell NULL from an empty text has to ask
// the database with IS NULL.
QString Row(AssetWorld &w, const QString &number, const QString &columns)
{
    QStringList values;
    for (const QString &c : columns.split(QLatin1Char(',')))
        values << w.value(QStringLiteral("SELECT ") + c + QStringLiteral(" FROM 固定资产 WHERE 资产编号=")
                          + db::SqlQuote(number));
    return values.join(QLatin1Char('|'));
}

} // namespace

TEST(AssetSave, NewAssetStoresNullsAndTheCompanyOfItsDepartment)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        EditWindow e;
        const QString number = e.text("Edit_资产编号");
        // The proposed number is the prefix plus further characters, 14 in all. It is read before
        // saving because the form no longer serves as its source once it has closed.
        EXPECT_TRUE(number.startsWith(assets::AssetNumberPrefix())) << number.toStdString();
        EXPECT_EQ(number.size(), 14);
        EXPECT_EQ(e.text("Edit_入账日期"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        // The minimal form has quantity 2, as the stored row shows below, and the total of 3 is
        // worked out from quantity and price.
        e.fillMinimal();
        EXPECT_EQ(e.text("Edit_资产总值"), QStringLiteral("3"));
        e.set("Edit_单价", QString());
        // Cleared after the price, because a change of the price recalculates the total and could
        // fill the box again.
        e.set("Edit_资产总值", QString());
        e.set("Edit_入账日期", QString());
        e.combo("CB_供应商")->setEditText(QString());
        SaveBoxes boxes;
        // This entry asks first and then saves; SaveAsset, used by other tests, goes straight to
        // the checks without the question.
        e->ConfirmSaveAsset();
        EXPECT_EQ(boxes.MessageTexts(), (QStringList{"即将保存固定资产,是否继续?", "固定资产保存成功。"}));
        EXPECT_FALSE(e->isVisible()); // closed
        // Only department 30003 was chosen; company 20001 is found from it. The -1 in 折旧方式 is the
        // index of a list with nothing selected, so this column is not NULL like the others left
        // open.
        EXPECT_EQ(Row(w, number, "公司编号,物品编号,使用部门编号,资产数量,状态,折旧方式,登记人员编号"),
                  QStringLiteral("20001|102|30003|2|1|-1|1000009"));
        for (const char *column : {"资产单价", "资产总价", "预计使用年限", "净残值", "备注", "出厂日期", "入帐日期",
                                   "过保日期", "供应商", "资产规格", "使用人编号", "存放地点编号", "使用情况编号",
                                   "资产来源"}) {
            SCOPED_TRACE(column);
            // The condition names no asset number, so the count of 1 relies on no other asset in
            // this database having NULL in the column.
            EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE ") + QString::fromUtf8(column)
                              + QStringLiteral(" IS NULL")),
                      1);
        }
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件='添加新的固定资产打印机'")), 1);
        EXPECT_EQ(e->assetNumber(), QString());
    }
}

TEST(AssetSave, FindDepartmentCompany)
{
    AssetWorld w(db::Dialect::SQLite, false);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    // The two departments name each other as 上级, so a walk upwards never meets a company.
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES ('30050','环甲','30051')")));
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 部门信息(编号,名称,上级) VALUES ('30051','环乙','30050')")));
    // The search follows 上级 from the department until it reaches a company. A code without a row
    // returns itself, and an empty code stays empty.
    const struct {
        const char *department;
        const char *company;
    } cases[] = {
        {"30003", "20001"}, // two steps up
        {"30004", "20002"},
        {"20002", "20002"}, // a company itself
        {"", ""},
        {"39999", "39999"}, // unknown: as far as it got
    };
    for (const auto &c : cases)
        EXPECT_EQ(assets::FindDepartmentCompany(QString::fromUtf8(c.department)), QString::fromUtf8(c.company))
            << c.department;
    // A cycle ends instead of hanging.
    const QString cyc = assets::FindDepartmentCompany(QStringLiteral("30050"));
    // Either member of the ring is accepted, as the result depends on the step at which the walk
    // gives up; what counts is that the call returns.
    EXPECT_TRUE(cyc == QLatin1String("30050") || cyc == QLatin1String("30051"));
}

TEST(AssetSave, TextsAreStoredAsTyped)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        EditWindow e;
        const QString number = e.text("Edit_资产编号");
        e.fillMinimal();
        // The quote, the semicolon and the comment marks must reach the column as plain
        // characters, which fails if the value is put into the statement unquoted.
        e.set("Edit_备注", QStringLiteral("'; DROP TABLE 固定资产; --"));
        // Two commas in a row must neither be merged nor taken as a separator between values.
        e.set("Edit_规格", QStringLiteral("a,,b"));
        e.combo("CB_供应商")->setEditText(QStringLiteral("O'Brien"));
        // The date is typed with slashes and single digits and is stored in the padded form
        // 2024-03-05.
        e.set("Edit_生产日期", QStringLiteral("2024/3/5"));
        // The two lists are stored differently. The depreciation method keeps the list index, so
        // index 2 is saved as 2; the source keeps the code of the chosen row, so index 1 is saved
        // as 2.
        e.combo("CB_折旧方法")->setCurrentIndex(2);
        e.combo("CB_来源")->setCurrentIndex(1);
        SaveBoxes boxes;
        ASSERT_TRUE(e->SaveAsset());
        EXPECT_EQ(Row(w, number, "备注,资产规格,供应商,出厂日期,折旧方式,资产来源"),
                  QStringLiteral("'; DROP TABLE 固定资产; --|a,,b|O'Brien|2024-03-05|2|2"));
    }
}

TEST(AssetSave, ChecksRunInOrderWithTheirTexts)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    // Each case starts from a form that would save and spoils it, so the text that appears belongs
    // to the check under test.
    struct Case {
        const char *what;
        std::function<void(EditWindow &)> spoil;
        const char *text;
    };
    // A number of blanks only counts as no number. The text for a taken number relies on A1 being
    // in this database.
    const Case cases[] = {
        {"no number", [](EditWindow &e) { e.set("Edit_资产编号", QStringLiteral("  ")); }, "请设定固定资产编号！！"},
        {"number taken", [](EditWindow &e) { e.set("Edit_资产编号", QStringLiteral("A1")); },
         "已经存使用该编号的固定资产,请重新设定!"},
        {"no goods", [](EditWindow &e) { assets::AssetEditWindow::SetTag(e.edit("Edit_资产名称"), QString()); },
         "请先选择固定资产！！"},
        {"no quantity", [](EditWindow &e) { e.set("Edit_数量", QString()); }, "请设定固定资产的数量！！"},
        {"quantity too small", [](EditWindow &e) { e.set("Edit_数量", QStringLiteral("0.0000001")); },
         "请设定固定资产的数量！！"},
        // Quantities and amounts are stored exactly or refused, never altered.
        {"quantity beyond the limit", [](EditWindow &e) { e.set("Edit_数量", QStringLiteral("1234567890123.4567")); },
         "数量不能超过99999999999.9999（整数最多11位，小数最多4位）！"},
        {"price beyond the limit", [](EditWindow &e) { e.set("Edit_单价", QStringLiteral("100000000000")); },
         "单价不能超过99999999999.9999（整数最多11位，小数最多4位）！"},
        {"total beyond the limit",
         [](EditWindow &e) {
             // The price alone is exactly at the limit and passes. Twice that is
             // 199999999999.9998, so the refusal comes from the calculated total.
             e.set("Edit_数量", QStringLiteral("2"));
             e.set("Edit_单价", QStringLiteral("99999999999.9999"));
         },
         "总值不能超过99999999999.9999（整数最多11位，小数最多4位）！"},
        {"no department", [](EditWindow &e) { assets::AssetEditWindow::SetTag(e.edit("Edit_使用部门"), QString()); },
         "请设定管理部门！！"},
        {"bad date", [](EditWindow &e) { e.set("Edit_过保日期", QStringLiteral("明年")); }, "过保日期不是有效的日期,请重新输入!"},
        // The number check comes before the goods check.
        {"number and goods",
         [](EditWindow &e) {
             // Two faults at once, with only the first reported. Swapping the checks would bring
             // up the text about the missing goods instead.
             e.set("Edit_资产编号", QStringLiteral("A1"));
             assets::AssetEditWindow::SetTag(e.edit("Edit_资产名称"), QString());
         },
         "已经存使用该编号的固定资产,请重新设定!"},
    };
    // Taken once before all cases and compared once after them, so a row left by any refused save
    // shows up.
    const int before = w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EditWindow e;
        e.fillMinimal();
        c.spoil(e);
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        EXPECT_FALSE(e->SaveAsset());
        // The whole list of boxes is compared: the save stops at the first failed check and says
        // nothing further.
        EXPECT_EQ(boxes.MessageTexts(), QStringList{QString::fromUtf8(c.text)});
        EXPECT_TRUE(e->isVisible());
    }
    // The next block really does save an asset, so this comparison has to come before it.
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产")), before);
    // The quantity is stored to 4 decimals: what would be stored as 0 is
    // no quantity, the smallest that is stored is enough.
    for (const auto &[typed, saved] : {std::pair{"0.00004", false}, std::pair{"0.00005", true}}) {
        // Rounded to four decimals, 0.00004 becomes 0.0000 and is refused, while 0.00005 becomes
        // 0.0001 and is saved. The check must therefore look at the rounded quantity, not at
        // whether the typed one is above zero.
        SCOPED_TRACE(typed);
        EditWindow e;
        e.fillMinimal();
        e.set("Edit_数量", QString::fromUtf8(typed));
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        EXPECT_EQ(e->SaveAsset(), saved) << boxes.MessageTexts().join('|').toStdString();
        if (!saved)
            EXPECT_EQ(boxes.MessageTexts(), QStringList{QStringLiteral("请设定固定资产的数量！！")});
    }
    // Shows that the accepted quantity was stored in its rounded form, 0.0001, and that just one
    // asset has it.
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 资产数量 = 0.0001")), 1);
}

TEST(AssetSave, ModificationsAreBackedUpUnderOneNumberEach)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        // Changing an existing asset needs right 24; without it the save ends with the refusal
        // text and writes nothing.
        w.setPermissions(QStringLiteral("24"));
        // Two accessories, so that each backup can be seen to copy the whole set and not only one
        // of them.
        ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 附属设备(编号,主资产编号,物品编号,数量) VALUES ('FSZC1','A1','102',1)")));
        ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 附属设备(编号,主资产编号,物品编号,数量) VALUES ('FSZC2','A1','103',2)")));
        // Written directly to the table and not set through the form. It must still be there after
        // two modifications, so an update may not blank columns that the user did not change.
        ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 固定资产 SET 生产厂家='厂' WHERE 资产编号='A1'")));
        // The window is built anew in each round and so loads the row the previous round stored.
        // The remark differs each time, since an unchanged form would write no backup.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            EditWindow e(QStringLiteral("A1"));
            EXPECT_EQ(e->windowTitle(), QStringLiteral("查看/修改资产信息"));
            EXPECT_EQ(e.text("Edit_资产编号"), QStringLiteral("A1"));
            EXPECT_EQ(e.text("Edit_使用部门"), QStringLiteral("财务部"));
            e.set("Edit_备注", QStringLiteral("第%1次").arg(round));
            SaveBoxes boxes;
            e->ConfirmSaveAsset();
            EXPECT_EQ(boxes.MessageTexts(),
                      (QStringList{"本次操作将会被记录留档,是否继续保存?", "固定资产保存成功。"}));
        }
        // Sorted by the record number, which is taken as the order of the two saves; the check of
        // the second backup below depends on it.
        const QStringList records = w.column(QStringLiteral("SELECT 备案号 FROM 资产修改备份 WHERE 资产编号='A1' ORDER BY 备案号"));
        ASSERT_EQ(records.size(), 2);
        EXPECT_NE(records[0], records[1]);
        EXPECT_TRUE(records[0].startsWith(QLatin1String("BAH")));
        // The first backup holds the row before the first change, the second the first change.
        EXPECT_EQ(w.value(QStringLiteral("SELECT 备注 FROM 资产修改备份 WHERE 备案号='") + records[1] + "'"),
                  QStringLiteral("第1次"));
        // The accessories are backed up under the same record number as their asset. They were not
        // edited here, and both are still copied each time.
        for (const QString &r : records)
            EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 附属修改备份 WHERE 备案号='") + r + "'"), 2);
        // The asset itself holds the latest remark and the backups hold the earlier states. The
        // status stays 1 through both modifications.
        EXPECT_EQ(Row(w, "A1", "备注,状态,生产厂家,登记人员编号"), QStringLiteral("第2次|1|厂|1000009"));
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件='修改固定资产101->笔记本'")), 2);
    }
}

TEST(AssetSave, UnchangedAssetsCopiesAndRights)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    w.setPermissions(QStringLiteral("24"));
    const int assets0 = w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产"));
    {
        // An unchanged existing asset: nothing written, no box after the question.
        EditWindow e(QStringLiteral("A1"));
        // Without the automatic OK: the question is the only box this recorder is prepared for, as
        // an unchanged asset is closed without a success message.
        ui::DialogRecorder boxes;
        boxes.ExpectMessage(ui::Answer::Yes);
        e->ConfirmSaveAsset();
        EXPECT_EQ(boxes.MessageTexts().size(), 1);
        EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 资产修改备份")), 0);
    }
    {
        // A copy: the source's fields and 入账日期 with a new number, saved even unchanged.
        ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 固定资产 SET 入帐日期='2020-02-03', 资产规格='S' WHERE 资产编号='A1'")));
        // The second argument opens A1 as a template for a new asset. The window then reports no
        // asset number of its own, which is how it differs from a modification.
        EditWindow e(QStringLiteral("A1"), 1);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("增加固定资产"));
        EXPECT_EQ(e->assetNumber(), QString());
        const QString number = e.text("Edit_资产编号");
        EXPECT_NE(number, QStringLiteral("A1"));
        // A form for a wholly new asset proposes today, so the old date shows that the copy takes
        // it over from its source.
        EXPECT_EQ(e.text("Edit_入账日期"), QStringLiteral("2020-02-03"));
        EXPECT_EQ(e.text("Edit_规格"), QStringLiteral("S"));
        SaveBoxes boxes;
        e->ConfirmSaveAsset();
        EXPECT_EQ(boxes.MessageTexts(), (QStringList{"即将保存固定资产,是否继续?", "固定资产保存成功。"}));
        EXPECT_EQ(Row(w, number, "资产规格,入帐日期,物品编号"), QStringLiteral("S|2020-02-03|101"));
    }
    // The unchanged asset added nothing and the copy added one row.
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产")), assets0 + 1);
    // Modifying needs 24, through either button.
    w.setPermissions(QString());
    // Both ways to save must check the right, and before their question: the refusal is the only
    // box. The window itself still opens for a user without the right.
    for (int button = 0; button < 2; ++button) {
        EditWindow e(QStringLiteral("A1"));
        e.set("Edit_备注", QStringLiteral("改"));
        ui::DialogRecorder boxes;
        boxes.SetAutoAnswerOk(true);
        if (button == 0)
            e->ConfirmSaveAsset();
        else
            e->SaveAssetAndAddNext();
        EXPECT_EQ(boxes.MessageTexts(), QStringList{PermissionDeniedText()});
        EXPECT_EQ(w.value(QStringLiteral("SELECT 备注 FROM 固定资产 WHERE 资产编号='A1'")), QString());
    }
}

TEST(AssetSave, SaveAndAddStartsAWhollyNewAsset)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    w.setPermissions(QStringLiteral("24"));
    // The definition must exist before the page of custom items is filled, because it supplies the
    // row that gets its value below.
    ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 全局定义(编号,名称) VALUES ('ZDY1','颜色')")));
    EditWindow e(QStringLiteral("A1"));
    // An accessory and a custom value of A1.
    e->Pages()->setCurrentIndex(1);
    // Each page is made current before its contents are used. The accessory stays pending in the
    // window until the asset is saved.
    ASSERT_TRUE(e->Accessories().AddPicked({"103", "轿车", "A6", "辆", "300000", "", "", "1", ""}));
    e->Pages()->setCurrentIndex(4);
    grid::FlexGrid *custom = e->CustomItems().Grid();
    // One heading row and one row for the single definition, so row 1 in the next step is 颜色.
    ASSERT_EQ(custom->Rows(), 2);
    ASSERT_TRUE(custom->EditCell(1, 2, QStringLiteral("红")));
    {
        SaveBoxes boxes;
        e->SaveAssetAndAddNext();
        EXPECT_EQ(boxes.MessageTexts(), (QStringList{"本次操作将会被记录留档,是否继续保存?", "固定资产保存成功。"}));
    }
    // The pending accessory and custom value were stored under A1, the asset that was open when
    // the button was pressed, not under the number proposed afterwards.
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 附属设备 WHERE 主资产编号='A1'")), 1);
    EXPECT_EQ(w.value(QStringLiteral("SELECT 自定数据 FROM 自定数据 WHERE 资产编号='A1'")), QStringLiteral("红"));
    // Add mode, no locks, empty form with a new number.
    EXPECT_EQ(e->windowTitle(), QStringLiteral("增加固定资产"));
    // While an existing asset is open, parts of the form are locked. The same window goes on to a
    // new asset, so the locks have to be lifted here.
    EXPECT_FALSE(e.edit("Edit_资产编号")->isReadOnly());
    EXPECT_FALSE(e->findChild<QWidget *>(QStringLiteral("Button_选择部门"))->isHidden());
    EXPECT_TRUE(e.combo("CB_存放地点")->isEnabled());
    const QString number = e.text("Edit_资产编号");
    EXPECT_TRUE(number.startsWith(QLatin1String("GDZC")));
    EXPECT_EQ(e.text("Edit_资产名称"), QString());
    // The department code is kept in the tag behind the visible name. Emptying only the text would
    // leave A1's department in place for the next asset.
    EXPECT_EQ(assets::AssetEditWindow::Tag(e.edit("Edit_使用部门")), QString());
    EXPECT_EQ(e->assetNumber(), QString());
    // The next save writes nothing of A1's.
    e.fillMinimal();
    {
        SaveBoxes boxes;
        e->ConfirmSaveAsset();
        EXPECT_EQ(boxes.MessageTexts(), (QStringList{"即将保存固定资产,是否继续?", "固定资产保存成功。"}));
    }
    // The second save comes from the same window object, so these counts show that its pending
    // lists were emptied along with the form: the new asset exists but has no accessory and no
    // custom value.
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 资产编号='") + number + "'"), 1);
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 附属设备 WHERE 主资产编号='") + number + "'"), 0);
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 自定数据 WHERE 资产编号='") + number + "'"), 0);
    // The single backup belongs to the first save. The second one created an asset, and that
    // writes none.
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 资产修改备份")), 1);
}

TEST(AssetSave, AFailureAtAnyStepRollsEverythingBack)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        w.setPermissions(QStringLiteral("24"));
        ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO 全局定义(编号,名称) VALUES ('ZDY1','颜色')")));
        // A path in the temporary folder, removed beforehand in case a file of that name exists,
        // so that reading the document must fail.
        const QString missing = QDir::temp().filePath(QStringLiteral("vedarud-missing-document.txt"));
        QFile::remove(missing);
        struct Case {
            const char *what;
            std::function<void(EditWindow &)> spoil;
            const char *message;
        };
        // Each case makes a different part of the save fail. Where the message is nullptr, only
        // the failure and its box are checked, not the wording.
        const Case cases[] = {
            {"picture replaced that is not stored",
             [](EditWindow &e) {
                 // A replacement of a picture number the database does not hold.
                 auto &changes = const_cast<assets::AssetAttachmentChanges &>(e->PendingChanges());
                 // The change is put straight into the pending list, past the form, because the
                 // test needs a picture number that the database does not know.
                 changes.ReplacePicture(QStringLiteral("1299999999"), QByteArray("x"), QStringLiteral("c"));
             },
             "固定资产图片添加失败！错误信息:\r\n图片数据重复,请与管理员联系!"},
            {"accessory with a bad date",
             [](EditWindow &e) {
                 e->Pages()->setCurrentIndex(1);
                 e->Accessories().AddPicked({"102", "打印机", "", "台", "1", "", "", "1", ""});
                 // Column 7 of the row just added is the accessory's date. It is written directly
                 // into the grid, so the bad text is met only while saving, and the message quotes
                 // it.
                 e->Accessories().Grid()->TextMatrix(e->Accessories().Grid()->Rows() - 1, 7, QStringLiteral("坏"));
             },
             "资产配件保存失败！错误信息:\r\n配件日期格式不正确:坏"},
            {"document gone",
             [missing](EditWindow &e) {
                 auto &changes = const_cast<assets::AssetAttachmentChanges &>(e->PendingChanges());
                 changes.AddDocument(QStringLiteral("1400000099"), QStringLiteral("x.txt"), missing);
             },
             nullptr},
            {"custom item twice",
             [](EditWindow &e) {
                 e->Pages()->setCurrentIndex(4);
                 // The same item number twice for one asset. The first could be stored on its own,
                 // so the failure comes with part of the work already done.
                 e->CustomItems().AddItem({"ZDY9", "产地", "甲"});
                 e->CustomItems().AddItem({"ZDY9", "产地", "乙"});
             },
             nullptr},
        };
        for (int modify = 0; modify < 2; ++modify) {
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(c.what) + (modify ? " (modify)" : " (new)"));
                // Counted again for each case, as the expectation is "same as before this save"
                // and not a fixed number.
                const int assets0 = w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产"));
                EditWindow e(modify ? QStringLiteral("A1") : QString());
                if (!modify)
                    e.fillMinimal();
                e.set("Edit_备注", QStringLiteral("变"));
                // Something of every step pending, so that each step has work.
                e->Pages()->setCurrentIndex(1);
                // Valid work is entered before the form is spoiled. Without it a rollback could
                // look complete only because there was nothing to undo.
                ASSERT_TRUE(e->Accessories().AddPicked({"103", "轿车", "", "辆", "1", "", "", "1", ""}));
                e->Pages()->setCurrentIndex(4);
                ASSERT_TRUE(e->CustomItems().Grid()->EditCell(1, 2, QStringLiteral("蓝")));
                c.spoil(e);
                ui::DialogRecorder boxes;
                boxes.SetAutoAnswerOk(true);
                EXPECT_FALSE(e->SaveAsset());
                // An assertion and not an expectation, because last() on an empty list is not
                // allowed.
                ASSERT_FALSE(boxes.MessageTexts().isEmpty());
                if (c.message)
                    EXPECT_EQ(boxes.MessageTexts().last(), QString::fromUtf8(c.message));
                // A transaction left open would draw the following statements into it, and the
                // counts below would then read uncommitted data.
                EXPECT_FALSE(MainConnection.InTransaction());
                EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产")), assets0);
                // Holds for both modes: a new asset does not touch A1, and a failed modification
                // must leave its remark NULL.
                EXPECT_EQ(w.value(QStringLiteral("SELECT 备注 FROM 固定资产 WHERE 资产编号='A1'")), QString());
                EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 附属设备")), 0);
                EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 自定数据")), 0);
                EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 资产修改备份")), 0);
                EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 附属修改备份")), 0);
                // The form, the marks and the pending changes stay for the next try.
                EXPECT_EQ(e.text("Edit_备注"), QStringLiteral("变"));
                // The database was rolled back but the marks were not cleared. If they were, a
                // second try would store the asset without its accessory and its custom value.
                EXPECT_TRUE(e->Accessories().HasChanges());
                EXPECT_TRUE(e->CustomItems().HasChanges());
            }
        }
    }
}

TEST(AssetSave, AnAssetGoneMeanwhileFailsTheModification)
{
    AssetWorld w(db::Dialect::SQLite);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    w.setPermissions(QStringLiteral("24"));
    EditWindow e(QStringLiteral("A1"));
    e.set("Edit_备注", QStringLiteral("变"));
    // The row is removed after the form has loaded it, as another user could do while the window
    // is open.
    ASSERT_TRUE(w.exec(QStringLiteral("DELETE FROM 固定资产 WHERE 资产编号='A1'")));
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);
    // An UPDATE that meets no row is no error to the database, so the save has to notice by itself
    // that nothing was changed. The backup must not remain either.
    EXPECT_FALSE(e->SaveAsset());
    ASSERT_EQ(boxes.MessageTexts().size(), 1);
    EXPECT_TRUE(boxes.MessageTexts()[0].startsWith(QStringLiteral("固定资产保存失败！错误信息:\r\n")));
    EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 资产修改备份")), 0);
}

// The connection is cut while a new asset is saved, at the asset's row:
// nothing is stored and the box says so before the server's reason. Then
// an asset edited and saved twice within one second, the second COMMIT's
// answer lost in each way (see testsupport::LostWay): the box says what is
// stored - saved, not saved (the first edit's remark stays), or that the
// asset must be checked.
TEST(AssetSave, SaveCutOffSaysWhatHappenedBeforeTheServersReason)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using testsupport::LostWay;
    const QString failed = QStringLiteral("固定资产保存失败！错误信息:\r\n");
    const QString reason = QStringLiteral("server closed the connection unexpectedly");
    AssetWorld w(db::Dialect::PostgreSQL);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    w.setPermissions(QStringLiteral("24"));
    // The relay sits between the program and the server. The main connection is opened again
    // through it, while the test database's own connection still goes direct and can read what was
    // really stored.
    testsupport::PgRelay relay(w.database().target());
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(MainConnection.OpenTarget(relay.Through(w.database().target())));
    {
        SCOPED_TRACE("cut at the asset's row");
        EditWindow e;
        const QString number = e.text("Edit_资产编号");
        e.fillMinimal();
        // The cut is set just before the save and waits for the first statement with this text,
        // after the form has already been filled over a working connection.
        relay.CutNextCommit(testsupport::PgRelay::Cut::NotCommitted, "INSERT INTO");
        SaveBoxes boxes;
        e->ConfirmSaveAsset();
        // Without this the test could pass on some other failure, the relay never having cut
        // anything.
        EXPECT_TRUE(relay.CutDone());
        ASSERT_EQ(boxes.MessageTexts().size(), 2);
        const QString said = boxes.MessageTexts().last();
        // The order matters to the reader: first that the save failed, then what became of the
        // data, and only then the server's own words.
        EXPECT_TRUE(said.startsWith(failed + LostSessionLine() + QStringLiteral("\r\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(reason)) << said.toStdString();
        EXPECT_EQ(w.count(QStringLiteral("SELECT COUNT(*) FROM 固定资产 WHERE 资产编号 = ") + db::SqlQuote(number)), 0);
        EXPECT_TRUE(e->isVisible()) << "the form stays for the next try";
    }
    for (const LostWay way : testsupport::kLostWays) {
        SCOPED_TRACE(testsupport::LostWayName(way));
        // The number of the way is part of both remarks, so a text left from an earlier round
        // cannot pass for the result of this one.
        const QString first = QStringLiteral("第一次%1").arg(int(way));
        const QString second = QStringLiteral("第二次%1").arg(int(way));
        {
            // The first save runs in its own block, so its window and recorder are gone before the
            // second edit of the same asset begins.
            EditWindow e(QStringLiteral("A1"));
            e.set("Edit_备注", first);
            SaveBoxes boxes;
            e->ConfirmSaveAsset();
            // value(1) gives an empty text when the second box is missing, so the assertion fails
            // with a readable message and no invalid access.
            ASSERT_EQ(boxes.MessageTexts().value(1), QStringLiteral("固定资产保存成功。"));
        }
        EditWindow e(QStringLiteral("A1"));
        e.set("Edit_备注", second);
        // Set only after the first save is through, so that the loss hits the COMMIT of the second
        // one.
        const testsupport::LostWayScope lost(relay, way);
        SaveBoxes boxes;
        e->ConfirmSaveAsset();
        EXPECT_TRUE(relay.CutDone());
        ASSERT_EQ(boxes.MessageTexts().size(), 2);
        const QString said = boxes.MessageTexts().last();
        // Read on a connection of its own: the program's may be out of reach.
        EXPECT_EQ(testsupport::QueryRows(w.database().connection(),
                                         QStringLiteral("SELECT 备注 FROM 固定资产 WHERE 资产编号 = 'A1'")),
                  QStringList{lost.Stored() ? second : first});
        // A lost answer need not mean a failed save. Where the outcome is established as stored,
        // the user sees the normal success text and the checks for a failure do not apply.
        if (lost.Succeeds()) {
            EXPECT_EQ(said, QStringLiteral("固定资产保存成功。"));
            continue;
        }
        // An unknown outcome names the action and the asset, so the user knows what to check. When
        // it is certain that nothing was stored, the plain line about the lost session is used.
        const QString line = lost.Unknown() ? UnknownOutcomeText(WriteAction{WriteKind::AssetSave, QStringLiteral("A1")}, QString())
                                            : LostSessionLine();
        EXPECT_TRUE(said.startsWith(failed + line + QStringLiteral("\r\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(reason)) << said.toStdString();
        EXPECT_TRUE(e->isVisible()) << "the form stays for the next try";
    }
}

// Copying or modifying an asset keeps what each list field stores: NULL
// stays NULL although a list of one row shows that row when it is filled,
// and a code the list no longer has stays that code.
TEST(AssetSave, ListFieldsKeepTheirStoredValues)
{
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        w.setPermissions(QStringLiteral("24"));
        // One row in each list: the fill selects it on its own.
        for (const char *table : {"资产来源", "使用情况", "仓库信息"})
            ASSERT_TRUE(w.exec(QStringLiteral("DELETE FROM ") + QString::fromUtf8(table) + QStringLiteral(" WHERE 编号<>'1'")));
        // The order of these columns is also the order of the codes in stored and kept, and of the
        // three values written below.
        const QString lists = QStringLiteral("资产来源,使用情况编号,存放地点编号");
        struct Case {
            const char *name;
            const char *stored; // the three codes of A1 before ("" = NULL)
            int copy;
            const char *kept; // the three codes the saved row holds
        };
        // The lists now hold only code 1. The codes 9, 8 and 7 have no row to select, so the form
        // shows nothing for them and must still write them back unchanged.
        const Case cases[] = {
            {"copy of empty lists", "||", 1, "||"},
            {"modify with empty lists", "||", 0, "||"},
            {"modify with codes the lists lost", "9|8|7", 0, "9|8|7"},
            {"copy of listed codes", "1|1|1", 1, "1|1|1"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // Splitting keeps empty parts, so "||" gives three empty texts and the three indexes
            // below exist in every case.
            const QStringList stored = QString::fromUtf8(c.stored).split(QLatin1Char('|'));
            const auto sqlValue = [](const QString &v) { return v.isEmpty() ? QStringLiteral("NULL") : db::SqlQuote(v); };
            ASSERT_TRUE(w.exec(QStringLiteral("UPDATE 固定资产 SET 资产来源=") + sqlValue(stored[0])
                               + QStringLiteral(", 使用情况编号=") + sqlValue(stored[1])
                               + QStringLiteral(", 存放地点编号=") + sqlValue(stored[2])
                               + QStringLiteral(" WHERE 资产编号='A1'")));
            // A copy receives a new number and a modification keeps A1. Reading the number from
            // the form makes the later checks look at the row that was saved.
            EditWindow e(QStringLiteral("A1"), c.copy);
            const QString number = e.text("Edit_资产编号");
            // What the form shows is what is stored: no list shows a value
            // the asset does not have.
            for (const char *combo : {"CB_来源", "CB_使用情况", "CB_存放地点"})
                EXPECT_EQ(e.combo(combo)->currentIndex() >= 0, QString::fromUtf8(c.stored) == QStringLiteral("1|1|1"))
                    << combo;
            // Without a changed field a modification would count as unchanged and write nothing,
            // and the codes would then prove nothing.
            e.set("Edit_备注", QString::fromUtf8(c.name));
            SaveBoxes boxes;
            e->ConfirmSaveAsset();
            EXPECT_EQ(boxes.MessageTexts().value(1), QStringLiteral("固定资产保存成功。"));
            EXPECT_EQ(Row(w, number, lists), QString::fromUtf8(c.kept));
            EXPECT_EQ(Row(w, number, QStringLiteral("备注")), QString::fromUtf8(c.name));
        }
    }
}

// A date typed into a date box is taken whole when the typing ends, or
// refused with the box's previous value back: typing 2024-06-01 into the
// picker stores 2024-06-01, not the typed year with today's month and day.
// Asset texts typed with a NUL are stored without it.
TEST(AssetSave, TypedDatesAreTakenWholeOrRefused)
{
    struct Case {
        const char *typed;
        const char *stored;  // the box afterwards and the stored date
        bool refused;
    };
    // A refused entry falls back to 2023-07-08, set before typing. Refused are a day that does not
    // exist (30 February), a month and day without leading zeros, plain words, the year 0050 and a
    // date without its day.
    const Case cases[] = {
        {"2024-06-01", "2024-06-01", false},
        {"1999-12-31", "1999-12-31", false},
        {"2024-02-30", "2023-07-08", true},
        {"2024-6-1", "2023-07-08", true},
        {"tomorrow", "2023-07-08", true},
        {"0050-01-01", "2023-07-08", true},
        {"2024-06", "2023-07-08", true},
    };
    FOR_EACH_BACKEND(d)
    {
        AssetWorld w(d, false);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        for (const Case &c : cases) {
            // The same text is typed once into the picker and once into the box, and both ways
            // must end in the same value.
            for (const bool throughThePicker : {true, false}) {
                SCOPED_TRACE(std::string(c.typed) + (throughThePicker ? " in the picker" : " in the box"));
                EditWindow e;
                const QString number = e.text("Edit_资产编号");
                e.fillMinimal();
                e.set("Edit_生产日期", QStringLiteral("2023-07-08"));
                // The NUL is joined in as a QChar of its own, between the two characters. The
                // stored remark has to be 备注 with nothing between them.
                e.set("Edit_备注", QStringLiteral("备") + QChar(0) + QStringLiteral("注"));
                assets::AssetDateField *made = e->DateField(QStringLiteral("生产日期"));
                ASSERT_NE(made, nullptr);
                ui::DialogRecorder boxes;
                if (c.refused)
                    boxes.ExpectMessage(QStringLiteral("生产日期不是有效的日期,请重新输入!"), ui::Answer::OK);
                if (throughThePicker) {
                    // The picker gives way to the edit box as typing goes on and is hidden by the
                    // last key, so Return is sent to the box and not to the picker.
                    made->ShowPicker();
                    QTest::keyClicks(made->Picker(), QString::fromUtf8(c.typed));
                    EXPECT_FALSE(made->Picker()->isVisible());
                    QTest::keyClick(made->EditBox(), Qt::Key_Return);
                } else {
                    made->EditBox()->setFocus();
                    // The old date is selected first, so that the typed characters replace it and
                    // are not added to it.
                    made->EditBox()->selectAll();
                    QTest::keyClicks(made->EditBox(), QString::fromUtf8(c.typed));
                    QTest::keyClick(made->EditBox(), Qt::Key_Return);
                }
                // Return ends the typing. Only then is the text judged, so the value is read after
                // it.
                EXPECT_EQ(e.text("Edit_生产日期"), QString::fromUtf8(c.stored));
                // Covers both directions: a refused date must have brought up its box, and an
                // accepted one must have brought up none.
                EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char('\n')).toStdString();

                // A separate recorder for the save, made after the typing has been judged, so its
                // success box does not count among the boxes of the date field.
                SaveBoxes save;
                ASSERT_TRUE(e->SaveAsset()) << save.MessageTexts().join('|').toStdString();
                EXPECT_EQ(Row(w, number, "出厂日期,备注"), QString::fromUtf8(c.stored) + QStringLiteral("|备注"));
            }
        }
    }
}
