#pragma once
// The window "修改登录密码": the signed-in user changes the password.
//
// Controls: Label_提示 ("操作员：" + the user's name), Edit_原密码,
// Edit_新密码, Edit_确认密码, Button_确定, Button_取消.

#include <QDialog>

#include <memory>

class ChangePasswordWindow : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordWindow(QWidget *parent = nullptr);
    ~ChangePasswordWindow() override;

    // Button_确定: checks the two new boxes agree and the old password is
    // right, stores the new digest, logs "修改登录密码" and closes.
    void ChangePassword();
    void Button_取消_Click();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
