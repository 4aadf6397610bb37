// The roads a user takes: from the warehouse main window's menu items and
// picture buttons (found by objectName) through the base-data and partner
// windows to the stored rows, and from "物品出库" to a picked partner.

#include "basedata/basedatakinds.h"
#include "basedata/basedatawindows.h"
#include "basedata/permissionsettingswindow.h"
#include "basedata/partnerwindow.h"
#include "components/db/sqlvalues.h"
#include "services/changenotifier.h"
#include "services/failuretext.h"
#include "services/permissions.h"
#include "shell/warehousemainwindow.h"
#include "tests/basedata/baselists/baseliststest.h"
#include "tests/documents/entry/entrytesthelpers.h"
#include "tests/support/controls.h"
#include "tests/support/pgrelay.h"
#include "tests/support/pinnedlists.h"
#include "widgets/itemlistview.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QScopeGuard>
#include <QTableView>

namespace {

using baseliststest::ListFixture;
using baseliststest::OpenDialog;
using baseliststest::RowOf;
using basedata::BaseDataWindow;

using baseliststest::Q;
using baseliststest::S;

void Activate(QWidget &window, const QString &name)
{
    if (auto *action = window.findChild<QAction *>(name))
        return action->trigger();
    auto *button = window.findChild<QAbstractButton *>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
}

BaseDataWindow *LoadedList()
{
    return qobject_cast<BaseDataWindow *>(ui::LoadedWindow(basedata::BaseDataWindowClass()));
}

// A click on a navigation item, where the user clicks.
void ClickNavigation(BaseDataWindow *w, const QString &text)
{
    ItemListView *nav = w->navigation();
    for (const ListItem &item : nav->Items())
        if (item.caption == text) {
            const QPoint centre((item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2);
            QTest::mouseClick(nav, Qt::LeftButton, {}, centre);
            return;
        }
    ADD_FAILURE() << "no navigation item " << text.toStdString();
}

// 基础数据 › 基础资料, then 物品单位 in its navigation: the window shown
// (null when none opened).
BaseDataWindow *OpenUnitsFromTheMenu(WarehouseMainWindow &main)
{
    Activate(main, Q("基础数据/基础资料"));
    BaseDataWindow *w = LoadedList();
    EXPECT_NE(w, nullptr);
    if (!w)
        return nullptr;
    w->show();
    EXPECT_EQ(w->currentKind()->text, Q("操作方式"));
    ClickNavigation(w, Q("物品单位"));
    EXPECT_EQ(w->listCaption()->text(), Q("　物品单位设置"));
    return w;
}

} // namespace

// 基础数据 › 基础资料, 物品单位: a unit added, renamed and deleted.
TEST(MenuRoad, UnitFromTheMenu)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        WarehouseMainWindow main;
        BaseDataWindow *w = OpenUnitsFromTheMenu(main);
        ASSERT_NE(w, nullptr);

        testsupport::Click(w, "Button_增加");
        basedata::NameDialog *add = OpenDialog(Q("AddUnitWindow"));
        ASSERT_NE(add, nullptr);
        add->nameBox()->setText(Q("箱"));
        testsupport::Click(add, "按钮1");
        EXPECT_EQ(f.Column(Q("SELECT 名称 FROM 单位信息")), QStringList{Q("箱")});

        w->listGrid()->Row(RowOf(w->listGrid(), Q("箱")));
        testsupport::Click(w, "Button_修改");
        basedata::NameDialog *edit = OpenDialog(Q("EditUnitWindow"));
        ASSERT_NE(edit, nullptr);
        edit->nameBox()->setText(Q("大箱"));
        testsupport::Click(edit, "按钮1");
        EXPECT_EQ(f.Column(Q("SELECT 名称 FROM 单位信息")), QStringList{Q("大箱")});

