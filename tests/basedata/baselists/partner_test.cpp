// The partner window "合作伙伴资料": categories, the list, the picker, the
// partner dialog and the dealings hand-over.

#include "basedata/partnereditwindow.h"
#include "basedata/partnerwindow.h"
#include "services/openers.h"
#include "tests/basedata/baselists/baseliststest.h"
#include "widgets/controlfill.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace baseliststest;
using basedata::PartnerEditWindow;
using basedata::PartnerWindow;

namespace {

// 级别 0 marks a category and 级别 1 a partner; 上级 holds the number of the category above, '0' for the
// root and '-1' for a partner filed nowhere. The tests address grid rows by the order of these
// inserts: row 1 is 150003, row 2 is 150004, row 3 is 150005. A new row put in between shifts
// those numbers. The doubled quote stores the name O'Brien 商行, which carries an apostrophe through
// the window's queries.
void AddPartners(db::Connection &c)
{
    Exec(c, Q("INSERT INTO 供应商信息 (编号, 名称, 级别, 上级) VALUES ('150001', '供货商', 0, '0'), "
              "('150002', '客户', 0, '0'), ('150003', 'O''Brien 商行', 1, '150001'), "
              "('150004', '远方公司', 1, '150002'), ('150005', '无类伙伴', 1, '-1')"));
}

// Returns null when the window does not open or has another class. The check is an EXPECT because
// ASSERT macros need a void function; the fixture's ok() then stops the test on the null.
PartnerWindow *OpenBrowse()
{
    auto *w = qobject_cast<PartnerWindow *>(
        ui::OpenWindow(basedata::PartnerWindowClass(), ui::OpenMode::Modeless).window.data());
    EXPECT_NE(w, nullptr);
    return w;
}

// The row counts as the grid does, with 0 for the title row, while the view's model starts at the
// first data row: row 2 is model row 1. Column 1 is clicked because column 0 is hidden and has no
// rectangle to hit. The window must have been shown, so that the view has a layout.
void DoubleClickRow(PartnerWindow *w, int row)
{
    QTableView *view = w->partnerGrid()->view();
    // visualRect answers in viewport coordinates, so a row outside the visible part has to be
    // scrolled in before its centre can be clicked.
    view->scrollTo(view->model()->index(row - 1, 1));
    const QRect cell = view->visualRect(view->model()->index(row - 1, 1));
    // A failed ASSERT leaves this helper alone; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(cell.isValid());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Gives the first item with exactly this text, at whatever depth, or null when there is none.
// Tests use the null to prove that a category is gone.
QTreeWidgetItem *TreeItem(PartnerWindow *w, const QString &text)
{
    for (int i = 0; i < TreeItemCount(w->categoryTree()); ++i)
        if (TreeItemAt(w->categoryTree(), i)->text(0) == text)
            return TreeItemAt(w->categoryTree(), i);
    return nullptr;
}

// Starts at 1 because row 0 holds the titles. The names come in the order shown, so comparisons
// with a list also check the sorting.
QStringList Names(PartnerWindow *w)
{
    QStringList names;
    for (int r = 1; r < w->partnerGrid()->Rows(); ++r)
        names << w->partnerGrid()->TextMatrix(r, 1);
    return names;
}

// Null while no partner dialog is loaded. After a dialog has been closed and its deletion
// delivered, the pointer must be fetched again, as EditDialog does.
PartnerEditWindow *Editor() { return dynamic_cast<PartnerEditWindow *>(ui::LoadedWindow(basedata::PartnerEditWindowClass())); }

// A list fixture with the partners of AddPartners and the partner window
// open on them to browse.
class PartnerFixture : public ListFixture {
public:
    explicit PartnerFixture(db::Dialect dialect) : ListFixture(dialect)
    {
        // The base's ok() is named explicitly: the one of this class also wants browse, which is
        // still null here. Without a working database neither the inserts nor the window are
        // tried.
        if (!ListFixture::ok())
            return;
        // The partners go in before the window opens, because the tests expect them in its list
        // without a reload.
        AddPartners(c());
        browse = OpenBrowse();
    }
    bool ok() const { return ListFixture::ok() && browse; }

    PartnerWindow *browse = nullptr;
};

} // namespace

// The list, its number column hidden, a category's partners, the picker's
// four texts, and a browse window that never picks.
TEST(Partners, ListAndPicker)
{
    FOR_EACH_BACKEND(dialect)
    {
        PartnerFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        PartnerWindow *browse = f.browse;
        EXPECT_EQ(browse->windowTitle(), Q("合作伙伴资料"));
        EXPECT_EQ(Names(browse), (QStringList{Q("O'Brien 商行"), Q("远方公司"), Q("无类伙伴")}));
        EXPECT_TRUE(browse->partnerGrid()->ColHidden(0));
        EXPECT_EQ(browse->partnerGrid()->TextMatrix(0, 1), Q("名称"));
        EXPECT_EQ(browse->categoryTree()->topLevelItem(0)->text(0), Q("所有伙伴"));
        // Of the seeded partners just 150004 has 上级 '150002'. Going back to the root item lists
        // three again, including 无类伙伴, which belongs to no category.
        browse->ListCategoryPartners(TreeItem(browse, Q("客户")));
        EXPECT_EQ(Names(browse), QStringList{Q("远方公司")});
        browse->ListCategoryPartners(browse->categoryTree()->topLevelItem(0));
        EXPECT_EQ(Names(browse).size(), 3);

        QWidget opener;
        QList<QStringList> picks;
        // A pick may close and delete the picker, so it is held by a QPointer, which turns null on
        // deletion instead of dangling.
        QPointer<QWidget> picker =
            basedata::OpenPartnerPicker(&opener, [&](const QStringList &texts) { picks << texts; });
        auto *w = qobject_cast<PartnerWindow *>(picker.data());
        ASSERT_NE(w, nullptr);
        EXPECT_NE(w, browse);
        // The clicks below aim at pixel positions, which need a window that has been laid out.
        w->show();
        // The title row picks nothing.
        QHeaderView *header = w->partnerGrid()->view()->horizontalHeader();
        // Aims five pixels inside the title of column 1, the same column that DoubleClickRow uses,
        // so the row is the only difference between the two clicks.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 5, 5));
        EXPECT_TRUE(picks.isEmpty());
        DoubleClickRow(w, 1);
        // No event loop runs in the test, so deletions queued by deleteLater are delivered by
        // hand. The check on the picker accepts both outcomes, deleted or merely hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Number and name come first; the last two texts are empty for a partner seeded with
        // nothing but number, name, level and category. A single entry also proves that one double
        // click picks once.
        EXPECT_EQ(picks, (QList<QStringList>{{Q("150003"), Q("O'Brien 商行"), QString(), QString()}}));
        EXPECT_TRUE(picker.isNull() || !picker->isVisible());

        // The browse window opens the dialog instead of picking.
        browse->show();
        DoubleClickRow(browse, 2);
        PartnerEditWindow *editor = Editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->partnerKey(), Q("150004"));
        EXPECT_EQ(editor->windowTitle(), Q("供应商信息"));
        EXPECT_EQ(picks.size(), 1);
        // 修改 while a dialog is open: the message, the dialog keeps its partner.
        browse->partnerGrid()->Row(1);
        // Expected boxes and their answers are queued before the click, since the click does not
        // return until the box has been answered.
        f.boxes.ExpectMessage(Q("正在修改或添加供应商,请处理完后再操作!"), ui::Answer::OK);
        browse->toolBarButton(Q("修改"))->trigger();
        EXPECT_EQ(Editor()->partnerKey(), Q("150004"));
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// Categories: added under the root with 上级 "0", renamed, and not deleted
// while partners or sub-categories are filed in them.
TEST(Partners, Categories)
{
    FOR_EACH_BACKEND(dialect)
    {
        PartnerFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        PartnerWindow *w = f.browse;
        // With no current item the new category goes under the root. The item selected here
        // decides the parent, as the sub-category further down shows.
        w->categoryTree()->setCurrentItem(nullptr);
        f.boxes.ExpectInput(Q("O'Brien 类"));
        w->toolBarButton(Q("添加分类"))->trigger();
        EXPECT_EQ(Value(f.c(), Q("SELECT 上级 FROM 供应商信息 WHERE 名称 = 'O''Brien 类' AND 级别 = 0")).toString(),
                  Q("0"));
        QTreeWidgetItem *added = TreeItem(w, Q("O'Brien 类"));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->parent(), w->categoryTree()->topLevelItem(0));

        // A name that shows nothing adds nothing, without a message.
        const QVariant categories = Value(f.c(), Q("SELECT COUNT(*) FROM 供应商信息"));
        for (const QString &blank : testsupport::InvisibleNames()) {
            f.boxes.ExpectInput(blank);
            w->toolBarButton(Q("添加分类"))->trigger();
        }
        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 供应商信息")), categories);

        // A sub-category under the selected one.
        w->categoryTree()->setCurrentItem(added);
        f.boxes.ExpectInput(Q("子类"));
        w->toolBarButton(Q("添加分类"))->trigger();
        // The item keeps its category's number as an integer under kItemDataRole, while 上级 is
        // compared as text, hence the conversion.
        EXPECT_EQ(Value(f.c(), Q("SELECT 上级 FROM 供应商信息 WHERE 名称 = '子类'")).toString(),
                  QString::number(added->data(0, kItemDataRole).toInt()));

        // Cancel changes nothing; a new name is written and logged.
        w->categoryTree()->setCurrentItem(TreeItem(w, Q("客户")));
        f.boxes.ExpectInputCancel();
        w->toolBarButton(Q("修改分类"))->trigger();
        // A blank name is refused with the one message of every rename; a
        // typed NUL is dropped from the answer.
        QStringList blanks = testsupport::InvisibleNames();
        // Renaming is also tried with an empty answer and with spaces. Unlike a cancelled box,
        // which passes silently, these are answered with a message, and the name is read back
        // after each try.
        blanks << QString() << Q("  ");
        for (const QString &blank : blanks) {
            f.boxes.ExpectInput(blank);
            f.boxes.ExpectMessage(Q("名称不能为空！"), ui::Answer::OK);
            w->toolBarButton(Q("修改分类"))->trigger();
            EXPECT_EQ(Value(f.c(), Q("SELECT 名称 FROM 供应商信息 WHERE 编号 = '150002'")).toString(), Q("客户"));
        }
        f.boxes.ExpectInput(Q("大客") + QChar(0) + Q("户"));
        w->toolBarButton(Q("修改分类"))->trigger();
        EXPECT_EQ(Value(f.c(), Q("SELECT 名称 FROM 供应商信息 WHERE 编号 = '150002'")).toString(), Q("大客户"));
        EXPECT_NE(TreeItem(w, Q("大客户")), nullptr);

        // Not empty: refused. Empty: gone.
        for (const char *name : {"大客户", "O'Brien 类"}) {
            // The two names cover the two grounds for refusal: 大客户 still holds partner 150004, and
            // O'Brien 类 holds 子类. The refusal comes after the user has confirmed, so two boxes are
            // queued in that order.
            w->categoryTree()->setCurrentItem(TreeItem(w, Q(name)));
            f.boxes.ExpectMessage(Q("即将删除") + Q(name) + Q("分类，请确认。"), ui::Answer::Yes);
            f.boxes.ExpectMessage(Q("该分类下仍有伙伴或子分类不允许删除！"), ui::Answer::OK);
            w->toolBarButton(Q("删除分类"))->trigger();
        }
        w->categoryTree()->setCurrentItem(TreeItem(w, Q("子类")));
        f.boxes.ExpectMessage(Q("即将删除子类分类，请确认。"), ui::Answer::Yes);
        w->toolBarButton(Q("删除分类"))->trigger();
        EXPECT_EQ(TreeItem(w, Q("子类")), nullptr);
        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 供应商信息 WHERE 名称 = '子类'")).toInt(), 0);
        // Four lines for four changes that took effect: the cancelled and blank renames, the blank
        // adds and the two refused deletions leave no trace in the log.
        EXPECT_EQ(f.LogLines(), (QStringList{Q("添加合作伙伴分类:O'Brien 类"), Q("添加合作伙伴分类:子类"),
                                             Q("修改合作伙伴分类:客户->大客户"), Q("删除合作伙伴分类:子类")}));
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// A category's name through the input box and a partner's name through
// the dialog are stored alike on add and on change: without what shows
// nothing at their ends, on one line.
TEST(Partners, NamesAreTrimmedAlikeOnAddAndChange)
{
    FOR_EACH_BACKEND(dialect)
    {
        PartnerFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        PartnerWindow *w = f.browse;
        // Looks up by number because the name is the value under test and changes between the
        // calls.
        const auto nameOf = [&](const QString &code) {
            return Value(f.c(), Q("SELECT 名称 FROM 供应商信息 WHERE 编号 = ?"), {code}).toString();
        };
        for (const testsupport::TypedName &name : testsupport::TypedNames()) {
            SCOPED_TRACE(S(name.stored));
            w->categoryTree()->setCurrentItem(nullptr);
            f.boxes.ExpectInput(name.typed);
            w->toolBarButton(Q("添加分类"))->trigger();
            // Searching for the stored form is itself the check on the add: if the name was kept
            // as typed and differs from it, no row is found and the code stays empty.
            const QString code =
                Value(f.c(), Q("SELECT 编号 FROM 供应商信息 WHERE 级别 = 0 AND 名称 = ?"), {name.stored}).toString();
            ASSERT_FALSE(code.isEmpty()) << "not stored as " << S(name.stored);
            QTreeWidgetItem *item = TreeItem(w, name.stored);
            ASSERT_NE(item, nullptr);
            // Overwrites the name behind the window's back. Otherwise the row would already hold
            // the expected name from the add, and a rename that wrote nothing would pass.
            Exec(f.c(), Q("UPDATE 供应商信息 SET 名称 = 'x' WHERE 编号 = '") + code + Q("'"));
            w->categoryTree()->setCurrentItem(item);
            f.boxes.ExpectInput(name.typed);
            w->toolBarButton(Q("修改分类"))->trigger();
            EXPECT_EQ(nameOf(code), name.stored);
            // Reads the item found before the rename, so the rename has to change that item in
            // place; rebuilding the tree would leave this pointer dangling.
            EXPECT_EQ(item->text(0), name.stored);
        }

        w->toolBarButton(Q("添加"))->trigger();
        PartnerEditWindow *d = Editor();
        ASSERT_NE(d, nullptr);
        for (const testsupport::TypedName &name : testsupport::TypedNames()) {
            SCOPED_TRACE(S(name.stored));
            d->edit(Q("Edit_名称"))->setText(name.typed);
            // The message belongs to adding. The later saves in this round write changes and show
            // none, so one is queued per name.
            f.boxes.ExpectMessage(Q("添加供应商信息成功。"), ui::Answer::OK);
            d->applyButton()->click();
            const QString code = d->partnerKey();
            ASSERT_FALSE(code.isEmpty());
            EXPECT_EQ(nameOf(code), name.stored);
            Exec(f.c(), Q("UPDATE 供应商信息 SET 名称 = 'x' WHERE 编号 = '") + code + Q("'"));
            d->applyButton()->click(); // the second 应用 writes the change
            EXPECT_EQ(nameOf(code), name.stored);
            // Here it saves the existing partner once more and then clears the dialog and its key.
            // Without that the next name would overwrite this partner instead of adding one.
            d->saveAndAddButton()->click(); // the next save adds
        }
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// Categories changed in the partner window show at once in a partner
// picker that is open meanwhile, on the item it showed.
TEST(Partners, AnOpenPickerFollowsTheCategories)
{
    PartnerFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    PartnerWindow *w = f.browse;
    QWidget opener;
    auto *picker = qobject_cast<PartnerWindow *>(basedata::OpenPartnerPicker(&opener, [](const QStringList &) {}).data());
    ASSERT_NE(picker, nullptr);
    // The selection in the picker is separate from the one in the browse window. It is set on the
    // category that gets renamed below, to see whether it survives.
    picker->categoryTree()->setCurrentItem(TreeItem(picker, Q("客户")));

    w->categoryTree()->setCurrentItem(nullptr);
    f.boxes.ExpectInput(Q("新类"));
    w->toolBarButton(Q("添加分类"))->trigger();
    ASSERT_NE(TreeItem(picker, Q("新类")), nullptr);
    EXPECT_EQ(TreeItem(picker, Q("新类"))->parent(), picker->categoryTree()->topLevelItem(0));
    w->categoryTree()->setCurrentItem(TreeItem(w, Q("客户")));
    f.boxes.ExpectInput(Q("大客户"));
    w->toolBarButton(Q("修改分类"))->trigger();
    EXPECT_EQ(TreeItem(picker, Q("客户")), nullptr);
    ASSERT_NE(picker->categoryTree()->currentItem(), nullptr);
    EXPECT_EQ(picker->categoryTree()->currentItem()->text(0), Q("大客户")); // the same category, renamed
    EXPECT_TRUE(f.boxes.Clean());
    picker->close();
}

// A partner named by a document is not deleted; another one is, logged.
TEST(Partners, DeletePartner)
{
    FOR_EACH_BACKEND(dialect)
    {
        PartnerFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        PartnerWindow *w = f.browse;
        // The document names 150003 in 供应商编号, which blocks grid row 1. No document names 150004,
        // so row 2 can go.
        Exec(f.c(), Q("INSERT INTO 库单信息 (编号, 单据类型, 状态, 经手人, 仓库编号, 供应商编号, 用户时间, 操作时间) "
                      "VALUES ('D1', 7, 1, '1000002', '80001', '150003', '2024-01-02', '2024-01-02 10:00:00')"));
        // Row 0 is the title row and stands for no selection: the request ends at the message,
        // before the question.
        w->partnerGrid()->Row(0);
        f.boxes.ExpectMessage(Q("请先选择合作伙伴！"), ui::Answer::OK);
        w->toolBarButton(Q("删除"))->trigger();
        w->partnerGrid()->Row(1);
        f.boxes.ExpectMessage(Q("是否删除该伙伴信息！"), ui::Answer::Yes);
        // The search for documents follows the user's Yes, so the question appears even for a
        // partner that cannot be deleted.
        f.boxes.ExpectMessage(Q("该伙伴已有单据,不允许删除！"), ui::Answer::OK);
        w->toolBarButton(Q("删除"))->trigger();
        w->partnerGrid()->Row(2);
        f.boxes.ExpectMessage(Q("是否删除该伙伴信息！"), ui::Answer::Yes);
        w->toolBarButton(Q("删除"))->trigger();
        EXPECT_EQ(Names(w), (QStringList{Q("O'Brien 商行"), Q("无类伙伴")}));
        // Checks the table as well as the grid, so a row that merely vanished from the list would
        // be caught. ORDER BY ID gives the order of the inserts.
        EXPECT_EQ(f.Column(Q("SELECT 名称 FROM 供应商信息 WHERE 级别 = 1 ORDER BY ID")),
                  (QStringList{Q("O'Brien 商行"), Q("无类伙伴")}));
        EXPECT_EQ(f.LogLines(), QStringList{Q("删除合作伙伴:远方公司")});
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// The partner dialog: 应用 twice adds one partner; 保存并添加 keeps only the
// category; names stored as typed; an update without a name is refused; the
// opener's list follows every save.
TEST(Partners, EditDialog)
{
    FOR_EACH_BACKEND(dialect)
    {
        PartnerFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        PartnerWindow *w = f.browse;
        w->toolBarButton(Q("添加"))->trigger();
        PartnerEditWindow *d = Editor();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), Q("添加供应商"));
        EXPECT_EQ(d->parentWidget(), w);
        // A new partner whose name shows nothing is refused, nothing added.
        const QVariant partners = Value(f.c(), Q("SELECT COUNT(*) FROM 供应商信息"));
        for (const QString &blank : testsupport::InvisibleNames()) {
            d->edit(Q("Edit_名称"))->setText(blank);
            f.boxes.ExpectMessage(Q("请填写供应商名称！"), ui::Answer::OK);
            d->applyButton()->click();
        }
        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 供应商信息")), partners);
        // An empty key means the dialog still stands for a new partner, so the valid save below
        // adds one.
        EXPECT_TRUE(d->partnerKey().isEmpty());
        d->edit(Q("Edit_名称"))->setText(Q("北京公司"));
        // Setting the name fills 简称 at once with the initials of its syllables: 北京公司 gives bjgs.
        // The name is replaced before the save, so this one is not stored.
        EXPECT_EQ(d->edit(Q("Edit_简称"))->text(), Q("bjgs"));
        d->edit(Q("Edit_名称"))->setText(Q("O'Brien 贸易"));
        d->edit(Q("Edit_开户银行"))->setText(Q("工行"));
        d->edit(Q("Edit_组织机构代码证"))->setText(Q("C-1"));
        d->edit(Q("Edit_电话"))->setText(Q("010-1"));
        SelectComboItemByText(d->categoryBox(), Q("客户"));

        // 保存并添加: every field empty but the category; the next save adds.
        f.boxes.ExpectMessage(Q("添加供应商信息成功。"), ui::Answer::OK);
        d->saveAndAddButton()->click();
        // The dialog has dropped its key by now, so the new partner's number is found through the
        // name.
        const QString code = Value(f.c(), Q("SELECT 编号 FROM 供应商信息 WHERE 名称 = 'O''Brien 贸易'")).toString();
        EXPECT_EQ(Value(f.c(), Q("SELECT 上级 FROM 供应商信息 WHERE 编号 = ?"), {code}).toString(), Q("150002"));
        EXPECT_EQ(Value(f.c(), Q("SELECT 开户银行 FROM 供应商信息 WHERE 编号 = ?"), {code}).toString(), Q("工行"));
        EXPECT_TRUE(d->partnerKey().isEmpty());
        // findChildren goes through the descendants at every depth, so a line edit added to the
        // dialog later is covered by this check too.
        for (QLineEdit *box : d->findChildren<QLineEdit *>())
            EXPECT_TRUE(box->text().isEmpty()) << S(box->objectName());
        EXPECT_EQ(d->categoryBox()->currentText(), Q("客户"));
        EXPECT_TRUE(Names(w).contains(Q("O'Brien 贸易")));

        // 应用 twice: one new partner, the second 应用 writes the change.
        d->edit(Q("Edit_名称"))->setText(Q("第三方"));
        d->edit(Q("Edit_电话"))->setText(Q("020-2"));
        f.boxes.ExpectMessage(Q("添加供应商信息成功。"), ui::Answer::OK);
        d->applyButton()->click();
        // An emptied box is stored as NULL rather than as an empty string. The change also proves
        // that the second 应用 writes: 020-2 would otherwise still be there.
        d->edit(Q("Edit_电话"))->clear();
        d->applyButton()->click();
        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 供应商信息 WHERE 名称 = '第三方'")).toInt(), 1);
        EXPECT_TRUE(Value(f.c(), Q("SELECT 电话 FROM 供应商信息 WHERE 名称 = '第三方'")).isNull());

        // A name that shows nothing is refused.
        QStringList blanks = testsupport::InvisibleNames();
        blanks << Q("  ");
        for (const QString &blank : blanks) {
            // The dialog holds the saved 第三方 here, so this is the update path. It must stay open
            // after each refusal, because the next round uses it again.
            d->edit(Q("Edit_名称"))->setText(blank);
            f.boxes.ExpectMessage(Q("请填写供应商名称！"), ui::Answer::OK);
            d->confirmButton()->click();
        }
        EXPECT_EQ(Value(f.c(), Q("SELECT COUNT(*) FROM 供应商信息 WHERE 名称 = '第三方'")).toInt(), 1);
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The next 添加 adds: nothing of the closed dialog's partner carries over.
        w->toolBarButton(Q("添加"))->trigger();
        d = Editor();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->partnerKey().isEmpty());
        EXPECT_EQ(d->windowTitle(), Q("添加供应商"));
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Modify: the stored short name survives the load; no category -> "-1".
        Exec(f.c(), Q("UPDATE 供应商信息 SET 简称 = 'ob' WHERE 编号 = ?"), {code});
        // The UPDATE bypassed the window, so the list is read again. The row is then looked up by
        // name, as the adds have changed what the grid holds.
        w->LoadPartnerList();
        w->partnerGrid()->Row(RowOf(w->partnerGrid(), Q("O'Brien 贸易"), 1));
        w->toolBarButton(Q("修改"))->trigger();
        d = Editor();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edit(Q("Edit_简称"))->text(), Q("ob"));
        EXPECT_EQ(d->edit(Q("Edit_开户银行"))->text(), Q("工行"));
        // Index -1 is a combo box without a selection. It is saved as 上级 "-1", the same value that
        // the seeded 无类伙伴 carries.
        d->categoryBox()->setCurrentIndex(-1);
        d->edit(Q("Edit_名称"))->setText(Q("O'Brien 集团"));
        d->confirmButton()->click();
        EXPECT_EQ(Value(f.c(), Q("SELECT 名称 FROM 供应商信息 WHERE 编号 = ?"), {code}).toString(), Q("O'Brien 集团"));
        EXPECT_EQ(Value(f.c(), Q("SELECT 上级 FROM 供应商信息 WHERE 编号 = ?"), {code}).toString(), Q("-1"));
        EXPECT_TRUE(Names(w).contains(Q("O'Brien 集团")));
        EXPECT_EQ(f.LogLines(), (QStringList{Q("添加新的合作伙伴:O'Brien 贸易"), Q("添加新的合作伙伴:第三方"),
                                             Q("修改的合作伙伴信息:第三方"), Q("修改的合作伙伴信息:O'Brien 集团")}));
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// 进货记录 / 销售记录: the log line, the date dialog captioned "进货日期", and
// after its answer the dealings window on kind 0 / 1 (stand-ins that show
// what they are opened with).
TEST(Partners, DealingsHandOver)
{
    PartnerFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    PartnerWindow *w = f.browse;
    QStringList opened;
    GoodsMovementArgs dates;
    // Both factories keep references to locals of this test: opened gathers the calls in order,
    // and dates keeps the arguments so that the test can call the range handler itself.
    ui::RegisterWindow(Q("GoodsMovementQueryWindow"), [&](QWidget *parent, const ui::WindowArgs &args) {
        dates = args.get<GoodsMovementArgs>();
        auto *d = new QDialog(parent);
        d->setWindowTitle(dates.caption);
        opened << Q("query:") + dates.caption + Q(":") + dates.goodsNumber;
        return d;
    });
    ui::RegisterWindow(Q("PartnerDealingsWindow"), [&](QWidget *parent, const ui::WindowArgs &args) {
        const PartnerDealingsRequest request = args.get<PartnerDealingsRequest>();
        // The two-argument arg fills %1 and %2 together, the next call takes the lowest marker
        // left, %3, and the last fills %4 and %5. Kind 0 for row 2 gives
        // "dealings:150004:远方公司:0:2024-01-01-2024-01-31".
        opened << Q("dealings:%1:%2:%3:%4-%5")
                      .arg(request.编号, request.名称)
                      .arg(request.kind)
                      .arg(request.start, request.end);
        return new QDialog(parent);
    });
    w->partnerGrid()->Row(0);
    f.boxes.ExpectMessage(Q("请先选中想查看的供应商."), ui::Answer::OK);
    w->toolBarButton(Q("进货记录"))->trigger();
    for (const int kind : {0, 1}) {
        w->partnerGrid()->Row(2);
        w->toolBarButton(kind == 0 ? Q("进货记录") : Q("销售记录"))->trigger();
        QPointer<QWidget> query = ui::LoadedWindow(Q("GoodsMovementQueryWindow"));
        ASSERT_TRUE(query);
        ASSERT_TRUE(dates.onRange);
        // The date dialog ends itself before it hands the range over.
        query->close();
        dates.onRange(Q("2024-01-01"), Q("2024-01-31"));
        EXPECT_FALSE(ui::IsWindowLoaded(Q("PartnerDealingsWindow"))) << "opened once the dialog's handler returned";
        // The handler only queues the opening, and this runs it. The line after it delivers
        // deletions that are still waiting, such as one from closing the date dialog.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ui::IsWindowLoaded(Q("PartnerDealingsWindow")));
        // Without this the window of kind 0 would still be loaded in the second round, and the
        // check that nothing opens inside the handler would fail.
        ui::UnloadWindow(Q("PartnerDealingsWindow"));
    }
    // The query lines end in a bare colon because no goods number is passed. Both kinds share the
    // caption 进货日期 and differ in the kind and in the log line.
    EXPECT_EQ(opened, (QStringList{Q("query:进货日期:"), Q("dealings:150004:远方公司:0:2024-01-01-2024-01-31"),
                                   Q("query:进货日期:"), Q("dealings:150004:远方公司:1:2024-01-01-2024-01-31")}));
    EXPECT_EQ(f.LogLines(), (QStringList{Q("查看远方公司的进货记录"), Q("查看销售给远方公司的记录")}));
    // The registrations outlast the test unless removed, and their factories refer to its local
    // variables.
    ui::UnregisterWindow(Q("GoodsMovementQueryWindow"));
    ui::UnregisterWindow(Q("PartnerDealingsWindow"));
    EXPECT_TRUE(f.boxes.Clean());
}
