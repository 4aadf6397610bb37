/*
 * Builds a dialog with three masked password boxes and changes the signed-in user's password in
 * the database. The OK button runs ChangePassword, which compares the two new entries, lets
 * VerifyLogin check the old password, and then updates the employee's row with the new digest. A
 * step that fails leaves the window open with its texts; success is logged and closes it. Name and
 * number come from the global 登录信息, so a sign-in must have filled that first.
 */
#include "shell/changepasswordwindow.h"

#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "services/password.h"
#include "services/systemlog.h"
#include "shell/loginwindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// These pointers do not own the controls: each one is a child of the dialog, and Qt deletes it
// with its parent.
struct ChangePasswordWindow::Private {
    QLabel *hint = nullptr;
    QLineEdit *oldPassword = nullptr;
    QLineEdit *newPassword = nullptr;
    QLineEdit *confirmation = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};

ChangePasswordWindow::ChangePasswordWindow(QWidget *parent)
    : QDialog(parent), d(std::make_unique<Private>())
{
    setWindowTitle(QStringLiteral("修改登录密码"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    d->hint = new QLabel(QStringLiteral("操作员：") + 登录信息.员工.名称, this);
    d->hint->setObjectName(QStringLiteral("Label_提示"));

    auto makePasswordBox = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(180);
        return edit;
    };
    d->oldPassword = makePasswordBox(QStringLiteral("Edit_原密码"));
    d->newPassword = makePasswordBox(QStringLiteral("Edit_新密码"));
    d->confirmation = makePasswordBox(QStringLiteral("Edit_确认密码"));

    d->ok = new QPushButton(QStringLiteral("确定"), this);
    d->ok->setObjectName(QStringLiteral("Button_确定"));
    d->cancel = new QPushButton(QStringLiteral("取消"), this);
    d->cancel->setObjectName(QStringLiteral("Button_取消"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a password box
    // would then press one of them.
    d->ok->setAutoDefault(false);
    d->cancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("原 密 码："), d->oldPassword);
    form->addRow(QStringLiteral("新 密 码："), d->newPassword);
    form->addRow(QStringLiteral("确认密码："), d->confirmation);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(d->ok);
    buttons->addWidget(d->cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(d->hint);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The window keeps to the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(d->ok, &QPushButton::clicked, this, [this] { ChangePassword(); });
    connect(d->cancel, &QPushButton::clicked, this, [this] { Button_取消_Click(); });
    d->oldPassword->setFocus(Qt::OtherFocusReason);
}

// Defined here because unique_ptr needs the complete Private type to delete it.
ChangePasswordWindow::~ChangePasswordWindow() = default;

void ChangePasswordWindow::ChangePassword()
{
    // Compared first, so a typing mistake is reported without a query.
    if (d->newPassword->text() != d->confirmation->text()) {
        ui::MsgBox(QStringLiteral("新密码两次输入不一致，请重新输入！"), QString(),
                   ui::Icon::Information);
        return;
    }
    // VerifyLogin overwrites its password argument with the digest, so it gets a copy. The null
    // pointer and false say that the employee number is not wanted.
    QString oldPassword = d->oldPassword->text();
    if (!VerifyLogin(登录信息.员工.名称, oldPassword, nullptr, false)) {
        ui::MsgBox(QStringLiteral("修改失败，原密码不正确！"), QString(), ui::Icon::Information);
        return;
    }
    // The digest must come from the same PasswordDigest that CheckLogin uses, or the next sign-in
    // would be refused. The row is found by number, not by name.
    SharedCommandText = QStringLiteral("UPDATE [员工信息] SET [密码] = ")
        + db::SqlQuote(PasswordDigest(d->newPassword->text())) + QStringLiteral(" where [编号] =")
        + db::SqlQuote(登录信息.员工.编号);
    const db::Outcome changed = MainConnection.Execute(SharedCommandText);
    if (!changed) {
        // Silence here would leave the user believing nothing happened for
        // no reason; the database's text says why.
        ShowQueryFailure(MainConnection);
        return;
    }
    WriteSystemLog(QStringLiteral("修改登录密码"));
    ShowDone(QStringLiteral("修改成功，请牢记新密码！"), changed);
    close();
}

void ChangePasswordWindow::Button_取消_Click()
{
    close();
}