        w->listGrid()->ToggleCheck(RowOf(w->listGrid(), Q("大箱")), 0);
        f.boxes.ExpectMessage(Q("确定要删除已经选中的数据吗？"), ui::Answer::Yes);
        testsupport::Click(w, "Button_删除");
        EXPECT_TRUE(f.Column(Q("SELECT 名称 FROM 单位信息")).isEmpty());
        EXPECT_EQ(f.LogLines(), (QStringList{Q("添加新单位:箱"), Q("修改物品单位信息:箱->大箱"),
                                             Q("删除基础资料信息中的单位信息大箱")}));
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// 基础数据 › 基础资料, 物品单位, with names that show nothing (every
// invisible character alone): each closes the add dialog without writing, a
// rename to it is refused with "名称不能为空！"; a name wrapped in invisible
// characters is stored without them, a filler inside a name and an emoji's
// variation selector with it.
TEST(MenuRoad, InvisibleUnitNamesFromTheMenu)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        WarehouseMainWindow main;
        BaseDataWindow *w = OpenUnitsFromTheMenu(main);
        ASSERT_NE(w, nullptr);

        for (const QString &blank : testsupport::InvisibleNames()) {
            SCOPED_TRACE(blank.toStdString());
            testsupport::Click(w, "Button_增加");
            basedata::NameDialog *add = OpenDialog(Q("AddUnitWindow"));
            ASSERT_NE(add, nullptr);
            add->nameBox()->setText(blank);
            testsupport::Click(add, "按钮1");
            EXPECT_EQ(OpenDialog(Q("AddUnitWindow")), nullptr);
        }
        EXPECT_TRUE(f.Column(Q("SELECT 名称 FROM 单位信息")).isEmpty());

        testsupport::Click(w, "Button_增加");
        basedata::NameDialog *add = OpenDialog(Q("AddUnitWindow"));
        ASSERT_NE(add, nullptr);
        add->nameBox()->setText(QChar(0x200B) + Q("\t箱") + QChar(0x00A0) + QChar(0xFEFF));
        testsupport::Click(add, "按钮1");
        EXPECT_EQ(f.Column(Q("SELECT 名称 FROM 单位信息")), QStringList{Q("箱")});
        // A filler inside a name and a variation selector after its
        // character are the name's own.
        const QString filled = Q("仓") + QChar(0x3164) + Q("库"), heart = Q("❤") + QChar(0xFE0F);
        for (const QString &name : {filled, heart}) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last dialog is gone
            testsupport::Click(w, "Button_增加");
            add = OpenDialog(Q("AddUnitWindow"));
            ASSERT_NE(add, nullptr);
            add->nameBox()->setText(QChar(0x3164) + name + Q(" "));
            testsupport::Click(add, "按钮1");
        }
        EXPECT_EQ(f.Column(Q("SELECT 名称 FROM 单位信息 ORDER BY 编号")), (QStringList{Q("箱"), filled, heart}));

        w->listGrid()->Row(RowOf(w->listGrid(), Q("箱")));
        testsupport::Click(w, "Button_修改");
        basedata::NameDialog *edit = OpenDialog(Q("EditUnitWindow"));
        ASSERT_NE(edit, nullptr);
        for (const QString &blank : testsupport::InvisibleNames()) {
            SCOPED_TRACE(blank.toStdString());
            edit->nameBox()->setText(blank);
            f.boxes.ExpectMessage(Q("名称不能为空！"), ui::Answer::OK);
            testsupport::Click(edit, "按钮1");
            EXPECT_EQ(OpenDialog(Q("EditUnitWindow")), edit);
        }
        EXPECT_EQ(f.Column(Q("SELECT 名称 FROM 单位信息 ORDER BY 编号")), (QStringList{Q("箱"), filled, heart}));
        EXPECT_EQ(f.LogLines(), (QStringList{Q("添加新单位:箱"), Q("添加新单位:") + filled, Q("添加新单位:") + heart}));
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// 基础数据 › 基础资料: the 编号 of a row added (units "4…", sources "7…",
// positions "9…") shows whole in its column, on a desktop whose font is a
// little larger than the usual 9 points.
TEST(MenuRoad, AddedRowsShowTheirCodesWhole)
{
    ListFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    const QFont usual = QApplication::font();
    QFont larger = usual;
    larger.setPointSizeF(11);
    QApplication::setFont(larger);
    const auto restore = qScopeGuard([&usual] { QApplication::setFont(usual); });
    WarehouseMainWindow main;
    Activate(main, Q("基础数据/基础资料"));
    BaseDataWindow *w = LoadedList();
    ASSERT_NE(w, nullptr);
    w->show();
    grid::FlexGrid *g = w->listGrid();
    const QFontMetrics metrics(g->view()->font());
    // The text of a cell is drawn 4 pixels in from each side of its column.
    const auto expectWhole = [&](int row, int col) {
        const QString text = g->TextMatrix(row, col);
        EXPECT_LE(metrics.horizontalAdvance(text), g->view()->columnWidth(col) - 8) << S(text);
    };
    struct Case {
        const char *item, *add, *name;
    };
    for (const Case &c : {Case{"物品单位", "AddUnitWindow", "箱"}, Case{"资产来源", "AddAssetSourceWindow", "购置"},
                          Case{"职务设置", "AddPositionWindow", "经理"}}) {
        SCOPED_TRACE(c.item);
        ClickNavigation(w, Q(c.item));
        testsupport::Click(w, "Button_增加");
        basedata::NameDialog *add = OpenDialog(Q(c.add));
        ASSERT_NE(add, nullptr);
        add->nameBox()->setText(Q(c.name));
        testsupport::Click(add, "按钮1");
        const int row = RowOf(g, Q(c.name));
        ASSERT_GT(row, 0);
        EXPECT_GE(g->TextMatrix(row, 1).size(), 5);
        expectWhole(row, 1);
    }
    EXPECT_TRUE(f.boxes.Clean());
}

