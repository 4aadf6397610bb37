// The tree picker: what each way of picking hands over, and what never picks.

#include "components/ui/windowregistry.h"
#include "shell/homepanel.h"
#include "tests/documents/worktips/worktipstest.h"
#include "widgets/controlfill.h"
#include "widgets/skinbutton.h"
#include "widgets/treepickerwindow.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace worktipstest;

namespace {

// Drives the tree picker as a user would, by ticks, clicks, keys and the confirm routine, and
// checks which key and name strings reach the callback. The fixture fills a main database with
// goods categories, companies and departments, and each window is opened over it with a mode, a
// single-choice flag and a callback. The callback appends to a list, so a test sees both what was
// handed over and how often. Window deletion is deferred, so a test flushes pending deletes before
// it judges whether a window is gone.
struct Picks {
    QList<QStringList> calls;
    // The returned function holds a pointer to this object, so the object must stay in place and
    // outlive every window that may still call it. Each test declares it before the window for
    // that reason.
    TreePickCallback callback()
    {
        return [this](const QString &keys, const QString &names) { calls.append({keys, names}); };
    }
};

class PickerFixture {
public:
    // The non-blocking style is set before any window opens, because the tests act on a modal
    // picker after Open has returned. When the database fails, the constructor stops before adding
    // rows, and the caller has to check ok().
    explicit PickerFixture(db::Dialect d) : m(d)
    {
        ui::SetModalStyle(ui::ModalStyle::NonBlocking);
        RegisterTreePickerWindow();
        if (!m.ok())
            return;
        db::Connection &c = MainConnection;
        AddGoods(c, QStringLiteral("13000001"), QStringLiteral("文具"), 0, QStringLiteral("0"));
        // The only category with a parent other than "0". It makes the tree deep enough to show
        // that a tick passes down to children.
        AddGoods(c, QStringLiteral("13000002"), QStringLiteral("笔类"), 0, QStringLiteral("13000001"));
        AddGoods(c, QStringLiteral("13000003"), QStringLiteral("耗材"), 0, QStringLiteral("0"));
        AddCompany(c, QStringLiteral("20001"), QStringLiteral("总公司"));
        AddCompany(c, QStringLiteral("20002"), QStringLiteral("分公司"));
        AddDepartment(c, QStringLiteral("30001"), QStringLiteral("财务部"), QStringLiteral("20001"));
        AddDepartment(c, QStringLiteral("30002"), QStringLiteral("仓储部"), QStringLiteral("20001"));
        AddDepartment(c, QStringLiteral("30003"), QStringLiteral("销售部"), QStringLiteral("20002"));
    }
    // Runs before the member m is destroyed, so a window left open by a failed check is deleted
    // while its database still exists. The blocking style comes back last, for tests that run
    // later in the same process.
    ~PickerFixture()
    {
        ui::UnloadWindow(QStringLiteral("TreePickerWindow"));
        FlushDeletes();
        ui::SetModalStyle(ui::ModalStyle::Blocking);
    }
    bool ok() const { return m.ok(); }

    // Only a single of exactly 1 asks for single choice. The result is a QPointer, which turns
    // null once the window is deleted, and it is null from the start if no picker was opened.
    QPointer<TreePickerWindow> Open(int mode, int single, TreePickCallback callback)
    {
        const ui::OpenResult r = ui::OpenWindow(QStringLiteral("TreePickerWindow"), ui::OpenMode::Modal, nullptr,
                                                TreePickArgs{mode, single == 1, std::move(callback)});
        return qobject_cast<TreePickerWindow *>(r.window.data());
    }

