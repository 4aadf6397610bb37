/*
 * Shows the sign-in dialog, checks name and password against the employee table and fills the
 * global login record. The constructor builds the controls before InitLoginWindow fills them from
 * the banner file and the configuration, whose document stays in d->settings until a sign-in
 * succeeds. PerformLogin goes from CheckLogin to a second query for company, department and
 * rights, and accepts the dialog only when both queries went through. The name box and the
 * drop-down of remembered names share one place; eventFilter starts the swap between them and
 * listShown guards the way back.
 */
#include "shell/loginwindow.h"

#include "components/base/programfolder.h"
#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "services/dataaccess.h"
#include "services/listcolors.h"
#include "services/loginrecord.h"
#include "services/password.h"
#include "services/pendingstatements.h"
#include "services/systemlog.h"
#include "services/xmlsettings.h"
#include "shell/loginpicture.h"
#include "widgets/controlfill.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>


// Looks for an employee with this name and password digest who is allowed to sign in. `password`
// goes in as typed and comes out as the digest, so callers pass a copy. Unread means the query
// itself failed and the user has already been told; Refused means it ran but gave no acceptable
// row.
LoginCheck CheckLogin(const QString &userName, QString &password, QString *number, bool fillNumber)
{
    password = PasswordDigest(password);
    db::Recordset rs;
    NewRecordset(rs);
    const QString sql = QStringLiteral("select [名称],[编号] from [员工信息] where [名称]=")
        + db::SqlQuote(userName) + QStringLiteral(" and [密码]=") + db::SqlQuote(password)
        + QStringLiteral(" and [允许登录]=1");
    if (!rs.Open(sql)) {
        ShowQueryFailure(MainConnection);
        return LoginCheck::Unread;
    }
    QString found;
    // Bof and Eof are both true only for an empty result; here a row is read only when neither is.
    if (!rs.Bof() && !rs.Eof()) {
        found = rs.Fields(QStringLiteral("名称")).ToText();
        // The number is written as soon as a row is found, before the final name comparison, so a
        // caller has to go by the result and not by a filled number.
        if (fillNumber && number)
            *number = rs.Fields(QStringLiteral("编号")).ToText();
    }
    rs.Close();
    // A database comparison may ignore case or trailing spaces, while this one is exact: if "li"
    // is typed and the row says "Li", the answer is Refused. A blank name is refused even when a
    // row matches it.
    return found == userName && !found.trimmed().isEmpty() ? LoginCheck::Valid : LoginCheck::Refused;
}

bool VerifyLogin(const QString &userName, QString &password, QString *number, bool fillNumber)
{
    return CheckLogin(userName, password, number, fillNumber) == LoginCheck::Valid;
}