// 超级按钮14 (存放地点): a warehouse added with "是" shows at once in
// "物品出库" of another user.
TEST(MenuRoad, NewWarehouseForEveryUser)
{
    FOR_EACH_BACKEND(dialect)
    {
        entrytest::EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        basedata::RegisterBaseDataWindows();
        db::Connection &c = f.t.connection();
        entrytest::Exec(c, Q("UPDATE 员工信息 SET 权限 = '6$59'"));
        entrytest::Exec(c, Q("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录, 权限) VALUES "
                             "('1000009', '李四', 0, 1, '59')"));
        {
            WarehouseMainWindow main;
            Activate(main, Q("超级按钮14"));
            BaseDataWindow *w = LoadedList();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->currentKind()->text, Q("存放地点"));
            testsupport::Click(w, "Button_增加");
            basedata::NameDialog *add = OpenDialog(Q("AddWarehouseWindow"));
            ASSERT_NE(add, nullptr);
            add->setName(Q("新仓"));
            f.boxes.ExpectMessage(Q("添加仓库成功,是否分配授权到所有员工？"), ui::Answer::Yes);
            add->Confirm();
            ListFixture::CloseAll();
        }
        登录信息.员工 = {Q("1000009"), Q("李四")};
        EntryWindow *out = f.OpenOut();
        ASSERT_NE(out, nullptr);
        QStringList names;
        QComboBox *warehouses = entrytest::Combo(out, "CB_仓库");
        for (int i = 0; i < warehouses->count(); ++i)
            names << warehouses->itemText(i);
        EXPECT_TRUE(names.contains(Q("新仓"))) << names.join(Q(",")).toStdString();
    }
}

