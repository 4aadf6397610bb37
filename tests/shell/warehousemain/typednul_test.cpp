// A NUL character pasted into a field never stays there. The table holds
// the fields of the windows that once kept one - the sign-in, the password
// change, the report designer, the search boxes of 单据查询, 我的单据,
// 库存状况, the goods window and the goods picker, and the asset picture
// window - each window opened the way the program opens it (the main
// window's menu item or picture button by objectName, the start-up, the
// picker request, the asset window's opener).

#include "assets/asseteditwindow.h"
#include "basedata/goodspicker.h"
#include "shell/startup.h"
#include "shell/warehousemainwindow.h"
#include "tests/shell/warehousemain/warehousetest.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

using namespace warehousetest;

namespace {

QString T(const char *text) { return QString::fromUtf8(text); }

// Triggers a menu item or clicks a picture button by its objectName.
void Activate(QWidget &window, const char *name)
{
    if (auto *action = window.findChild<QAction *>(T(name)))
        action->trigger();
    else if (auto *button = window.findChild<QAbstractButton *>(T(name)))
        button->click();
    else
        ADD_FAILURE() << "no menu item or button " << name;
}

// Pastes `text` into a field from the clipboard, as a user pastes it; the
// field's text afterwards.
QString PasteInto(QWidget *field, const QString &text)
{
    QApplication::clipboard()->setText(text);
    if (auto *combo = qobject_cast<QComboBox *>(field))
        field = combo->lineEdit();
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->clear();
        edit->paste();
        return edit->text();
    }
    if (auto *box = qobject_cast<QPlainTextEdit *>(field)) {
        box->clear();
        box->paste();
        return box->toPlainText();
    }
    ADD_FAILURE() << "no text field " << field->objectName().toStdString();
    return QString();
}

} // namespace

TEST(TypedNul, APastedNulStaysInNoFieldOfAnyWindow)
{
    Fixture f;
    ASSERT_TRUE(f.ok()) << f.error();
    f.SetPermissions({T("27"), T("34"), T("37")});
    RegisterProgramWindows();
    WarehouseMainWindow main;
    main.show();
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);

    // The query windows open their lists from the criteria window.
    const auto listFrom = [&main](const char *opener) {
        return [&main, opener] {
            Activate(main, opener);
            if (QWidget *criteria = ui::LoadedWindow(T("DocumentQueryWindow")))
                if (auto *query = criteria->findChild<QAbstractButton *>(T("Button_查询")))
                    query->click();
        };
    };
    struct Case {
        const char *window; // its class name in the registry
        std::function<void()> open;
        std::vector<const char *> fields;
    };
    const Case cases[] = {
        {"LoginWindow", [] { ui::OpenWindow(T("LoginWindow"), ui::OpenMode::Modal); },
         {"Edit_用户名", "CB_登录记录", "Edit_密码"}},
        {"ChangePasswordWindow", [&main] { Activate(main, "系统管理/修改密码"); },
         {"Edit_原密码", "Edit_新密码", "Edit_确认密码"}},
        {"ReportDesignerWindow", [&main] { Activate(main, "报表中心/报表模板设计器"); }, {"title", "query"}},
        {"DocumentBrowserWindow", listFrom("仓库管理/单据查询"), {"Edit_搜索"}},
        {"MyDocumentsWindow", listFrom("超级按钮48"), {"Edit_搜索"}},
        {"StockStatusWindow", [&main] { Activate(main, "仓库管理/查看库存"); }, {"Edit_搜索"}},
        {"GoodsWindow", [&main] { Activate(main, "基础数据/物品信息"); }, {"Edit_搜索"}},
        {"GoodsPickerWindow", [&main] { basedata::OpenGoodsPicker(&main, [](const QStringList &) {}); },
         {"Edit_搜索"}},
        {"AssetPictureWindow",
         [] { ui::OpenWindow(T(assets::kAssetPictureWindow), ui::OpenMode::Modal); },
         {"Edit_图片路径", "Edit_图片说明"}},
    };
    const QString pasted = T("甲") + QChar(0) + T("乙") + QChar(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        c.open();
        QWidget *window = ui::LoadedWindow(T(c.window));
        ASSERT_NE(window, nullptr);
        for (const char *name : c.fields) {
            SCOPED_TRACE(name);
            auto *field = window->findChild<QWidget *>(T(name));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(PasteInto(field, pasted), T("甲乙"));
        }
        ui::UnloadWindow(T(c.window));
        ui::UnloadWindow(T("DocumentQueryWindow"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
