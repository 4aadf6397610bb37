// Every dialog that takes typed text drops a NUL from each of its fields,
// as it is typed, pasted or set: goods, packages and their categories,
// partners, employees, every base-list, warehouse, company and department
// name dialog, the asset windows and the flow windows, opened as the
// program opens them. (Stored rows are checked by each part's own tests;
// this table keeps a new dialog, or a field added later, from missing the
// rule.)

#include "assets/asseteditwindow.h"
#include "basedata/basedatakinds.h"
#include "basedata/basedatawindows.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "documents/documentwindows.h"
#include "documents/flowsettingswindows.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "tests/support/testdb.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

QString Q(const char *utf8) { return QString::fromUtf8(utf8); }

// The fields of a window a user types into (number and date boxes check
// their own input); named for the messages.
std::vector<QWidget *> TypedFields(QWidget *window)
{
    std::vector<QWidget *> fields;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            fields.push_back(edit);
    for (QPlainTextEdit *box : window->findChildren<QPlainTextEdit *>())
        fields.push_back(box);
    for (QTextEdit *box : window->findChildren<QTextEdit *>())
        fields.push_back(box);
    return fields;
}

QString FieldText(QWidget *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        return plain->toPlainText();
    return static_cast<QTextEdit *>(field)->toPlainText();
}

void SetFieldText(QWidget *field, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        plain->setPlainText(text);
    else
        static_cast<QTextEdit *>(field)->setPlainText(text);
}

} // namespace

TEST(DialogText, EveryDialogThatTakesTypedTextDropsNul)
{
    testsupport::TestDatabase t(db::Dialect::SQLite);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    ASSERT_TRUE(MainConnection.OpenTarget(t.target()));
    登录信息 = LoginRecord();
    登录信息.员工 = {Q("1000002"), Q("张三")};
    登录信息.部门 = {Q("30001"), Q("仓储部")};
    登录信息.公司 = {Q("20001"), Q("总公司")};
    basedata::RegisterBaseDataWindows();
    assets::RegisterAssetWindows();
    RegisterDocumentWindows();
    RegisterFlowSettingsWindows();
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    // Whatever a window says on opening an empty database is answered.
    ui::DialogRecorder boxes;
    boxes.SetAutoAnswerOk(true);

    QStringList dialogs{Q("GoodsEditWindow"),          Q("PackageEditWindow"),
                        Q("AddGoodsCategoryWindow"),   Q("PartnerEditWindow"),
                        Q("EmployeeWindow"),           Q("AddCompanyDepartmentWindow"),
                        Q("RenameDepartmentWindow"),   Q("RenameCompanyWindow"),
                        Q("AddCompanyWindow"),         Q("AssetEditWindow"),
                        Q("AssetTransferWindow"),      Q("AssetLendWindow"),
                        Q("AssetReturnWindow"),        Q("AssetRepairWindow"),
                        Q("AssetDisposalWindow"),      Q("AssetDeleteWindow"),
                        Q("AssetCustomItemWindow"),    Q("FlowSettingsWindow"),
                        Q("DocumentTypeFlowSettingsWindow")};
    dialogs << basedata::BaseListDialogClasses();
    // Digits, so that number fields take the text once the NUL is gone.
    const QString typed = Q("12") + QChar(0) + Q("34");
    for (const QString &name : dialogs) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(ui::IsWindowAvailable(name));
        const ui::OpenResult opened = ui::OpenWindow(name);
        QPointer<QWidget> window = opened.window.data();
        ASSERT_FALSE(window.isNull()) << "the window does not open";
        const std::vector<QWidget *> fields = TypedFields(window);
        EXPECT_FALSE(fields.empty());
        for (QWidget *field : fields) {
            SCOPED_TRACE(field->objectName().toStdString());
            SetFieldText(field, typed);
            EXPECT_FALSE(FieldText(field).contains(QChar(0))) << "a NUL stays in the field";
        }
        ui::UnloadWindow(name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::SetModalStyle(ui::ModalStyle::Blocking);
    MainConnection.Close();
    登录信息 = LoginRecord();
}