// An open 仓库管理 › 物品入库 › 其它入库 follows what is added meanwhile: an
// in-method (基础资料), a warehouse granted to every user (超级按钮14) and a
// partner show in its lists at once, and the user's choices stay.
TEST(MenuRoad, OpenStockInWindowFollowsTheBaseLists)
{
    FOR_EACH_BACKEND(dialect)
    {
        entrytest::EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        basedata::RegisterBaseDataWindows();
        entrytest::Exec(f.t.connection(), Q("UPDATE 员工信息 SET 权限 = '1$6$55'"));
        const auto texts = [](QComboBox *combo) {
            QStringList names;
            for (int i = 0; combo && i < combo->count(); ++i)
                names << combo->itemText(i);
            return names;
        };
        WarehouseMainWindow main;
        Activate(main, Q("仓库管理/物品入库/其它入库"));
        auto *stockIn = qobject_cast<EntryWindow *>(ui::LoadedWindow(Q("StockInWindow")));
        ASSERT_NE(stockIn, nullptr);
        QComboBox *warehouses = entrytest::Combo(stockIn, "CB_仓库");
        QComboBox *methods = entrytest::Combo(stockIn, "CB_方式");
        QComboBox *partners = entrytest::Combo(stockIn, "CB_供应商");
        ASSERT_TRUE(warehouses && methods && partners);
        entrytest::Choose(stockIn, "CB_仓库", entrytest::kSecond);
        entrytest::Choose(stockIn, "CB_方式", entrytest::kMethodIn2);
        entrytest::Choose(stockIn, "CB_供应商", entrytest::kSupplier);
        EXPECT_EQ(texts(warehouses), (QStringList{Q("主仓"), Q("副仓")}));
        EXPECT_EQ(texts(methods), (QStringList{Q("采购入库"), Q("赠送入库")}));
        const QStringList partnersBefore = texts(partners);

        Activate(main, Q("基础数据/基础资料"));
        BaseDataWindow *lists = LoadedList();
        ASSERT_NE(lists, nullptr);
        EXPECT_EQ(lists->currentKind()->text, Q("操作方式"));
        testsupport::Click(lists, "Button_增加");
        basedata::NameDialog *method = OpenDialog(Q("AddInOutMethodWindow"));
        ASSERT_NE(method, nullptr);
        method->setName(Q("团购入库"));
        method->setChecked(true);
        method->Confirm();
        ListFixture::CloseAll();

        Activate(main, Q("超级按钮14"));
        lists = LoadedList();
        ASSERT_NE(lists, nullptr);
        testsupport::Click(lists, "Button_增加");
        basedata::NameDialog *warehouse = OpenDialog(Q("AddWarehouseWindow"));
        ASSERT_NE(warehouse, nullptr);
        warehouse->setName(Q("新仓"));
        f.boxes.ExpectMessage(Q("添加仓库成功,是否分配授权到所有员工？"), ui::Answer::Yes);
        warehouse->Confirm();
        ListFixture::CloseAll();

        // A partner saved in its editor, which tells its change.
        entrytest::Exec(f.t.connection(), Q("INSERT INTO 供应商信息 (编号, 名称, 级别, 上级) VALUES ('150009', '新伙伴', 1, '150000')"));
        NotifyBaseDataChanged(Q("供应商信息"));

        EXPECT_EQ(texts(warehouses), (QStringList{Q("主仓"), Q("副仓"), Q("新仓")}));
        EXPECT_EQ(warehouses->currentText(), Q("副仓"));
        EXPECT_EQ(texts(methods), (QStringList{Q("采购入库"), Q("赠送入库"), Q("团购入库")}));
        EXPECT_EQ(methods->currentText(), Q("赠送入库"));
        EXPECT_EQ(texts(partners), partnersBefore + QStringList{Q("新伙伴")});
        EXPECT_EQ(partners->currentText(), Q("O'Brien 商行"));
    }
}

