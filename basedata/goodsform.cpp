/*
 * Builds the controls two dialogs share and keeps the edited record beside them. The category
 * lives in m_record and not in the combo box, so the checks and the SQL read it from there.
 * LoadEditChoices fills the choices and loads a stored record, while m_choosing and LoadingRecord
 * keep changes made by code from counting as the user's choice. A save first passes MaySave or
 * MayUpdate, takes its values from the form, and can then show the result in the opener's list
 * through writeOwnerRow.
 */
#include "basedata/goodsform.h"

#include "basedata/goodswindow.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/missingfield.h"
#include "components/ui/typedtext.h"
#include "services/dataaccess.h"
#include "services/permissions.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace basedata {

namespace {

// Categories are rows of the goods table itself, marked by 级别 0.
const QString kCategoryChoices = QStringLiteral("SELECT  编号, 名称 FROM 商品信息 WHERE (级别 = 0)");

} // namespace

QString SaveFailureText(const QString &caption, const QString &description)
{
    return caption + QStringLiteral("\r\n") + description;
}

// A parent that is not a GoodsWindow leaves m_owner null, and writeOwnerRow then does nothing.
GoodsFormDialog::GoodsFormDialog(const EditedGoodsRecord &edited, const Labels &labels, QWidget *parent)
    : RecordEditDialog(parent), m_record(edited), m_labels(labels),
      m_owner(qobject_cast<GoodsWindow *>(parent))
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        return e;
    };
    m_name = edit("Edit_商品名称");
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("CB_所属分类"));
    m_shortName = edit("Edit_拼音简称");
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("CB_单位"));
    // Editable, so a unit outside the list can be typed; unitText reads the text and not the
    // selected item.
    m_unit->setEditable(true);
    m_spec = edit("Edit_商品规格");
    m_hidden = new QCheckBox(QStringLiteral("隐藏"), this);
    m_hidden->setObjectName(QStringLiteral("CB_隐藏"));
    m_remark = edit("Edit_备注");

    FillShortNameFrom(m_name, m_shortName);
    // Filling the combo box later also raises this signal, which is why LoadEditChoices sets
    // m_choosing.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this](int index) { TakeCategoryChoice(index); });
}

// `row` is a copy that put advances once per control: seven controls starting at row 0 return 7.
// An empty label leaves column 0 free, as for the tick box.
int GoodsFormDialog::addSharedControls(QGridLayout *form, int row)
{
    const auto put = [&](const QString &label, QWidget *field) {
        if (!label.isEmpty()) {
            auto *l = new QLabel(label, this);
            l->setBuddy(field);
            form->addWidget(l, row, 0);
        }
        form->addWidget(field, row, 1);
        ++row;
    };
    put(m_labels.name, m_name);
    put(QStringLiteral("所属类别："), m_category);
    put(QStringLiteral("拼音简称："), m_shortName);
    put(QStringLiteral("默认单位："), m_unit);
    put(m_labels.spec, m_spec);
    put(m_labels.remark, m_remark);
    put(QString(), m_hidden);
    return row;
}

// The order matters: the units come first so the loaded unit can be found among them, and the
// record comes before the categories because it supplies the category to select.
void GoodsFormDialog::LoadEditChoices()
{
    m_choosing = true;
    FillComboFromTable(m_unit, QStringLiteral("单位信息"));
    if (!ui::WithoutNul(m_record.编号).trimmed().isEmpty())
        LoadGoodsRecord();

    // Every category at every depth, whatever the user may see; the one of
    // the record (or the one handed over) is selected. A category that is
    // not among them (未知分类) stays the record's without a selection.
    FillComboFromTable(m_category, kCategoryChoices, 1);
    // Qt makes the first item current when an empty combo box is filled; without this reset an
    // unlisted category would appear as that first one.
    m_category->setCurrentIndex(-1);
    m_choosing = false;
    if (!m_record.分类.编号.isEmpty()) {
        m_choosing = true;
        // Selecting here only displays the category. With m_choosing set, the stored code is not
        // rewritten from the item's number.
        SelectComboItemByData(m_category, ItemDataOfCode(m_record.分类.编号));
        m_choosing = false;
    } else if (m_category->count() == 1 && m_record.编号.trimmed().isEmpty()) {
        // A new record in the only category; a stored one without a
        // category shows none until the user chooses.
        m_category->setCurrentIndex(0); // what the form shows is what is saved
    }
}

void GoodsFormDialog::LoadGoodsRecord()
{
    db::Recordset rs;
    NewRecordset(rs);
    // The outer join still returns a goods row whose category row no longer exists.
    if (!rs.Open("SELECT  商品信息.编号, 商品信息.名称, 商品信息.简称, 商品信息.上级 AS 上级编号, 上级.名称 AS 上级名称, "
                 "商品信息.规格, 商品信息.单位, 商品信息.单价, 商品信息.产地, 商品信息.隐藏, 商品信息.备注,"
                 "商品信息.上限,商品信息.下限 FROM  商品信息 LEFT OUTER JOIN 商品信息 AS 上级 ON 商品信息.上级 = "
                 "上级.编号 where 商品信息.编号="
                 + db::SqlQuote(m_record.编号))) {
        ShowQueryFailure(MainConnection);
        return;
    }
    if (rs.Eof())
        return; // gone meanwhile: the form stays empty and a save reports it
    m_record.分类 = {rs.Fields(QStringLiteral("上级编号")).ToText(), rs.Fields(QStringLiteral("上级名称")).ToText()};

    // Lives to the end of the function, so the subclass's fields in loadOwnFields are covered as
    // well.
    LoadingRecord loading(*this);
    m_remark->setText(rs.Fields(QStringLiteral("备注")).ToText());
    m_spec->setText(rs.Fields(QStringLiteral("规格")).ToText());
    m_shortName->setText(rs.Fields(QStringLiteral("简称")).ToText());
    m_name->setText(rs.Fields(QStringLiteral("名称")).ToText());
    const QString unit = rs.Fields(QStringLiteral("单位")).ToText();
    // A unit missing from the list gives index -1, which empties the edit field. The text is
    // therefore set afterwards, or a save would lose the stored unit.
    m_unit->setCurrentIndex(m_unit->findText(unit, Qt::MatchExactly));
    m_unit->setEditText(unit);
    m_hidden->setChecked(rs.Fields(QStringLiteral("隐藏")).ToText() == QLatin1String("1"));
    loadOwnFields(rs);
}

