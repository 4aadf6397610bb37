// Warehouses: the grants of a new warehouse (everyone, or the user and the
// grant module "Cksq.dll"), 更改授权, and the question asked with no
// transaction open.

#include "tests/basedata/baselists/baseliststest.h"
#include "tests/support/controls.h"

#include <QAbstractButton>
#include <QLabel>

using namespace baseliststest;
using basedata::BaseDataWindow;

namespace {

// Three employees besides the user's row of the fixture.
void AddEmployees(db::Connection &c)
{
    Exec(c, Q("INSERT INTO 员工信息 (编号, 名称, 离职, 允许登录) VALUES ('1000001', 'admin', 0, 1), "
              "('1000003', '李四', 0, 1), ('1000004', '王五', 1, 0)"));
}

// Adds a warehouse named `name` through the add dialog, answering the grant
// question with `answer`.
void AddWarehouse(ListFixture &f, BaseDataWindow *w, const QString &name, ui::Answer answer)
{
    testsupport::Click(w, "Button_增加");
    basedata::NameDialog *add = OpenDialog(Q("AddWarehouseWindow"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->findChild<QLabel *>(Q("标签1"))->text(), Q("提示：固定资产与低耗品的存放地点"));
    add->setName(name);
    f.boxes.ExpectMessage(Q("添加仓库成功,是否分配授权到所有员工？"), answer);
    add->Confirm();
    EXPECT_EQ(OpenDialog(Q("AddWarehouseWindow")), nullptr);
}

QStringList Grants(ListFixture &f, const QString &warehouse)
{
    return f.Column(Q("SELECT 员工编号 FROM 仓库查看权限 WHERE 仓库编号 = '") + warehouse + Q("' ORDER BY 员工编号"));
}

} // namespace

// Yes: one grant per employee row (departed ones too); the module is not run.
TEST(Warehouses, YesGrantsEveryEmployee)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddEmployees(f.c());
        InstallGrantModule(f.database().folder());
        BaseDataWindow *w = f.OpenList(6);
        ASSERT_NE(w, nullptr);
        AddWarehouse(f, w, Q("新仓"), ui::Answer::Yes);
        const QString code = Value(f.c(), Q("SELECT 编号 FROM 仓库信息 WHERE 名称 = '新仓'")).toString();
        EXPECT_EQ(Grants(f, code), (QStringList{Q("1000001"), Q("1000002"), Q("1000003"), Q("1000004")}));
        EXPECT_TRUE(GrantCalls(f.database().folder()).isEmpty());
        EXPECT_EQ(f.LogLines(), QStringList{Q("添加新仓库:新仓")});
        EXPECT_FALSE(MainConnection.InTransaction());
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// No: the user's grant only, then the module once with the warehouse's
// number and name; without the module its failure message.
TEST(Warehouses, NoGrantsTheUserAndRunsTheModule)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        AddEmployees(f.c());
        InstallGrantModule(f.database().folder());
        BaseDataWindow *w = f.OpenList(6);
        ASSERT_NE(w, nullptr);
        AddWarehouse(f, w, Q("北京仓"), ui::Answer::No);
        const QString code = Value(f.c(), Q("SELECT 编号 FROM 仓库信息 WHERE 名称 = '北京仓'")).toString();
        EXPECT_EQ(Grants(f, code), QStringList{Q("1000002")});
        EXPECT_EQ(GrantCalls(f.database().folder()), QStringList{code + Q("|北京仓")});

        QFile::remove(f.database().folder() + Q("/Cksq.dll"));
        const QString path = f.database().folder() + Q("/Cksq.dll");
        testsupport::Click(w, "Button_增加");
        basedata::NameDialog *add = OpenDialog(Q("AddWarehouseWindow"));
        ASSERT_NE(add, nullptr);
        add->setName(Q("上海仓"));
        f.boxes.ExpectMessage(Q("添加仓库成功,是否分配授权到所有员工？"), ui::Answer::No);
        f.boxes.ExpectMessage(Q("加载程序模块失败：") + path, ui::Answer::OK);
        add->Confirm();
        EXPECT_EQ(Grants(f, Value(f.c(), Q("SELECT 编号 FROM 仓库信息 WHERE 名称 = '上海仓'")).toString()),
                  QStringList{Q("1000002")});
        EXPECT_TRUE(f.boxes.Clean());
    }
}

// While the question is open no transaction is held: another workstation
// writes at once.
TEST(Warehouses, QuestionHoldsNoTransaction)
{
    FOR_EACH_BACKEND(dialect)
    {
        ListFixture f(dialect);
        ASSERT_TRUE(f.ok()) << f.error();
        auto second = f.database().openSecond();
        ASSERT_TRUE(second);
        BaseDataWindow *w = f.OpenList(6);
        ASSERT_NE(w, nullptr);
        testsupport::Click(w, "Button_增加");
        basedata::NameDialog *add = OpenDialog(Q("AddWarehouseWindow"));
        ASSERT_NE(add, nullptr);
        add->setName(Q("新仓"));
        bool asked = false;
        bool openTransaction = true;
        bool otherWrote = false;
        const ui::MessageHook previous = ui::SetMessageHook([&](const ui::MessageRequest &r) {
            asked = r.text == Q("添加仓库成功,是否分配授权到所有员工？");
            openTransaction = MainConnection.InTransaction();
            otherWrote = second->Execute(Q("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES ('80777', '1000009')"));
            return ui::Answer::Yes;
        });
        add->Confirm();
        ui::SetMessageHook(previous);
        EXPECT_TRUE(asked);
        EXPECT_FALSE(openTransaction);
        EXPECT_TRUE(otherWrote) << S(second->ErrorDescription());
        second->Close();
    }
}

// 更改授权 needs 91 and hands the name in the box to the module; the dialog
// stays open.
TEST(Warehouses, ChangeGrants)
{
    for (const bool granted : {false, true}) {
        ListFixture f(db::Dialect::SQLite, granted ? AllListCodes() : Q("6"));
        ASSERT_TRUE(f.ok()) << f.error();
        Exec(f.c(), Q("INSERT INTO 仓库信息 (编号, 名称) VALUES ('80001', '主仓')"));
        InstallGrantModule(f.database().folder());
        BaseDataWindow *w = f.OpenList(6);
        ASSERT_NE(w, nullptr);
        w->listGrid()->Row(1);
        testsupport::Click(w, "Button_修改");
        basedata::NameDialog *edit = OpenDialog(Q("EditWarehouseWindow"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->windowTitle(), Q("修改仓库"));
        EXPECT_EQ(edit->name(), Q("主仓"));
        edit->setName(Q("主仓(未存)"));
        if (!granted)
            f.boxes.ExpectMessage(Q("权限不足,如工作需要,请联系管理员进行分配！"), ui::Answer::OK);
        testsupport::Click(edit, "按钮3");
        EXPECT_EQ(GrantCalls(f.database().folder()),
                  granted ? QStringList{Q("80001|主仓(未存)")} : QStringList());
        EXPECT_EQ(OpenDialog(Q("EditWarehouseWindow")), edit);
        EXPECT_EQ(Value(f.c(), Q("SELECT 名称 FROM 仓库信息")).toString(), Q("主仓"));
        EXPECT_TRUE(f.boxes.Clean());
    }
}