// 合作伙伴 in "物品出库" picks a partner while a browse "合作伙伴资料" is open;
// the save stores it as 供应商编号.
TEST(MenuRoad, PartnerPickedInStockOut)
{
    FOR_EACH_BACKEND(dialect)
    {
        entrytest::EntryFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        basedata::RegisterBaseDataWindows();
        WarehouseMainWindow main;
        Activate(main, Q("基础数据/合作伙伴"));
        auto *browse = qobject_cast<basedata::PartnerWindow *>(ui::LoadedWindow(basedata::PartnerWindowClass()));
        ASSERT_NE(browse, nullptr);

        EntryWindow *out = f.OpenOut();
        ASSERT_NE(out, nullptr);
        const QString number = entrytest::Edit(out, "Edit_单号")->text();
        entrytest::Choose(out, "CB_仓库", entrytest::kMain);
        entrytest::Choose(out, "CB_方式", entrytest::kMethodOut);
        out->AddPickedStockRow(entrytest::Batch(Q("13000010"), Q("红茶"), Q("12"), Q("B1"), Q("10"), Q("特级")));
        EXPECT_TRUE(entrytest::EditCell(out, 1, "数量", Q("3")));

        entrytest::Control<QAction>(out, "合作伙伴")->trigger();
        auto *picker =
            qobject_cast<basedata::PartnerWindow *>(ui::LoadedWindow(basedata::PartnerPickerWindowClass()));
        ASSERT_NE(picker, nullptr);
        EXPECT_NE(picker, browse);
        EXPECT_EQ(picker->parentWidget(), out);
        picker->show();
        QTableView *view = picker->partnerGrid()->view();
        const int row = RowOf(picker->partnerGrid(), Q("远方公司"), 1);
        ASSERT_GT(row, 0);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->visualRect(view->model()->index(row - 1, 1)).center());
        EXPECT_EQ(entrytest::Edit(out, "Edit_收货方")->text(), Q("远方公司"));
        EXPECT_TRUE(browse->isVisible() || !browse->isPicker());

        f.boxes.ExpectMessage(Q("请确认本次出库明细是否正确,继续请点击是。"), ui::Answer::Yes);
        f.boxes.ExpectMessage(Q("出库单据保存成功！"), ui::Answer::OK);
        EXPECT_TRUE(out->SaveDocument());
        EXPECT_EQ(f.Rows(Q("SELECT 供应商编号 FROM 库单信息 WHERE 编号 = '") + number + Q("'")),
                  QStringList{Q("150002")});
        ListFixture::CloseAll();
    }
}

// 基础数据 › 基础资料: every list asks for the code "Access.list" gives it
// under 基础资料 (where its navigation text begins with the right's
// caption), not for its item number - an eleventh list would otherwise be
// gated by 11, 增加固定资产. Without its code 增加 is refused and opens
// nothing; with it alone the add dialog opens.
TEST(MenuRoad, EachBaseListAsksForTheCodeAccessListGivesIt)
{
    const std::vector<AccessListItem> access = ReadAccessList(QStringLiteral(VEDARUD_ACCESS_LIST));
    int heading = -1;
    for (size_t i = 0; i < access.size(); ++i)
        if (access[i].marked && access[i].text == Q(">基础资料"))
            heading = int(i);
    ASSERT_GE(heading, 0);
    std::vector<const AccessListItem *> rights;
    QStringList codes;
    for (const AccessListItem &item : access)
        if (item.parent == heading) {
            rights.push_back(&item);
            codes << QString::number(item.value);
        }
    ASSERT_FALSE(rights.empty());

    ListFixture f(db::Dialect::SQLite);
    ASSERT_TRUE(f.ok()) << f.error();
    WarehouseMainWindow main;
    Activate(main, Q("基础数据/基础资料"));
    BaseDataWindow *w = LoadedList();
    ASSERT_NE(w, nullptr);
    w->show();
    const auto grant = [&f](const QStringList &held) {
        Exec(f.c(), Q("UPDATE 员工信息 SET 权限 = ? WHERE 编号 = ?"), {held.join(u'$'), 登录信息.员工.编号});
    };
    QStringList gated;
    for (const basedata::BaseDataKind &kind : basedata::BaseDataKinds()) {
        if (kind.permission.isEmpty())
            continue; // 使用部门: no list of its own
        SCOPED_TRACE(S(kind.text));
        const AccessListItem *right = nullptr;
        for (const AccessListItem *item : rights)
            if (kind.text.startsWith(item->text)) {
                EXPECT_EQ(right, nullptr) << "two rights name the list";
                right = item;
            }
        ASSERT_NE(right, nullptr) << "no right of 基础资料 names the list";
        EXPECT_EQ(kind.permission, QString::number(right->value));
        gated << kind.permission;
        if (!kind.isList() || !kind.buttonsShown)
            continue;

        ClickNavigation(w, kind.text);
        QStringList others = codes;
        others.removeAll(kind.permission);
        grant(others + QStringList{Q("11")});
        f.boxes.ExpectMessage(PermissionDeniedText(), ui::Answer::OK);
        testsupport::Click(w, "Button_增加");
        EXPECT_EQ(OpenDialog(kind.addDialog.className), nullptr);

        grant({kind.permission});
        testsupport::Click(w, "Button_增加");
        basedata::NameDialog *add = OpenDialog(kind.addDialog.className);
        ASSERT_NE(add, nullptr);
        add->close();
    }
    // The lists with their rights as they have always been.
    QStringList pinnedRights;
    for (const pinned::BaseList &list : pinned::kBaseLists)
        if (list.right)
            pinnedRights << Q(list.right);
    EXPECT_EQ(gated, pinnedRights);
    // Every right of 基础资料 gates one list.
    gated.sort();
    codes.sort();
    EXPECT_EQ(gated, codes);
    EXPECT_TRUE(f.boxes.Clean());
}