// An index below 0 means no selection and leaves the record's category as it was.
void GoodsFormDialog::TakeCategoryChoice(int index)
{
    if (m_choosing || isLoadingRecord() || index < 0)
        return;
    m_record.分类 = {QString::number(m_category->itemData(index, kItemDataRole).toInt()),
                     m_category->itemText(index)};
}

// The category combo box is left alone, so further records go into the same category until another
// is chosen.
void GoodsFormDialog::ClearForNextRecord()
{
    setWindowTitle(QStringLiteral("添加新商品"));
    m_record.编号.clear();
    m_record.分类.名称.clear();
    m_remark->clear();
    m_spec->clear();
    m_shortName->clear();
    m_name->clear();
    m_unit->setEditText(QString());
    m_hidden->setChecked(false);
}

bool GoodsFormDialog::mayTakeForm(const QString &emptyNameText) const
{
    if (!RequirePermission(QStringLiteral("28")))
        return false;
    // The name is tested after trimming, so one of spaces alone counts as empty.
    if (nameText().isEmpty()) {
        ui::MsgBox(emptyNameText, QString(), ui::Icon::Information);
        ui::MarkMissingField(m_name);
        return false;
    }
    return true;
}

// Tests the record and not the selection: a stored category that is not in the list passes
// although the combo box shows none.
bool GoodsFormDialog::hasCategory() const
{
    // A record without a category would be listed under no tree item, and
    // its dialog would show a category that is not stored.
    if (categoryCode().trimmed().isEmpty()) {
        ui::MsgBox(QStringLiteral("请选择所属类别！"), QString(), ui::Icon::Information);
        m_category->setFocus();
        return false;
    }
    return true;
}

bool GoodsFormDialog::MaySave(const QString &emptyNameText) const
{
    return mayTakeForm(emptyNameText) && hasCategory();
}

// Each check returns at once, so the user gets one message at a time.
bool GoodsFormDialog::MayUpdate(const QString &emptyNameText) const
{
    if (!mayTakeForm(emptyNameText))
        return false;
    if (ui::WithoutNul(m_record.编号).trimmed().isEmpty()) {
        ui::MsgBox(QStringLiteral("数据出错了，编号为空！"), QString(), ui::Icon::Information);
        return false;
    }
    return hasCategory();
}

QString GoodsFormDialog::nameText() const { return TrimSpaces(m_name->text()); }
QString GoodsFormDialog::shortNameText() const { return m_shortName->text(); }
QString GoodsFormDialog::unitText() const { return m_unit->currentText(); }
QString GoodsFormDialog::specText() const { return m_spec->text(); }
QString GoodsFormDialog::remarkText() const { return m_remark->text(); }
QString GoodsFormDialog::hiddenValue() const { return m_hidden->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

// The list has no trailing comma and leaves out 备注 and 隐藏, which the caller has to append with its
// own columns.
QString GoodsFormDialog::sharedSetList() const
{
    return "[名称] = " + db::SqlTextOrNull(nameText()) + ",[简称] = " + db::SqlTextOrNull(shortNameText())
           + ",[上级]=" + db::SqlTextOrNull(categoryCode()) + ",[规格] =" + db::SqlTextOrNull(specText())
           + ",[单位] = " + db::SqlTextOrNull(unitText());
}

void GoodsFormDialog::writeOwnerRow(const GoodsListRow &row, bool append) const
{
    GoodsWindow *window = owner();
    if (!window || window->showsBatches())
        return;
    grid::FlexGrid *grid = window->goodsGrid();
    // Column 7, written below, needs at least eight columns.
    if (grid->Cols() < 8)
        return;
    int at = -1;
    if (append) {
        grid->Rows(grid->Rows() + 1);
        at = grid->Rows() - 1;
    } else {
        // Row 0 holds the headings, so the search starts at 1. A record that is not listed is not
        // added by an update.
        for (int r = 1; r < grid->Rows() && at < 0; ++r)
            if (grid->TextMatrix(r, 0) == row.编号)
                at = r;
        if (at < 0)
            return;
    }
    const QString texts[] = {row.编号, row.名称, row.规格, row.单位, row.单价, row.产地, row.备注};
    for (int c = 0; c < 7; ++c)
        grid->TextMatrix(at, c, texts[c]);
    // 级别 is set for a new row only; an update leaves the value already in the list.
    if (append)
        grid->TextMatrix(at, 7, row.级别);
    grid->WidenColumnsToFit(at);
}

} // namespace basedata
