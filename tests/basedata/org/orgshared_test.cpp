// The pieces every organisation and base-data window shares: the
// organisation tree, the per-request picker windows, the name dialog and
// deleting ticked keys in batches.

#include "basedata/namedialog.h"
#include "basedata/orgtree.h"
#include "basedata/pickerwindow.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "services/batchdelete.h"
#include "services/texthelpers.h"
#include "tests/basedata/org/orgtesthelpers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace orgtest;

// ---- The organisation tree

// Departments three levels deep given in shuffled ID order, one whose parent
// is missing, and a company without departments: everything placed under
// its parent, "未知分类" only for the left-over row; FindNodeCompany names
// the company at every depth.
TEST(OrgTree, PlacesEveryLevelAndTheLeftOvers)
{
    FOR_EACH_BACKEND(dialect)
    {
        OrgDatabase d(dialect);
        ASSERT_TRUE(d.ok()) << d.error();
        d.AddDepartment(Q("30003"), Q("30002"), Q("三级"));
        d.AddCompany(Q("20001"), Q("总公司"));
        d.AddDepartment(Q("30002"), Q("30001"), Q("二级"));
        d.AddDepartment(Q("30009"), Q("39999"), Q("孤儿"));
        d.AddCompany(Q("20002"), Q("分店"));
        d.AddDepartment(Q("30001"), Q("20001"), Q("一级"));
        d.AddDepartment(Q("30004"), Q("20001"), Q("一级乙"));

        QTreeWidget tree;
        ASSERT_TRUE(basedata::LoadCompanyDepartmentTree(&tree));
        EXPECT_EQ(TreeOutline(&tree), QStringList({Q("所有公司/0"), Q("  总公司/20001"), Q("    一级/30001"),
                                                   Q("      二级/30002"), Q("        三级/30003"),
                                                   Q("    一级乙/30004"), Q("  分店/20002"),
                                                   Q("  未知分类/10000"), Q("    孤儿/30009")}));
        EXPECT_EQ(basedata::FindNodeCompany(TreeItem(&tree, Q("三级"))), Q("20001"));
        EXPECT_EQ(basedata::FindNodeCompany(TreeItem(&tree, Q("总公司"))), Q("20001"));
        EXPECT_EQ(basedata::FindNodeCompany(TreeItem(&tree, Q("分店"))), Q("20002"));
        EXPECT_EQ(basedata::FindNodeCompany(TreeItem(&tree, Q("孤儿"))), Q("10000"));
        EXPECT_EQ(basedata::FindNodeCompany(TreeItem(&tree, Q("所有公司"))), QString());
        EXPECT_EQ(basedata::FindNodeCompany(nullptr), QString());
        EXPECT_EQ(basedata::FindOrgItemByCode(&tree, Q("30002")), TreeItem(&tree, Q("二级")));
        EXPECT_EQ(basedata::FindOrgItemByCode(&tree, Q("31111")), nullptr);

        // Once the parent exists, nothing is left over and no "未知分类".
        d.AddDepartment(Q("39999"), Q("20002"), Q("补上"));
        ASSERT_TRUE(basedata::LoadCompanyDepartmentTree(&tree));
        EXPECT_EQ(TreeItem(&tree, Q("未知分类")), nullptr);
        EXPECT_EQ(TreeItem(&tree, Q("孤儿"))->parent(), TreeItem(&tree, Q("补上")));
    }
}

// ---- Per-request picker windows

namespace {

// A stand-in picker window: "picks" its title when asked.
class TestPicker : public QWidget {
public:
    TestPicker(const basedata::PickArgs *request, QWidget *parent)
        : QWidget(parent, Qt::Window),
          m_pick(request ? basedata::PickRequest(*request, parent) : basedata::PickRequest())
    {
    }
    bool Pick(const QString &text)
    {
        if (m_pick.Hand(this, {text}))
            close();
        return m_pick.active();
    }
    basedata::PickRequest m_pick;
};

const QString kBrowse = QStringLiteral("TestBrowseWindow");
const QString kPicker = QStringLiteral("TestPickerWindow");

struct SharedPickerFixture {
    SharedPickerFixture()
    {
        basedata::RegisterPickerWindows(kBrowse, kPicker, [](const basedata::PickArgs *request, QWidget *parent) {
            return new TestPicker(request, parent);
        });
    }
    ~SharedPickerFixture()
    {
        ui::UnloadWindow(kPicker);
        ui::UnloadWindow(kBrowse);
        Flush();
        ui::UnregisterWindow(kPicker);
        ui::UnregisterWindow(kBrowse);
    }
    TestPicker *Open(QWidget *opener, QStringList *into)
    {
        QPointer<QWidget> w = basedata::OpenPickerWindow(
            kPicker, opener, basedata::PickArgs([into](const QStringList &texts) { *into << texts; }));
        return static_cast<TestPicker *>(w.data());
    }
};

} // namespace

