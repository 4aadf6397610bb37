/*
 * Edits one supplier in a tabbed form and saves it with a single INSERT or UPDATE. The kFields
 * table drives the whole class: the edit boxes are created, loaded, saved and cleared by looping
 * over it, and they are found again by object name instead of through member pointers. m_key holds
 * the number of the supplier being edited and is empty while a new one is entered; a successful
 * add fills it. After a successful write the opener's list is reloaded, the log written and the
 * change announced.
 */
#include "basedata/partnereditwindow.h"

#include "basedata/partnerwindow.h"
#include "components/base/sourcetext.h"
#include "components/db/sqlvalues.h"
#include "components/ui/messagebox.h"
#include "components/ui/missingfield.h"
#include "components/ui/typedtext.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/numbering.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace basedata {

namespace {

// The form: column, edit box, label; in the order of the INSERT.
struct PartnerField {
    const char *column;
    // Object name of the box, which need not match the column: 代码证 is edited in Edit_组织机构代码证.
    const char *edit;
    const char *label;
};
// 名称 must stay first: AddRecord writes it separately and starts its loop at index 1, and
// UpdateRecord trims the first entry only. The rest must follow the INSERT's column list, because
// values are matched to columns by position alone.
constexpr PartnerField kFields[] = {
    {"名称", "Edit_名称", "名　　称："},       {"简称", "Edit_简称", "拼音简称："},
    {"电话", "Edit_电话", "电　　话："},       {"手机", "Edit_手机", "手　　机："},
    {"传真", "Edit_传真", "传　　真："},       {"联系人", "Edit_联系人", "联 系 人："},
    {"银行帐号", "Edit_银行帐号", "银行帐号："}, {"税号", "Edit_税号", "税    号："},
    {"地址", "Edit_地址", "地　　址："},       {"备注", "Edit_备注", "备注："},
    {"开户银行", "Edit_开户银行", "开户银行："}, {"代码证", "Edit_组织机构代码证", "代 码 证："},
};

using sourcetext::T;

using ui::Inform;

} // namespace

PartnerEditWindow::PartnerEditWindow(const PartnerEditArgs &args, QWidget *parent)
    : RecordEditDialog(parent), m_key(args.编号)
{
    setObjectName(PartnerEditWindowClass());
    setWindowTitle(QStringLiteral("添加供应商"));
    buildWindow();
    // Filled before the record is loaded, since LoadPartnerRecord selects the stored category in
    // this list. Categories live in the supplier table itself as rows of 级别 0, while suppliers are
    // added with 级别 1.
    FillComboFromTable(m_category, QStringLiteral("SELECT [编号],[名称] FROM [供应商信息] where 级别=0 order by ID"), 1);
    if (!m_key.isEmpty()) {
        LoadPartnerRecord();
        setWindowTitle(QStringLiteral("供应商信息"));
    }
    ui::DropNulCharactersIn(this); // the fields made above, before the dialog shows
}


void PartnerEditWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("选择夹1"));
    auto *page = new QWidget(tabs);
    auto *form = new QGridLayout(page);
    int i = 0;
    for (const PartnerField &f : kFields) {
        auto *label = new QLabel(T(f.label), page);
        auto *edit = new QLineEdit(page);
        edit->setObjectName(T(f.edit));
        // Two fields share a grid row, each taking a label and a box column. Index 5 gives row 2,
        // label in column 2 and box in column 3.
        const int row = i / 2;
        const int col = (i % 2) * 2;
        form->addWidget(label, row, col);
        form->addWidget(edit, row, col + 1);
        ++i;
    }
    m_category = new QComboBox(page);
    m_category->setObjectName(QStringLiteral("CB_分类"));
    // After twelve fields i is 12, so the category starts row 6 on the left. With an odd number of
    // fields it would land on the last field's cells.
    form->addWidget(new QLabel(QStringLiteral("分    类："), page), i / 2, 0);
    form->addWidget(m_category, i / 2, 1);
    tabs->addTab(page, QStringLiteral("常规"));
    outer->addWidget(tabs, 1);
    outer->addWidget(buttonBar());
    // Has to follow the loop, because both boxes are looked up by the object names set there.
    FillShortNameFrom(edit(QStringLiteral("Edit_名称")), edit(QStringLiteral("Edit_简称")));
    resize(560, 340);
}

// Gives null when no box has that name. text() allows for this, but the loops over kFields do not,
// so each entry there needs its box.
QLineEdit *PartnerEditWindow::edit(const QString &objectName) const { return findChild<QLineEdit *>(objectName); }

QString PartnerEditWindow::text(const char *objectName) const
{
    QLineEdit *box = edit(T(objectName));
    return box ? box->text() : QString();
}

// Without a chosen category the supplier is stored under -1, so 上级 is never written empty.
QString PartnerEditWindow::categoryValue() const
{
    const QString code = StoredComboCode(m_category);
    return code.isEmpty() ? QStringLiteral("-1") : code;
}