    MainDatabase m;
};

// Searches at any depth and takes the first exact match, so a text used here should occur once in
// the tree. It gives null when nothing matches, and the callers use the result unchecked.
QTreeWidgetItem *Item(TreePickerWindow *w, const QString &text)
{
    const auto found = w->tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Clicks an item of the tree: on its text, or on its check box.
void ClickItem(TreePickerWindow *w, QTreeWidgetItem *item, bool onCheckBox)
{
    QTreeWidget *tree = w->tree();
    // The rectangle below is in viewport coordinates, so the item must be scrolled into view first
    // or the click could land outside the viewport.
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    // Both offsets count from the left edge of the item. With an edge at 20, x is 29 for the check
    // box and 68 for the text.
    const QPoint at = onCheckBox ? QPoint(r.left() + 9, r.center().y()) : QPoint(r.left() + 48, r.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// Flushes first, because a closed window stays alive until its deferred delete is handled. A false
// result therefore also shows that no delete was waiting for this window.
bool IsGone(const QPointer<TreePickerWindow> &w)
{
    FlushDeletes();
    return w.isNull();
}

} // namespace

// Runs every case on each backend with a new window over the same rows. Multiple choice hands over
// quoted keys joined by commas, single choice one bare key.
TEST(TreePicker, ResultsOfEachWayOfPicking)
{
    FOR_EACH_BACKEND(d)
    {
        PickerFixture f(d);
        ASSERT_TRUE(f.ok()) << f.m.error();
        struct Case {
            const char *what;
            int single;
            std::function<void(TreePickerWindow *)> act;
            // The keys and then the names, in the order the callback receives them.
            QStringList result;
        };
        const QList<Case> cases = {
            {"ticked items, the root left out", 0,
             [](TreePickerWindow *w) {
                 Item(w, QStringLiteral("文具"))->setCheckState(0, Qt::Checked); // and 笔类 below it
                 Item(w, QStringLiteral("耗材"))->setCheckState(0, Qt::Checked);
                 w->ConfirmTreePick();
             },
             {QStringLiteral("'13000001','13000002','13000003'"), QStringLiteral("文具,笔类,耗材")}},
            {"nothing ticked", 0, [](TreePickerWindow *w) { w->ConfirmTreePick(); }, {QString(), QString()}},
            {"确认 with one item selected", 1,
             [](TreePickerWindow *w) {
                 // Selecting the item must not pick by itself: a call made here would add to the
                 // one from the confirm routine and break the check for a single call.
                 w->tree()->setCurrentItem(Item(w, QStringLiteral("笔类")));
                 w->ConfirmTreePick();
             },
             {QStringLiteral("13000002"), QStringLiteral("笔类")}},
            {"确认 without a choice: the root", 1, [](TreePickerWindow *w) { w->ConfirmTreePick(); },
             {QStringLiteral("0"), QStringLiteral("物品类别")}},
            {"a click on an item's text", 1,
             [](TreePickerWindow *w) { ClickItem(w, Item(w, QStringLiteral("耗材")), false); },
             {QStringLiteral("13000003"), QStringLiteral("耗材")}},
            {"a click on the root's text", 1,
             [](TreePickerWindow *w) { ClickItem(w, w->tree()->topLevelItem(0), false); },
             {QStringLiteral("0"), QStringLiteral("[系统大类]")}},
            {"Enter on the current item", 1,
             [](TreePickerWindow *w) {
                 w->tree()->setCurrentItem(Item(w, QStringLiteral("文具")));
                 QTest::keyClick(w->tree(), Qt::Key_Return);
             },
             {QStringLiteral("13000001"), QStringLiteral("文具")}},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.what);
            Picks picks;
            QPointer<TreePickerWindow> w = f.Open(3, k.single, picks.callback());
            ASSERT_FALSE(w.isNull());
            EXPECT_EQ(w->header()->text(), QStringLiteral("物品类别"));
            k.act(w);
            // Exactly one call is required, so a pick that reports again while its window closes
            // fails here. It also guards the at(0) below.
            ASSERT_EQ(picks.calls.size(), 1);
            EXPECT_EQ(picks.calls.at(0), k.result);
            EXPECT_TRUE(IsGone(w));
            // A picker opened afterwards without a request shows an empty
            // tree and hands nothing to the earlier routine.
            QPointer<TreePickerWindow> unasked = qobject_cast<TreePickerWindow *>(
                ui::OpenWindow(QStringLiteral("TreePickerWindow"), ui::OpenMode::Modal).window.data());
            ASSERT_FALSE(unasked.isNull());
            EXPECT_EQ(unasked->tree()->topLevelItemCount(), 0);
            // The earlier list is still alive, so a callback kept from the previous window would
            // raise its size to 2 here.
            unasked->ConfirmTreePick();
            EXPECT_EQ(picks.calls.size(), 1);
            EXPECT_TRUE(IsGone(unasked));
        }
    }
}

// The counterpart of the test above: actions that must leave the list of calls empty or the window
// open. It uses SQLite alone.
TEST(TreePicker, WhatNeverPicks)
{
    PickerFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.m.error();
    {
        // A click on a check box only ticks it.
        Picks picks;
        QPointer<TreePickerWindow> w = f.Open(3, 0, picks.callback());
        ASSERT_FALSE(w.isNull());
        QTreeWidgetItem *item = Item(w, QStringLiteral("耗材"));
        ClickItem(w, item, true);
        EXPECT_EQ(item->checkState(0), Qt::Checked);
        EXPECT_TRUE(picks.calls.isEmpty());
        // Moving the current item by the program or the arrow keys neither.
        w->tree()->setCurrentItem(Item(w, QStringLiteral("文具")));
        QTest::keyClick(w->tree(), Qt::Key_Down);
        EXPECT_TRUE(picks.calls.isEmpty());
        // Ticks and moves of the current item leave the window open, which the close button below
        // depends on.
        EXPECT_FALSE(IsGone(w));
        // 关闭 calls nothing.
        w->closeButton()->click();
        EXPECT_TRUE(picks.calls.isEmpty());
        EXPECT_TRUE(IsGone(w));
    }
    {
        // Without a callback a pick leaves the window open; 确认 closes it.
        QPointer<TreePickerWindow> w = f.Open(3, 1, nullptr);
        ASSERT_FALSE(w.isNull());
        // In single choice this click would pick and close the window if there were a callback, as
        // the results test shows.
        ClickItem(w, Item(w, QStringLiteral("耗材")), false);
        EXPECT_FALSE(IsGone(w));
        w->confirmButton()->click();
        EXPECT_TRUE(IsGone(w));
    }
}

// Checks the header and tree size of each mode, then how ticking a company affects its
// departments.
TEST(TreePicker, ModesAndCompanyTicks)
{
    FOR_EACH_BACKEND(d)
    {
        PickerFixture f(d);
        ASSERT_TRUE(f.ok()) << f.m.error();
        const QList<std::pair<int, QString>> headers = {{1, QStringLiteral("资产类别")},
                                                        {2, QStringLiteral("公司部门")},
                                                        {3, QStringLiteral("物品类别")},
                                                        {7, QStringLiteral("物品分类")}};
        for (const auto &[mode, header] : headers) {
            QPointer<TreePickerWindow> w = f.Open(mode, 0, nullptr);
            ASSERT_FALSE(w.isNull());
            EXPECT_EQ(w->header()->text(), header);
            // Mode 3 has three categories and the root, so 4. Mode 2 has two companies and three
            // departments, and 6 is one more than these five rows. Mode 7 still opens with its
            // header but has an empty tree.
            EXPECT_EQ(TreeItemCount(w->tree()), mode == 7 ? 0 : mode == 2 ? 6 : 4) << mode;
            w->close();
            EXPECT_TRUE(IsGone(w));
        }
        Picks picks;
        QPointer<TreePickerWindow> w = f.Open(2, 0, picks.callback());
        ASSERT_FALSE(w.isNull());
        MaybeGrab(w, QStringLiteral("treepicker"));
        // Company 20001 is the parent of 30001 and 30002, so both take its tick. Department 30003
        // belongs to 20002 and must stay unticked, and its key must be absent from the result.
        ClickItem(w, Item(w, QStringLiteral("总公司")), true);
        EXPECT_EQ(Item(w, QStringLiteral("财务部"))->checkState(0), Qt::Checked);
        EXPECT_EQ(Item(w, QStringLiteral("仓储部"))->checkState(0), Qt::Checked);
        EXPECT_EQ(Item(w, QStringLiteral("销售部"))->checkState(0), Qt::Unchecked);
        w->ConfirmTreePick();
        ASSERT_EQ(picks.calls.size(), 1);
        EXPECT_EQ(picks.calls.at(0), QStringList({QStringLiteral("'20001','30001','30002'"),
                                                  QStringLiteral("总公司,财务部,仓储部")}));
    }
}