// Each request has its own window, parented to its opener, and answers that
// opener only; the browse window, and a window opened under the picker name
// without a request, never pick.
TEST(PickerWindows, EachRequestAnswersItsOwnOpener)
{
    SharedPickerFixture f;
    QWidget openerA;
    QWidget openerB;
    QStringList pickedA;
    QStringList pickedB;
    TestPicker *a = f.Open(&openerA, &pickedA);
    TestPicker *b = f.Open(&openerB, &pickedB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->parentWidget(), &openerA);

    // A browse window opened meanwhile finds no request and picks nothing;
    // neither does a window opened under the picker name without one.
    QPointer<QWidget> browse = ui::OpenWindow(kBrowse).window;
    ASSERT_NE(browse, nullptr);
    EXPECT_FALSE(static_cast<TestPicker *>(browse.data())->Pick(Q("浏览")));
    QPointer<QWidget> unasked = ui::OpenWindow(kPicker).window;
    ASSERT_NE(unasked, nullptr);
    EXPECT_FALSE(static_cast<TestPicker *>(unasked.data())->Pick(Q("无请求")));

    QPointer<TestPicker> pb = b;
    b->Pick(Q("乙"));
    a->Pick(Q("甲"));
    EXPECT_EQ(pickedA, QStringList({Q("甲")}));
    EXPECT_EQ(pickedB, QStringList({Q("乙")}));
    EXPECT_FALSE(unasked.isNull()) << "a window without a request stays, having handed nothing";
    Flush();
    EXPECT_TRUE(pb.isNull()); // a pick closes the picker
    EXPECT_FALSE(browse.isNull());
}

// A picker closed without a pick calls nothing; one whose opener has gone
// goes with it; a picker without an opener still answers; an empty routine
// opens nothing.
TEST(PickerWindows, AbandonedRequestsCallNothing)
{
    SharedPickerFixture f;
    QStringList picked;
    auto *opener = new QWidget;
    QPointer<TestPicker> p = f.Open(opener, &picked);
    ASSERT_NE(p, nullptr);
    delete opener;
    EXPECT_TRUE(p.isNull());

    QWidget other;
    p = f.Open(&other, &picked);
    ASSERT_NE(p, nullptr);
    p->close();
    Flush();
    EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(picked.isEmpty());

    p = f.Open(nullptr, &picked);
    ASSERT_NE(p, nullptr);
    p->Pick(Q("无主"));
    EXPECT_EQ(picked, QStringList({Q("无主")}));

    EXPECT_EQ(basedata::OpenPickerWindow(kPicker, &other, basedata::PickArgs()), nullptr);
    EXPECT_EQ(basedata::OpenPickerWindow(Q("NoSuchPickerWindow"), &other,
                                         basedata::PickArgs([](const QStringList &) {})),
              nullptr);
}

// ---- The name dialog