namespace {

// The # selectors match the object names given in BuildControls, so renaming a control there loses
// its style here. The leading dot in .QFrame limits the rule to QFrame itself; without it the
// labels, which derive from QFrame, would get the white box and border too.
const char *const kWindowStyle = R"(
LoginWindow { background: #f3f7fb; }
QLabel#formLabel { color: #2b3d52; }
.QFrame { background: white; border: 1px solid #9db7d3; border-radius: 3px; }
QLineEdit#Edit_用户名 { border: none; background: white; padding: 3px 4px; }
QLineEdit#Edit_密码 { background: white; border: 1px solid #9db7d3; border-radius: 3px; padding: 3px 5px; }
QCheckBox { color: #2b3d52; }
QPushButton { min-width: 76px; min-height: 26px; border-radius: 4px; font-weight: bold; }
QPushButton#图形按钮1 { color: white; border: 1px solid #1b5d96;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3f8fd2, stop:1 #1f65a6); }
QPushButton#图形按钮1:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #54a1e0, stop:1 #2872b6); }
QPushButton#图形按钮1:pressed { background: #1b5d96; }
QPushButton#图形按钮2 { color: #2b3d52; border: 1px solid #9db7d3;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e4edf6); }
QPushButton#图形按钮2:hover { background: #eef4fa; }
QPushButton#图形按钮2:pressed { background: #d8e4f0; }
)";

} // namespace

// The controls belong to their Qt parents and are only referred to here; the settings document is
// held by value.
struct LoginWindow::Private {
    QLabel *banner = nullptr;     // 图片框1
    QFrame *nameFrame = nullptr;  // 外形框1
    QLineEdit *userName = nullptr; // Edit_用户名
    QComboBox *userList = nullptr; // CB_登录记录
    QLineEdit *password = nullptr; // Edit_密码
    QCheckBox *systemChoice = nullptr; // 选择框1
    QPushButton *signIn = nullptr;  // 图形按钮1
    QPushButton *cancel = nullptr;  // 图形按钮2
    QDomDocument settings;          // "config.dat" while the window is open
    // True from the opening of the drop-down until CB_登录记录_Close has put the edit box back.
    bool listShown = false;
};

LoginWindow::LoginWindow(QWidget *parent) : QDialog(parent), d(std::make_unique<Private>())
{
    setWindowTitle(QStringLiteral("用户登录"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildControls();
    InitLoginWindow();
}

LoginWindow::~LoginWindow() = default;

void LoginWindow::BuildControls()
{
    setStyleSheet(QString::fromUtf8(kWindowStyle));

    d->banner = new QLabel(this);
    d->banner->setObjectName(QStringLiteral("图片框1"));
    d->banner->setFixedSize(400, 140);
    d->banner->setAlignment(Qt::AlignCenter);
    d->banner->setCursor(Qt::SizeAllCursor);
    // A QLabel has no signal for mouse presses, so eventFilter catches them and lets the banner
    // serve as a handle for dragging the window.
    d->banner->installEventFilter(this);

    auto *nameLabel = new QLabel(QStringLiteral("用户名："), this);
    auto *passwordLabel = new QLabel(QStringLiteral("密　码："), this);
    nameLabel->setObjectName(QStringLiteral("formLabel"));
    passwordLabel->setObjectName(QStringLiteral("formLabel"));

    d->nameFrame = new QFrame(this);
    d->nameFrame->setObjectName(QStringLiteral("外形框1"));
    d->userName = new QLineEdit(d->nameFrame);
    d->userName->setObjectName(QStringLiteral("Edit_用户名"));
    d->userName->installEventFilter(this);
    auto *frameLayout = new QHBoxLayout(d->nameFrame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->addWidget(d->userName);

    d->userList = new QComboBox(this);
    d->userList->setObjectName(QStringLiteral("CB_登录记录"));
    // Editable, so a name that is not remembered can still be typed while the drop-down is shown;
    // NoInsert keeps such typing from becoming a list entry.
    d->userList->setEditable(true);
    d->userList->setInsertPolicy(QComboBox::NoInsert);
    d->userList->hide();
    d->userList->installEventFilter(this);

    d->password = new QLineEdit(this);
    d->password->setObjectName(QStringLiteral("Edit_密码"));
    d->password->setEchoMode(QLineEdit::Password);

    d->systemChoice = new QCheckBox(QStringLiteral("登录仓库管理中心"), this);
    d->systemChoice->setObjectName(QStringLiteral("选择框1"));

    d->signIn = new QPushButton(QStringLiteral("登 录"), this);
    d->signIn->setObjectName(QStringLiteral("图形按钮1"));
    d->cancel = new QPushButton(QStringLiteral("取 消"), this);
    d->cancel->setObjectName(QStringLiteral("图形按钮2"));
    // Enter signs in from Edit_密码 only, and only once.
    for (QPushButton *button : {d->signIn, d->cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setCursor(Qt::PointingHandCursor);
    }

    // The drop-down takes the place of the framed edit box.
    auto *nameCell = new QGridLayout;
    nameCell->setContentsMargins(0, 0, 0, 0);
    nameCell->addWidget(d->nameFrame, 0, 0);
    nameCell->addWidget(d->userList, 0, 0);

    auto *form = new QGridLayout;
    form->setContentsMargins(56, 20, 56, 8);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(12);
    form->addWidget(nameLabel, 0, 0);
    form->addLayout(nameCell, 0, 1);
    form->addWidget(passwordLabel, 1, 0);
    form->addWidget(d->password, 1, 1);
    form->addWidget(d->systemChoice, 2, 1);
    form->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(56, 6, 56, 18);
    buttons->addStretch(1);
    buttons->addWidget(d->signIn);
    buttons->addSpacing(16);
    buttons->addWidget(d->cancel);
    buttons->addStretch(1);

    // The list takes the edit box's place without moving the rows below.
    d->userList->setFixedHeight(d->nameFrame->sizeHint().height());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->banner);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(d->signIn, &QPushButton::clicked, this, [this] { PerformLogin(); });
    connect(d->cancel, &QPushButton::clicked, this, [this] { 图形按钮2_Click(); });
    connect(d->password, &QLineEdit::returnPressed, this, [this] { PerformLogin(); });
    // A choice in the list; not currentIndexChanged, which the click in the
    // edit box fires itself when it selects the typed name.
    connect(d->userList, &QComboBox::activated, this, [this] { CB_登录记录_Close(); });
}

void LoginWindow::InitLoginWindow()
{
    QFile picture(base::ProgramFile(QLatin1String(kLoginPictureFileName)));
    if (picture.open(QIODevice::ReadOnly)) {
        QPixmap pixmap;
        // Applying the same key byte a second time restores the picture's bytes. A missing or
        // unreadable picture just leaves the banner blank and does not stop the sign-in.
        if (pixmap.loadFromData(XorBytes(kLoginPictureKey, picture.readAll())))
            d->banner->setPixmap(pixmap);
    }

    // The box starts from the current SystemMode, and PerformLogin writes the choice back.
    d->systemChoice->setChecked(SystemMode == WarehouseSystem);

    // Without a usable file a fresh document with the root "Config" takes its place, so that
    // RememberUserName has something to add to.
    if (!services::LoadXmlFile(services::ConfigFilePath(), &d->settings)) {
        d->settings = QDomDocument();
        d->settings.appendChild(d->settings.createElement(QStringLiteral("Config")));
    }

    QString defaultName;
    const QDomElement users = d->settings.documentElement().firstChildElement(QStringLiteral("User"));
    if (!users.isNull()) {
        // The last name read becomes the default. RememberUserName appends the newest one at the
        // end, so this proposes whoever signed in last.
        for (QDomElement name = users.firstChildElement(); !name.isNull();
             name = name.nextSiblingElement()) {
            d->userList->addItem(name.text());
            defaultName = name.text();
        }
    }
    d->userName->setText(defaultName);
    if (!defaultName.isEmpty())
        d->password->setFocus(Qt::OtherFocusReason);
    else
        d->userName->setFocus(Qt::OtherFocusReason);

    // FrozenColumnsText keeps its present value when the file has no such element.
    const QDomElement frozen = services::XmlElementAt(d->settings, QStringLiteral("Config/FixedCols"));
    if (!frozen.isNull())
        FrozenColumnsText = frozen.text();
}

void LoginWindow::PerformLogin()
{
    // Cleared first, so nothing of an earlier sign-in mixes with this attempt.
    登录信息 = LoginRecord();
    // CheckLogin turns this copy into the digest; the box itself keeps what was typed.
    QString password = d->password->text();
    const LoginCheck check = CheckLogin(d->userName->text(), password, &登录信息.员工.编号, true);
    m_signedIn = check == LoginCheck::Valid;
    SystemMode = d->systemChoice->isChecked() ? WarehouseSystem : AssetSystem;
    if (!m_signedIn) {
        // The window stays with its texts. A refusal says so (a query that
        // failed has said why already); the password is ready to be typed
        // again.
        if (check == LoginCheck::Refused)
            ui::MsgBox(QString::fromUtf8(kLoginRefusedText), QString(), ui::Icon::Information, ui::Buttons::OK,
                       this);
        d->password->setFocus(Qt::OtherFocusReason);
        d->password->selectAll();
        return;
    }

    // 公司信息 is joined twice: as 公司 through 店面编号 for the company, and under its own name through 上级.
    // An employee's 上级 may name a department or a company, and ISNULL prefers the department. If
    // 上级 is 12 and only 公司信息 has a 12, then 部门编号 becomes 12 and 部门名称 that company's name. The
    // outer joins keep the employee's row even when no company or department matches.
    QueryText = QStringLiteral(
                    "SELECT 员工信息.编号, 员工信息.名称, 公司.名称 AS 公司名称, 员工信息.店面编号 AS "
                    "公司编号, ISNULL(部门信息.编号, 公司信息.编号) AS 部门编号, "
                    "ISNULL(部门信息.名称,公司信息.名称) AS 部门名称, 员工信息.职位, 员工信息.权限 "
                    "FROM 公司信息 AS 公司 RIGHT OUTER JOIN  员工信息 ON 公司.编号 = "
                    "员工信息.店面编号 LEFT OUTER JOIN 部门信息 ON 员工信息.上级 = 部门信息.编号 "
                    "LEFT OUTER JOIN 公司信息 ON 员工信息.上级 = 公司信息.编号 where 员工信息.编号=")
        + db::SqlQuote(登录信息.员工.编号);
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(QueryText)) {
        // Going on would sign the user in without company, department or
        // rights.
        ShowQueryFailure(MainConnection);
        // CheckLogin had already succeeded, so both the flag and the partly filled record have to
        // be taken back.
        m_signedIn = false;
        登录信息 = LoginRecord();
        return;
    }
    if (rs.RecordCount() > 0) {
        登录信息.员工.编号 = rs.Fields(QStringLiteral("编号")).ToText();
        登录信息.员工.名称 = rs.Fields(QStringLiteral("名称")).ToText();
        登录信息.公司.编号 = rs.Fields(QStringLiteral("公司编号")).ToText();
        登录信息.公司.名称 = rs.Fields(QStringLiteral("公司名称")).ToText();
        登录信息.部门.编号 = rs.Fields(QStringLiteral("部门编号")).ToText();
        登录信息.部门.名称 = rs.Fields(QStringLiteral("部门名称")).ToText();
        登录信息.职位 = rs.Fields(QStringLiteral("职位")).ToText();
        登录信息.权限 = rs.Fields(QStringLiteral("权限")).ToText();
    }
    rs.Close();

    // Has to run before d->settings is emptied below, because it adds the name to that document
    // and saves it.
    RememberUserName(d->userName->text());
    // The tokens that tell a lost COMMIT's outcome are wanted for seconds;
    // a week's are kept.
    MainConnection.DeleteOldCommitTokens(7);
    WriteSystemLog(QStringLiteral("登录")
                   + (SystemMode == WarehouseSystem ? QStringLiteral("仓库管理")
                                                    : QStringLiteral("固定资产管理"))
                   + QStringLiteral("系统"));
    // The saved copy is on disk now; the one in memory is dropped once the window no longer needs
    // it.
    d->settings = QDomDocument();
    LoadListColors();
    // Reached only when both queries went through, so an accepted dialog means a completed
    // sign-in.
    accept();
}

// Moves the name to the end of the User list, or adds it there when it is new. With A, B, C
// stored, a sign-in as A saves B, C, A, and the next start proposes A.
void LoginWindow::RememberUserName(const QString &userName)
{
    QDomElement root = d->settings.documentElement();
    // The document has no root once a finished sign-in has emptied it.
    if (root.isNull()) {
        root = d->settings.createElement(QStringLiteral("Config"));
        d->settings.appendChild(root);
    }
    QDomElement users = root.firstChildElement(QStringLiteral("User"));
    if (users.isNull())
        users = root.appendChild(d->settings.createElement(QStringLiteral("User"))).toElement();
    for (QDomElement name = users.firstChildElement(); !name.isNull();
         name = name.nextSiblingElement()) {
        if (name.text() == userName) {
            users.removeChild(name);
            // The loop must end here: a removed node has no next sibling to go on from. One
            // removal is enough for names saved by this method, since each save takes out the
            // earlier entry first.
            break;
        }
    }
    QDomElement name = d->settings.createElement(QStringLiteral("Name"));
    // Going through a text node lets the DOM escape characters such as "&" in a name.
    services::SetXmlText(name, userName);
    users.appendChild(name);
    services::SaveXmlFile(services::ConfigFilePath(), d->settings);
}

// Swaps the edit box for the drop-down and opens its list. With no remembered names there is
// nothing to offer, and the edit box stays.
void LoginWindow::Edit_用户名_MouseDown()
{
    if (d->userList->count() < 1)
        return;
    d->nameFrame->hide();
    d->userName->hide();
    d->userName->setEnabled(false);
    d->userList->show();
    d->userList->setFocus(Qt::MouseFocusReason);
    // The text typed so far is carried over, just as CB_登录记录_Close later copies the drop-down's
    // text back.
    const QString text = d->userName->text();
    d->userList->setEditText(text);
    SelectComboItemByText(d->userList, text);
    // Set before the list opens, because CB_登录记录_Close ignores calls while this is false.
    d->listShown = true;
    d->userList->showPopup();
}

// Puts the edit box back, either after a choice in the list or when the drop-down loses the focus.
// Both can happen for one choice; the first call does the work and later ones return at once.
void LoginWindow::CB_登录记录_Close()
{
    if (!d->listShown)
        return;
    d->listShown = false; // hiding the combo moves the focus: no second pass
    d->nameFrame->show();
    d->userName->show();
    d->userName->setEnabled(true);
    d->userList->hidePopup();
    d->userList->hide();
    // currentText covers both a chosen entry and a name typed into the drop-down.
    d->userName->setText(d->userList->currentText());
    d->password->setFocus(Qt::OtherFocusReason);
}

void LoginWindow::图片框1_MouseDown()
{
    // The window system carries out the move from here on. The handle is null until the native
    // window exists.
    if (QWindow *handle = window()->windowHandle())
        handle->startSystemMove();
}

void LoginWindow::图形按钮2_Click()
{
    // Closing without accept() leaves the dialog's result as rejected.
    close();
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The cast is valid for mouse events only, so the conditions below must test the event type
    // before calling this; && keeps that order.
    const auto leftButton = [event] {
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    };
    if (event->type() == QEvent::MouseButtonPress && watched == d->banner && leftButton()) {
        图片框1_MouseDown();
        return true;
    }
    // The list opens when the click is complete: a list opened while the
    // button is still down in another widget is closed again at once on X11.
    if (event->type() == QEvent::MouseButtonRelease && watched == d->userName && leftButton()
        && d->userList->count() > 0) {
        Edit_用户名_MouseDown();
        return true;
    }
    if (event->type() == QEvent::FocusOut && watched == d->userList) {
        // The combo's own list taking the focus is not leaving it: its
        // opening (PopupFocusReason), then, while it is open, its view
        // taking the focus or the window losing activation to it.
        const bool toOwnList = static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason
            || d->userList->view()->window()->isVisible();
        if (!toOwnList)
            CB_登录记录_Close();
    }
    // Events not consumed above, including each FocusOut, still get their normal handling.
    return QDialog::eventFilter(watched, event);
}
