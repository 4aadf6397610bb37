#pragma once
// The sign-in window "用户登录": checks a user's name and password against
// 员工信息, lets the user choose the warehouse or the fixed-asset system,
// fills 登录信息 and remembers the names of the users who signed in on this
// workstation ("config.dat", Config/User/Name, oldest first).
//
// Controls: Edit_用户名 inside the frame 外形框1, the drop-down of remembered
// names CB_登录记录 (hidden until a click in Edit_用户名), Edit_密码,
// 选择框1 "登录仓库管理中心", the banner 图片框1 (dragging it moves the
// window), 图形按钮1 (sign in) and 图形按钮2 (cancel).

#include <QDialog>
#include <QString>

#include <memory>

// Looks the user up with the MD5 digest of `password` (which replaces the
// caller's text) and 允许登录 1. True when the name found equals `userName`
// exactly (the database may compare otherwise) and is not blank. With
// `fillNumber` the employee's 编号 goes to `*number`. A failed query shows
// the standard failure message and gives false.
bool VerifyLogin(const QString &userName, QString &password, QString *number, bool fillNumber);

// VerifyLogin telling a refused name or password from a query that failed
// (its message shown already).
enum class LoginCheck { Valid, Refused, Unread };
LoginCheck CheckLogin(const QString &userName, QString &password, QString *number, bool fillNumber);

// What a refused sign-in shows.
inline constexpr const char *kLoginRefusedText = "用户名或密码错误，或该用户不允许登录！";

class LoginWindow : public QDialog {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget *parent = nullptr);
    ~LoginWindow() override;

    // 图形按钮1 and Enter in Edit_密码. A user signed in ends the window
    // with QDialog::Accepted (the start-up goes on only then).
    void PerformLogin();
    // True once PerformLogin signed a user in.
    bool signedIn() const { return m_signedIn; }
    // Moves (or adds) the name to the end of Config/User and saves
    // "config.dat".
    void RememberUserName(const QString &userName);

    // A click in Edit_用户名: when names are remembered, the drop-down takes
    // the place of the edit box with the typed name selected.
    void Edit_用户名_MouseDown();
    // A choice in CB_登录记录 or the focus leaving it: back to the edit box
    // with the combo's text.
    void CB_登录记录_Close();
    void 图片框1_MouseDown();
    void 图形按钮2_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void InitLoginWindow();

    struct Private;
    std::unique_ptr<Private> d;
    bool m_signedIn = false;
};