// A row of texts makes the dialog: captions and names as given, 按钮3 and
// the check box only when described; 按钮1 runs the action and closes only
// when it is done; 按钮2 closes without running anything.
TEST(NameDialogs, DescribedByARow)
{
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    std::vector<QString> seen;
    bool done = false;
    basedata::NameDialogKind plain;
    plain.texts = {Q("TestAddWindow"), Q("添加单位"), Q("单位名:"), Q("提示：测试"), Q("确认添加"), {}, {}, {}};
    plain.setup = [](basedata::NameDialog &dialog) { dialog.setName(Q("　旧名 ")); };
    plain.confirm = [&](basedata::NameDialog &dialog) {
        seen.push_back(dialog.trimmedName());
        return done;
    };
    basedata::NameDialogKind full = plain;
    full.texts = {Q("TestEditWindow"), Q("修改仓库"), Q("仓库名:"), Q("提示"), Q("确认修改"), Q("更改授权"),
                  Q("Chk_入库操作"), Q("入库操作")};
    full.extra = [&](basedata::NameDialog &dialog) {
        seen.push_back(dialog.checked() ? Q("extra+") : Q("extra"));
        return false;
    };
    basedata::RegisterNameDialogs({plain, full});
    QWidget opener;

    QPointer<QWidget> w = ui::OpenWindow(Q("TestAddWindow"), ui::OpenMode::Modal, &opener).window;
    auto *dialog = qobject_cast<basedata::NameDialog *>(w.data());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), Q("添加单位"));
    EXPECT_EQ(dialog->opener(), &opener);
    EXPECT_EQ(dialog->findChild<QLabel *>(Q("标签2"))->text(), Q("单位名:"));
    EXPECT_EQ(dialog->findChild<QLabel *>(Q("标签1"))->text(), Q("提示：测试"));
    EXPECT_EQ(dialog->findChild<QPushButton *>(Q("按钮1"))->text(), Q("确认添加"));
    EXPECT_EQ(dialog->findChild<QPushButton *>(Q("按钮2"))->text(), Q("关闭"));
    EXPECT_EQ(dialog->findChild<QPushButton *>(Q("按钮3")), nullptr);
    EXPECT_EQ(dialog->checkBox(), nullptr);
    EXPECT_EQ(dialog->name(), Q("　旧名 "));

    dialog->findChild<QPushButton *>(Q("按钮1"))->click(); // refused: stays
    Flush();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(dialog->isVisible());
    done = true;
    dialog->findChild<QPushButton *>(Q("按钮1"))->click();
    Flush();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(seen, std::vector<QString>({Q("旧名"), Q("旧名")}));

    seen.clear();
    w = ui::OpenWindow(Q("TestEditWindow"), ui::OpenMode::Modal, &opener).window;
    dialog = qobject_cast<basedata::NameDialog *>(w.data());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->checkBox(), nullptr);
    EXPECT_EQ(dialog->checkBox()->objectName(), Q("Chk_入库操作"));
    EXPECT_EQ(dialog->checkBox()->text(), Q("入库操作"));
    dialog->setChecked(true);
    dialog->findChild<QPushButton *>(Q("按钮3"))->click();
    EXPECT_EQ(seen, std::vector<QString>({Q("extra+")}));
    dialog->findChild<QPushButton *>(Q("按钮2"))->click();
    Flush();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(seen.size(), 1u);

    ui::UnregisterWindow(Q("TestAddWindow"));
    ui::UnregisterWindow(Q("TestEditWindow"));
    ui::SetModalStyle(ui::ModalStyle::Blocking);
}

// A name is stored on one line (a line break is a space) and without
// what shows nothing at its ends: blank, control and format characters,
// fillers and the other default-ignorable code points (those inside stay,
// and so does a variation selector after the character it belongs to); a
// name that shows nothing is empty.
TEST(NameDialogs, TrimSpacesTakesEveryInvisibleCharacterAtTheEnds)
{
    const QChar zeroWidth(0x200B), noBreak(0x00A0), fullWidth(0x3000), filler(0x3164), halfFiller(0xFFA0),
        braille(0x2800), emojiStyle(0xFE0F), leadingFiller(0x115F), vowelFiller(0x1160), joiner(0x034F);
    const struct {
        QString typed;
        QString stored;
    } cases[] = {
        {Q(" 甲 "), Q("甲")},
        {Q("　　乙　"), Q("乙")},
        {Q("\t丙\r\n"), Q("丙")},
        {noBreak + Q("丁") + noBreak, Q("丁")},
        {zeroWidth + Q("戊") + zeroWidth + fullWidth, Q("戊")},
        {QString(QChar(0xFEFF)) + Q("己"), Q("己")},
        {Q("庚") + QChar(0xDB40) + QChar(0xDC20), Q("庚")},
        {Q("a b"), Q("a b")},
        {Q("a\tb"), Q("a\tb")},
        {Q("甲") + zeroWidth + Q("乙"), Q("甲") + zeroWidth + Q("乙")},
        {Q("𠀀"), Q("𠀀")}, // a character beyond the first plane stays whole
        {QString(), QString()},
        {filler + Q("辛") + halfFiller + braille, Q("辛")},
        {Q("仓") + filler + Q("库"), Q("仓") + filler + Q("库")},
        {Q("❤") + emojiStyle, Q("❤") + emojiStyle},
        {Q(" ❤") + emojiStyle + Q(" "), Q("❤") + emojiStyle},
        // The fillers and U+034F show nothing at the ends: "甲" beside a
        // real "甲" would look the same.
        {leadingFiller + Q("壬"), Q("壬")},
        {vowelFiller + Q("甲") + leadingFiller, Q("甲")},
        {joiner + Q("甲") + joiner, Q("甲")},
        {QString(leadingFiller) + vowelFiller + joiner + zeroWidth + Q("甲"), Q("甲")},
        {Q("仓") + joiner + Q("库"), Q("仓") + joiner + Q("库")},
        {QString(emojiStyle) + Q("甲"), Q("甲")}, // a selector of nothing
        {Q("甲 ") + emojiStyle, Q("甲")},          // a selector of a space
        // One line: a pasted line break is a space.
        {Q("红茶\n绿茶"), Q("红茶 绿茶")},
        {Q("红茶\r\n绿茶\r\n"), Q("红茶 绿茶")},
        {Q("红茶") + QChar(0x2028) + Q("绿茶") + QChar(0x2029), Q("红茶 绿茶")},
        {Q("a\rb\x0b") + Q("c"), Q("a b c")},
        {QString(leadingFiller) + QChar(0x1160), QString()},
        {QString(emojiStyle) + QChar(0x034F) + QChar(0xDB40) + QChar(0xDD00), QString()}, // U+E0100
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrimSpaces(c.typed), c.stored) << c.typed.toStdString();
    for (const QString &blank : testsupport::InvisibleNames()) {
        EXPECT_TRUE(IsBlankName(blank)) << blank.toStdString();
        EXPECT_EQ(TrimSpaces(blank), QString()) << blank.toStdString();
    }
    for (const QString &shown : QStringList{Q("仓") + filler + Q("库"), Q("❤") + emojiStyle, Q("a"), Q("𠀀")})
        EXPECT_FALSE(IsBlankName(shown)) << shown.toStdString();
}