void PartnerEditWindow::LoadPartnerRecord()
{
    db::Recordset rs;
    NewRecordset(rs);
    if (!rs.Open(QStringLiteral("select * from 供应商信息 where 编号=") + db::SqlQuote(m_key))) {
        ShowQueryFailure(MainConnection);
        return;
    }
    // If the row no longer exists, the boxes stay empty and no message appears.
    if (!rs.Eof()) {
        // The stored short name stays: loading the name does not refill it.
        LoadingRecord loading(*this);
        for (const PartnerField &f : kFields)
            edit(T(f.edit))->setText(rs.Fields(T(f.column)).ToText());
        SelectStoredComboCode(m_category, rs.Fields(QStringLiteral("上级")).ToText());
    }
    rs.Close();
}

// The list is reloaded only if a PartnerWindow opened the dialog; with another parent, or none,
// the cast gives null and nothing happens.
void PartnerEditWindow::reloadOpenerList()
{
    if (auto *partners = qobject_cast<PartnerWindow *>(parentWidget()))
        partners->LoadPartnerList();
}

bool PartnerEditWindow::AddRecord()
{
    const QString name = TrimSpaces(text("Edit_名称"));
    if (name.isEmpty()) {
        Inform(this, QStringLiteral("请填写供应商名称！"));
        ui::MarkMissingField(edit(QStringLiteral("Edit_名称")));
        return false;
    }
    // Requested only once the name has passed, so a refused form asks for no number.
    const QString number = NextDocumentNumber(QStringLiteral("供应商信息"), QStringLiteral("15"), 4,
                                              QStringLiteral("供应商信息"), true, QStringLiteral("编号"));
    if (number.isEmpty()) {
        ShowNumberFailure(QStringLiteral("供应商信息"));
        return false;
    }
    // Number and name come first, then the eleven remaining fields and the category; with the
    // literal 1 for 级别 that makes fifteen values for fifteen columns.
    QStringList values{db::SqlQuote(number), db::SqlQuote(name)};
    for (size_t f = 1; f < std::size(kFields); ++f)
        values << db::SqlQuote(text(kFields[f].edit));
    values << db::SqlQuote(categoryValue());
    SharedCommandText = NullifyEmptySqlValues(
        QStringLiteral("INSERT INTO [供应商信息]([编号],[名称],[简称],[电话],[手机],[传真],[联系人],[银行帐号],[税号],"
                       "[地址],[备注],[开户银行],[代码证],[上级],[级别]) VALUES(")
        + values.join(QLatin1Char(',')) + QStringLiteral(",1)"));
    const db::Outcome added = MainConnection.Execute(SharedCommandText);
    if (!added) {
        Inform(this, QStringLiteral("添加供应商信息失败！请重试。"), ui::Icon::Warning);
        return false;
    }
    // The next 应用 modifies this partner instead of adding another.
    m_key = number;
    ShowDone(QStringLiteral("添加供应商信息成功。"), added, this);
    reloadOpenerList();
    WriteSystemLog(QStringLiteral("添加新的合作伙伴:") + name);
    NotifyBaseDataChanged(QStringLiteral("供应商信息"), this);
    return true;
}

bool PartnerEditWindow::UpdateRecord()
{
    if (TrimSpaces(text("Edit_名称")).isEmpty()) {
        Inform(this, QStringLiteral("请填写供应商名称！"));
        ui::MarkMissingField(edit(QStringLiteral("Edit_名称")));
        return false;
    }
    // The name as the add stores it; the other texts as typed.
    QStringList sets;
    // Comparing the address of f with the array start picks out the first entry, the name.
    for (const PartnerField &f : kFields)
        sets << QLatin1Char('[') + T(f.column) + QStringLiteral("] = ")
                + db::SqlTextOrNull(&f == kFields ? TrimSpaces(text(f.edit)) : text(f.edit));
    sets << QStringLiteral("[上级] = ") + db::SqlQuote(categoryValue());
    const QString sql = QStringLiteral("UPDATE [供应商信息] SET ") + sets.join(QLatin1Char(','))
        + QStringLiteral(" WHERE [编号] = ") + db::SqlQuote(m_key);
    QVariant affected;
    // An UPDATE that matches no row still succeeds, so the row count is checked too: a supplier
    // deleted in the meantime is reported as a failure.
    if (!MainConnection.Execute(sql, &affected) || affected.toLongLong() < 1) {
        Inform(this, QStringLiteral("更新供应商信息失败！请重试。"), ui::Icon::Warning);
        return false;
    }
    reloadOpenerList();
    WriteSystemLog(QStringLiteral("修改的合作伙伴信息:") + TrimSpaces(text("Edit_名称")));
    NotifyBaseDataChanged(QStringLiteral("供应商信息"), this);
    return true;
}

// The chosen category is left as it is, so the next supplier starts in the same one. Emptying
// m_key separates the form from the record just saved.
void PartnerEditWindow::ClearForNextRecord()
{
    for (const PartnerField &f : kFields)
        edit(T(f.edit))->clear();
    m_key.clear();
}

} // namespace basedata