// 基础数据 › 基础资料, 物品单位: a rename (one UPDATE sent on its own), its
// system-log line, and a permission change (one transaction), each whose
// answer is lost in each way of testsupport::LostWay. The rename and the
// permissions are told as saved, as not saved with nothing stored, or as not
// known naming the record. A log line that was not stored is written once
// more on the new session; one whose outcome is not known shows the
// provider's text, and the rename stands.
TEST(MenuRoad, WritesWhoseAnswerWasLostSayWhatIsStored)
{
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    using testsupport::LostWay;
    ListFixture f(db::Dialect::PostgreSQL);
    ASSERT_TRUE(f.ok()) << f.error();
    Exec(f.c(), Q("INSERT INTO 单位信息 (编号, 名称) VALUES ('U1', '单位0')"));
    testsupport::PgRelay relay(f.database().target());
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(MainConnection.OpenTarget(relay.Through(f.database().target())));
    WarehouseMainWindow main;
    BaseDataWindow *w = OpenUnitsFromTheMenu(main);
    ASSERT_NE(w, nullptr);
    const QString editFailure = w->currentKind()->editFailure;
    const QString reason = Q("server closed the connection unexpectedly");
    const auto stored = [&](const QString &sql) { return testsupport::QueryRows(f.c(), sql); };
    QString name = Q("单位0");
    // The rename's UPDATE, then the log line's INSERT, each sent on its own:
    // cut before the answer and after its first row (or the end of its
    // first statement), before the server said that it ended.
    for (const bool logLine : {false, true}) {
        const std::vector<testsupport::LostPlace> places = testsupport::LostPlaces();
        for (size_t p = 0; p < places.size(); ++p) {
            SCOPED_TRACE(std::string(logLine ? "the log line, " : "the rename, ")
                         + testsupport::LostPlaceName(places[p]));
            const QString renamed = Q("单位%1%2").arg(int(logLine)).arg(p, 2, 10, QLatin1Char('0'));
            // The log names the name the list shows.
            const QString log = Q("修改物品单位信息:") + w->rowName(1) + Q("->") + renamed;
            ASSERT_EQ(w->listGrid()->Rows(), 2) << "the one unit";
            w->listGrid()->Row(1);
            testsupport::Click(w, "Button_修改");
            basedata::NameDialog *edit = OpenDialog(Q("EditUnitWindow"));
            ASSERT_NE(edit, nullptr);
            edit->nameBox()->setText(renamed);
            const testsupport::LostWayScope lost(relay, places[p].way,
                                                 logLine ? log.toUtf8() : (Q("'") + renamed + Q("'")).toUtf8(),
                                                 places[p].at);
            const bool boxed = logLine ? lost.Unknown() : !lost.Succeeds();
            if (boxed)
                f.boxes.ExpectMessage(ui::Answer::OK);
            testsupport::Click(edit, "按钮1");
            EXPECT_TRUE(relay.CutDone());
            EXPECT_TRUE(f.boxes.Clean()) << S(f.boxes.Problems().join(u'\n'));
            const bool renameStored = logLine || lost.Stored();
            EXPECT_EQ(stored(Q("SELECT 名称 FROM 单位信息 WHERE 编号 = 'U1'")),
                      QStringList{renameStored ? renamed : name});
            EXPECT_EQ(stored(Q("SELECT COUNT(*) FROM 系统日志 WHERE 操作事件 = %1").arg(db::SqlQuote(log))),
                      QStringList{logLine || lost.Succeeds() ? Q("1") : Q("0")})
                << "the log line once, when the rename is told as done";
            if (boxed) {
                const QString said = f.boxes.LastMessageText();
                if (logLine) {
                    EXPECT_TRUE(said.contains(reason)) << S(said);
                } else {
                    const QString line = lost.Unknown()
                        ? UnknownOutcomeText(WriteAction{WriteKind::BaseDataEdit, Q("物品单位 ") + renamed}, QString())
                        : LostSessionLine();
                    EXPECT_TRUE(said.startsWith(editFailure + Q("\r\n") + line + Q("\r\n"))) << S(said);
                    EXPECT_TRUE(said.contains(reason)) << S(said);
                }
            }
            if (renameStored)
                name = renamed;
            if (ui::LoadedWindow(Q("EditUnitWindow")))
                ui::UnloadWindow(Q("EditUnitWindow"));
            f.boxes.Clear();
        }
    }

    // 权限设置 of an employee: one transaction.
    RegisterPermissionSettingsWindow();
    for (const LostWay way : testsupport::kLostWays) {
        SCOPED_TRACE(std::string("the permissions, ") + testsupport::LostWayName(way));
        Exec(f.c(), Q("UPDATE 员工信息 SET 商品权限 = NULL, 可搜隐藏商品 = 0 WHERE 编号 = '1000002'"));
        auto *rights = qobject_cast<PermissionSettingsWindow *>(
            ui::OpenWindow(Q("PermissionSettingsWindow"), ui::OpenMode::Modeless, nullptr,
                           ui::WindowArgs(PermissionSettingsArgs{{Q("1000002"), Q("张三")}}))
                .window.data());
        ASSERT_NE(rights, nullptr);
        auto *search = rights->findChild<QCheckBox *>();
        ASSERT_NE(search, nullptr);
        search->setChecked(true);
        const testsupport::LostWayScope lost(relay, way);
        f.boxes.ExpectMessage(ui::Answer::OK);
        testsupport::Click(rights, "Button_保存设置");
        EXPECT_TRUE(relay.CutDone());
        EXPECT_EQ(stored(Q("SELECT 可搜隐藏商品 FROM 员工信息 WHERE 编号 = '1000002'")),
                  QStringList{lost.Stored() ? Q("1") : Q("0")});
        const QString said = f.boxes.LastMessageText();
        if (lost.Succeeds()) {
            EXPECT_EQ(said, Q("用户权限设置成功."));
        } else {
            const QString line = lost.Unknown()
                ? UnknownOutcomeText(WriteAction{WriteKind::PermissionChange, Q("张三")}, QString())
                : LostSessionLine();
            EXPECT_TRUE(said.startsWith(Q("保存事务失败.\r\n") + line + Q("\r\n"))) << S(said);
            EXPECT_TRUE(said.contains(reason)) << S(said);
        }
        f.boxes.Clear();
        ui::UnloadWindow(Q("PermissionSettingsWindow"));
    }
    EXPECT_EQ(UnknownOutcomeText(WriteAction{WriteKind::PermissionChange, Q("张三")}, QString()),
              Q("与数据库的连接中断，无法确认员工张三的权限是否已保存，请核对后再操作。"));
}