// ---- Deleting ticked keys in batches

// 250 keys (three batches) in one transaction, with O'Brien among them;
// with a condition a key still in use keeps every row, with the log line
// written only after a success.
TEST(BatchDelete, AllOrNothing)
{
    FOR_EACH_BACKEND(dialect)
    {
        OrgDatabase d(dialect);
        ASSERT_TRUE(d.ok()) << d.error();
        QStringList keys;
        QString values;
        for (int i = 0; i < 250; ++i) {
            keys << QString::number(30000 + i);
            values += (i ? Q(",") : Q("")) + Q("('%1', '部门%1', '20001')").arg(30000 + i);
        }
        keys << Q("O'Brien");
        ASSERT_TRUE(Exec(d.connection(), Q("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES ") + values));
        d.AddDepartment(Q("O'Brien"), Q("20001"), Q("引号"));
        d.AddDepartment(Q("39999"), Q("20001"), Q("留下"));
        d.AddPerson(Q("1000100"), Q("李四"), Q("30200"));
        const QString inUse = Q("NOT EXISTS (SELECT 1 FROM 员工信息 WHERE 员工信息.上级 = 部门信息.编号)");
        const int logsBefore = d.Rows(Q("SELECT 1 FROM 系统日志"));

        QString error;
        EXPECT_FALSE(DeleteKeysInBatches(Q("部门信息"), Q("编号"), keys, Q("删除部门"), inUse, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_EQ(d.Rows(Q("SELECT 1 FROM 部门信息")), 252);
        EXPECT_EQ(d.Rows(Q("SELECT 1 FROM 系统日志")), logsBefore);

        // A failing statement rolls back the batches before it.
        EXPECT_FALSE(DeleteKeysInBatches(Q("部门信息"), Q("没有的列"), keys, Q("删除部门"), {}, &error));
        EXPECT_EQ(d.Rows(Q("SELECT 1 FROM 部门信息")), 252);

        Exec(d.connection(), Q("DELETE FROM 员工信息 WHERE 编号 = '1000100'"));
        EXPECT_TRUE(DeleteKeysInBatches(Q("部门信息"), Q("编号"), keys, Q("删除部门"), inUse, &error))
            << S(error);
        EXPECT_EQ(d.Rows(Q("SELECT 1 FROM 部门信息")), 1);
        EXPECT_EQ(Value(d.connection(), Q("SELECT 名称 FROM 部门信息")).toString(), Q("留下"));
        EXPECT_EQ(d.Rows(Q("SELECT 1 FROM 系统日志 WHERE 操作事件 = '删除部门'")), 1);
        EXPECT_TRUE(DeleteKeysInBatches(Q("部门信息"), Q("编号"), {}, Q("x")));
    }
}
