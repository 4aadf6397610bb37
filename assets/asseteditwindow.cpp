/*
 * Shows one asset in a tabbed window for adding, copying or modifying, and writes it with its
 * accessories, pictures, documents and custom items in one transaction. The constructor builds the
 * controls and finds them again later by object name; the first show fills the lists and loads the
 * asset. A box that stands for a coded record shows the name and keeps the code in its tag, and
 * both the comparison with the snapshot and the save read the tag. m_number decides the path:
 * empty means insert, otherwise backup and update. Picture and document edits wait in m_changes
 * until SaveAsset applies them.
 */
#include "assets/asseteditwindow.h"

#include "assets/assetlistview.h"
#include "assets/assetoperationwindow.h"
#include "assets/assetrecord.h"
#include "assets/customdefinitions.h"
#include "assets/depreciation.h"
#include "basedata/basedatawindow.h"
#include "basedata/employeepicker.h"
#include "basedata/goodspicker.h"
#include "components/base/decimal.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/desktop.h"
#include "components/ui/messagebox.h"
#include "components/ui/missingfield.h"
#include "components/ui/numberfield.h"
#include "components/ui/typedtext.h"
#include "components/ui/windowregistry.h"
#include "services/changenotifier.h"
#include "services/dataaccess.h"
#include "services/failuretext.h"
#include "services/loginrecord.h"
#include "services/numbering.h"
#include "services/permissions.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/controlfill.h"
#include "widgets/imagelist.h"
#include "widgets/imagereencode.h"
#include "widgets/skinbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace assets {


namespace {

// Dynamic property of a line edit that holds the code behind the shown name. An empty tag means
// that the box has no code and its text is the value.
const char kTagProperty[] = "tag";
// The refusal of an asset without a quantity.
const char kNoQuantityText[] = "请设定固定资产的数量！！";

// Same yyyy-MM-dd form as the date boxes show and parse.
QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

QPushButton *NamedButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// The three date fields: label, edit box, picker.
struct DateFieldName {
    // The label goes beside the box and also opens the refusal message, both in AssetDateField and
    // in readForm.
    const char *label;
    const char *edit;
    const char *picker;
};
// The combos listing a base table, in the order they are filled.
struct AssetListCombo {
    // Object name of the combo. The table name beside it is also what OnBaseDataChanged reports,
    // so the same row serves the first fill and later refills.
    const char *combo;
    const char *table;
};
// A combo added here is filled on the first show and refilled when its table changes. It must also
// exist in buildForm under this name, because the result of Combo() goes straight into the fill.
const AssetListCombo kAssetListCombos[] = {
    {"CB_来源", "资产来源"},
    {"CB_存放地点", "仓库信息"},
    {"CB_使用情况", "使用情况"},
    {"CB_供应商", "供应商信息"},
};

// Each edit name is "Edit_" followed by the label. DateField() builds its search name in that way,
// so the two columns have to stay in step.
const DateFieldName kDateFields[] = {
    {"生产日期", "Edit_生产日期", "Tmr_生产日期"},
    {"过保日期", "Edit_过保日期", "Tmr_过保日期"},
    {"入账日期", "Edit_入账日期", "Tmr_入账日期"},
};

} // namespace

// ---- AssetDateField ------------------------------------------------------------

AssetDateField::AssetDateField(QLineEdit *edit, QDateEdit *picker, const QString &label)
    : QObject(edit)
    , m_edit(edit)
    , m_picker(picker)
    , m_label(label)
{
    // The box and the picker take turns in the same place: the box is shown normally, the picker
    // from a left click until a date is taken or the focus leaves. The object is a child of the
    // edit box and is destroyed with it.
    m_picker->setCalendarPopup(true);
    m_picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_picker->hide();
    m_edit->installEventFilter(this);
    m_picker->installEventFilter(this);
    // Every change the program makes is made under a blocker: a change seen
    // here is the user's.
    connect(m_picker, &QDateEdit::dateChanged, this, [this](const QDate &d) { TakePickedDate(d); });
    // textEdited is not raised by setText, so dates written by the program or loaded from the
    // database do not count as typing and are not judged by TakeTypedDate.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_typing = true; });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { TakeTypedDate(); });
}

// Swaps the box for the picker. The picker starts at the date in the box, or at today when the box
// is empty or its text cannot be read as a date; the box itself keeps its text until a date is
// taken.
void AssetDateField::ShowPicker()
{
    bool ok = true;
    const QString text = NormalisedDateText(m_edit->text(), &ok);
    QDate date = ok && !text.isEmpty() ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")) : QDate::currentDate();
    {
        // Without the blocker setDate would raise dateChanged, and TakePickedDate would write the
        // starting date and close the picker before the user chose anything.
        const QSignalBlocker block(m_picker);
        m_picker->setDate(date);
    }
    // Recorded before the box is hidden. Hiding it can take its focus and raise editingFinished;
    // with m_typing already false, TakeTypedDate then does nothing.
    m_accepted = m_edit->text();
    m_typing = false;
    m_picker->setGeometry(m_edit->geometry());
    m_edit->hide();
    m_edit->setEnabled(false);
    m_picker->show();
    m_picker->setFocus();
}

// Puts a date into the box and makes it the accepted value. The date is turned into days since
// 1899-12-30 (1900-01-01 is day 2), limited by ClampOleDate and turned back, so what is shown is
// the limited date.
void AssetDateField::write(const QDate &date)
{
    // Dates outside the years 100 .. 9999 are brought inside first.
    const double ole = double(QDate(1899, 12, 30).daysTo(date));
    const QDate clamped = QDate(1899, 12, 30).addDays(qint64(ClampOleDate(ole)));
    m_edit->setText(clamped.toString(QStringLiteral("yyyy-MM-dd")));
    // Read back from the box, so a later refusal restores exactly the text that was shown.
    m_accepted = m_edit->text();
    m_typing = false;
}

// Runs at the first change of the picker's date, whether it comes from the calendar or from
// stepping with the keys, so one change is enough to close the picker.
void AssetDateField::TakePickedDate(const QDate &date)
{
    write(date);
    HidePicker();
}

// Enter needs its own path because accepting the date already shown raises no dateChanged. An
// empty box opens the picker at today; Enter then writes today.
void AssetDateField::TakeDateOnEnter()
{
    write(m_picker->date());
    HidePicker();
}

// Brings the box back without writing to it. When the picker loses focus with no date taken, the
// earlier text therefore stays.
void AssetDateField::HidePicker()
{
    m_picker->hide();
    m_edit->setEnabled(true);
    m_edit->show();
}

// Receives characters typed while the picker has the focus. The event filter swallows the key, so
// its text is inserted here by hand, and m_typing is set so that the finished text is checked.
void AssetDateField::typeIntoBox(const QString &typed)
{
    if (m_picker->isVisible()) {
        // The first key replaces the date; the box takes the rest.
        HidePicker();
        m_edit->clear();
        m_edit->setFocus();
    }
    m_edit->insert(typed);
    m_typing = true;
}

// Judges what the user typed once editing ends. An empty entry is accepted as no date, a valid
// date is rewritten through write(), and other text is replaced by the last accepted value with a
// warning.
void AssetDateField::TakeTypedDate()
{
    // Text set by the program is not checked. m_refusing keeps the check from starting again while
    // the warning is open, since the message box takes the focus from the field.
    if (!m_typing || m_refusing)
        return;
    m_typing = false;
    const QString typed = m_edit->text().trimmed();
    if (typed.isEmpty()) {
        // Also removes blanks, so an entry of spaces becomes a truly empty box.
        m_edit->clear();
        m_accepted.clear();
        return;
    }
    const QDate date = QDate::fromString(typed, QStringLiteral("yyyy-MM-dd"));
    // 2024-02-30 fails as no real date. 0099-12-31 is a real date for QDate but is still refused,
    // while 0100-01-01 passes.
    if (date.isValid() && date.year() >= 100) {
        write(date);
        return;
    }
    // Refused whole: the box shows what it held before.
    m_refusing = true;
    m_edit->setText(m_accepted);
    ui::MsgBox(m_label + QStringLiteral("不是有效的日期,请重新输入!"), QString(), ui::Icon::Warning);
    m_refusing = false;
}

// Watches both widgets: a left click on the box opens the picker, and Enter, printable keys and
// loss of focus are handled for the picker. Returning true keeps the event from the widget; the
// rest goes on as usual.
bool AssetDateField::eventFilter(QObject *watched, QEvent *event)
{
    // A disabled or read-only box keeps its normal click behaviour. The other mouse buttons pass
    // too, so the context menu still works.
    if (watched == m_edit && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_edit->isEnabled()
        && !m_edit->isReadOnly()) {
        ShowPicker();
        return true;
    }
    // The value the box goes back to when a typed date is refused: what it
    // held when the typing began.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::KeyPress) && !m_typing)
        m_accepted = m_edit->text();
    if (watched == m_picker) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Both Enter keys take the date and are swallowed, so the picker does not handle them
            // a second time.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (m_typing)
                    TakeTypedDate();
                else
                    TakeDateOnEnter();
                return true;
            }
            // Typed characters: the date is typed whole, in the box.
            if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
                // Digits and separators leave the picker for the box. Arrow keys carry no text and
                // Tab is not printable, so those stay with the picker.
                typeIntoBox(key->text());
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_picker->isVisible()) {
            // The calendar pop-up takes the focus too; only a real leave hides.
            QWidget *focus = QApplication::focusWidget();
            // No focus widget at all counts as leaving, and so does another control of the same
            // window. Focus on the picker, on one of its children or in a different window keeps
            // the picker open.
            if (!focus || (focus != m_picker && !m_picker->isAncestorOf(focus)
                           && focus->window() == m_picker->window()))
                HidePicker();
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- the window ------------------------------------------------------------------

AssetEditWindow::AssetEditWindow(const AssetEditArgs &args, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_number(args.number)
    , m_copy(args.copy)
    , m_pictureImages(std::make_unique<ImageListBuilder>())
    , m_documentImages(std::make_unique<ImageListBuilder>())
{
    // Three ways in: no number adds an asset, a number with copy set starts a new asset from that
    // one, and a number alone views or modifies it. Here only the controls and the mode are set;
    // the stored values are read on the first show.
    setObjectName(QString::fromUtf8(kAssetEditWindow));
    setWindowTitle(QString::fromUtf8(kAssetEditCaption));
    // Closing destroys the window. Callbacks given to pickers and dialogs therefore hold it
    // through a QPointer and test it before use.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 520);

    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("资产信息夹"));
    layout->addWidget(m_pages, 1);
    buildPages();

    // The three buttons of 画板1 carry the painter's faces.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("画板1"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->addStretch(1);
    // Buttons join the row in the order of the calls, after the stretch, and so stand at the right
    // edge.
    const auto skinned = [&](const QString &name, const QString &caption) {
        SkinButton *b = NewSkinButton(panel, name, caption, QSize(96, 30));
        buttons->addWidget(b);
        return b;
    };
    SkinButton *save = skinned(QStringLiteral("Button_保存"), QStringLiteral("保存"));
    SkinButton *saveNext = skinned(QStringLiteral("Button_保存并添加"), QStringLiteral("保存并添加"));
    SkinButton *leave = skinned(QStringLiteral("Button_离开"), QStringLiteral("离开"));
    layout->addWidget(panel);
    connect(save, &QAbstractButton::clicked, this, [this] { ConfirmSaveAsset(); });
    connect(saveNext, &QAbstractButton::clicked, this, [this] { SaveAssetAndAddNext(); });
    connect(leave, &QAbstractButton::clicked, this, [this] { close(); });
    // Connected after buildPages, because adding the first tab already changes the current page
    // and would run LoadAssetEditTab before the grids exist.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { LoadAssetEditTab(); });

    // Mode: a new number for an add or a copy; the locks of view/modify.
    if (m_number.isEmpty() || m_copy)
        startNewAsset();
    else
        setMode(true);
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
}

// Defined here because the unique_ptr members need the complete ImageListBuilder to delete it.
AssetEditWindow::~AssetEditWindow() = default;

// Looks through the whole window by object name. A name that matches no control gives null, and
// setMode, for one, uses the result without a test, so renaming a control in buildForm means
// changing its users too.
QLineEdit *AssetEditWindow::Edit(const QString &name) const { return findChild<QLineEdit *>(name); }
QComboBox *AssetEditWindow::Combo(const QString &name) const { return findChild<QComboBox *>(name); }

// Finds the date field by its label, for example 入账日期 for the box Edit_入账日期; null when there is no
// such field.
AssetDateField *AssetEditWindow::DateField(const QString &name) const
{
    for (AssetDateField *f : m_dateFields)
        if (f->EditBox()->objectName() == QStringLiteral("Edit_") + name)
            return f;
    return nullptr;
}

// Accepts null and then gives an empty text, the same as a box without a code.
QString AssetEditWindow::Tag(const QLineEdit *edit) { return edit ? edit->property(kTagProperty).toString() : QString(); }

// Stores the code only; the caller sets the shown name itself. The two have to be changed
// together, or the form shows one record and saves another.
void AssetEditWindow::SetTag(QLineEdit *edit, const QString &tag)
{
    if (edit)
        edit->setProperty(kTagProperty, tag);
}

// Builds the five pages and connects their buttons. The captions are more than display text:
// LoadAssetEditTab recognises a page by its caption and would no longer load a page that was
// renamed here alone.
void AssetEditWindow::buildPages()
{
    // 主资产
    auto *main = new QWidget;
    main->setObjectName(QStringLiteral("主资产"));
    buildForm(main);
    m_pages->addTab(main, QStringLiteral("主资产"));

    // The two grid pages: a grid placeholder over 增加 and 删除.
    struct GridPage {
        QFrame *box;
        QPushButton *add;
        QPushButton *remove;
    };
    // Shared by the accessories and the custom items. It returns the frame that receives the grid
    // together with the two buttons, because what they do differs per page.
    const auto gridPage = [this](const QString &caption, const QString &boxName, const QString &addName,
                                 const QString &deleteName) {
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        auto *box = new QFrame(page);
        box->setObjectName(boxName);
        box->setMinimumHeight(200);
        pageLayout->addWidget(box, 1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        GridPage made{box, NamedButton(addName, QStringLiteral("增加"), page),
                      NamedButton(deleteName, QStringLiteral("删除"), page)};
        row->addWidget(made.add);
        row->addWidget(made.remove);
        pageLayout->addLayout(row);
        m_pages->addTab(page, caption);
        return made;
    };

    // 附属资产
    const GridPage accessories = gridPage(QStringLiteral("附属资产"), QStringLiteral("外形框5"),
                                          QStringLiteral("超级按钮6"), QStringLiteral("超级按钮5"));
    m_accessories.Create(accessories.box, accessories.box, QStringLiteral("AccessoryGrid"));
    // One date editor for the whole accessory grid, made as a child of the grid's frame.
    // LoadAssetEditTab hides it on a page change so that it is not left open.
    m_accessoryDateBox = new QDateEdit(accessories.box);
    m_accessoryDateBox->setObjectName(QStringLiteral("日期框1"));
    m_accessoryDateBox->setCalendarPopup(true);
    m_accessoryDateBox->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_accessories.SetDateBox(m_accessoryDateBox);
    connect(accessories.add, &QPushButton::clicked, this, [this] { PickAccessoryGoods(); });
    connect(accessories.remove, &QPushButton::clicked, this, [this] { m_accessories.DeleteCurrent(); });

    // 文档管理 and 图片信息
    const auto listPage = [this](const QString &caption, const QString &listName, QListWidget **list,
                                 const QStringList &buttonNames) {
        // The list comes back through the pointer argument and the buttons as a vector in the
        // order of their names: add, modify, delete. The connections below rely on those
        // positions.
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        *list = new QListWidget(page);
        (*list)->setObjectName(listName);
        pageLayout->addWidget(*list, 1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // Captions are taken by position, so a page may pass at most three button names.
        const QStringList captions = {QStringLiteral("增加"), QStringLiteral("修改"), QStringLiteral("删除")};
        std::vector<QPushButton *> made;
        for (int i = 0; i < buttonNames.size(); ++i) {
            made.push_back(NamedButton(buttonNames[i], captions[i], page));
            row->addWidget(made.back());
        }
        pageLayout->addLayout(row);
        m_pages->addTab(page, caption);
        return made;
    };
    const auto docButtons = listPage(QStringLiteral("文档管理"), QStringLiteral("超级列表框_文档信息"), &m_documentList,
                                     {QStringLiteral("超级按钮16"), QStringLiteral("超级按钮13"), QStringLiteral("超级按钮15")});
    connect(docButtons[0], &QPushButton::clicked, this, [this] { AddAssetDocument(); });
    connect(docButtons[1], &QPushButton::clicked, this, [this] { ReplaceAssetDocument(); });
    connect(docButtons[2], &QPushButton::clicked, this, [this] { DeleteAssetDocument(); });
    connect(m_documentList, &QListWidget::itemDoubleClicked, this, [this] { OpenSelectedAssetDocument(); });
    // Documents show 32-pixel icons of their file type; the pictures below get 100-pixel
    // thumbnails.
    m_documentImages->Create(m_documentList, 32, 32);

    const auto picButtons = listPage(QStringLiteral("图片信息"), QStringLiteral("超级列表框_图片信息"), &m_pictureList,
                                     {QStringLiteral("超级按钮12"), QStringLiteral("超级按钮9"), QStringLiteral("超级按钮11")});
    connect(picButtons[0], &QPushButton::clicked, this, [this] { AddAssetPicture(); });
    connect(picButtons[1], &QPushButton::clicked, this, [this] { ModifyAssetPicture(); });
    connect(picButtons[2], &QPushButton::clicked, this, [this] { DeleteAssetPicture(); });
    connect(m_pictureList, &QListWidget::itemDoubleClicked, this, [this] { OpenSelectedAssetPicture(); });
    // Done after listPage has set m_pictureList, since the builder is given the list it serves.
    m_pictureImages->Create(m_pictureList, 100, 100);

    // 自定义信息
    const GridPage custom = gridPage(QStringLiteral("自定义信息"), QStringLiteral("外形框8"),
                                     QStringLiteral("超级按钮18"), QStringLiteral("超级按钮17"));
    m_customItems.Create(custom.box, custom.box, QStringLiteral("CustomItemGrid"));
    connect(custom.add, &QPushButton::clicked, this, [this] { OpenAssetCustomItemDialog(); });
    connect(custom.remove, &QPushButton::clicked, this, [this] { m_customItems.DeleteCurrent(); });
}

void AssetEditWindow::buildForm(QWidget *page)
{
    // Lays out the main page and records the controls that make up the asset. The order of the
    // calls sets both the position on the form and the order in m_formControls.
    auto *pageLayout = new QVBoxLayout(page);
    auto *pickGoods = NamedButton(QStringLiteral("Button_选择物品"), QStringLiteral("选择物品"), page);
    auto *top = new QHBoxLayout;
    top->addWidget(pickGoods);
    top->addStretch(1);
    pageLayout->addLayout(top);
    connect(pickGoods, &QPushButton::clicked, this, [this] { PickAssetGoods(); });

    m_form = new QFrame(page);
    m_form->setObjectName(QStringLiteral("外形框4"));
    m_form->setFrameShape(QFrame::StyledPanel);
    pageLayout->addWidget(m_form, 1);
    auto *grid = new QGridLayout(m_form);

    // Running position of the next field, two fields to a row and three grid columns to a field:
    // label, control, extra button. Cell 3 gives row 1 and column 3, so its label is in column 3,
    // its control in column 4 and its extra in column 5.
    int cell = 0;
    const auto place = [&](const QString &label, QWidget *w, QWidget *extra = nullptr) {
        const int row = cell / 2;
        const int col = (cell % 2) * 3;
        grid->addWidget(new QLabel(label, m_form), row, col);
        grid->addWidget(w, row, col + 1);
        if (extra)
            grid->addWidget(extra, row, col + 2);
        ++cell;
    };
    const auto edit = [&](const QString &name) {
        auto *e = new QLineEdit(m_form);
        e->setObjectName(name);
        // Membership in this list brings a control into the snapshot comparison and into the
        // clearing after "save and add". A control made without these helpers would miss both.
        m_formControls.push_back(e);
        return e;
    };
    const auto combo = [&](const QString &name, bool editable = false) {
        auto *c = new QComboBox(m_form);
        c->setObjectName(name);
        // The supplier combo is the editable one: its text is saved as it stands, so a supplier
        // outside the list can be entered. The other lists give a code or, for the depreciation
        // method, a position.
        c->setEditable(editable);
        m_formControls.push_back(c);
        return c;
    };

    place(QStringLiteral("资产编号"), edit(QStringLiteral("Edit_资产编号")));
    QLineEdit *name = edit(QStringLiteral("Edit_资产名称"));
    // The name is display only. The goods picker sets it together with the code in its tag, which
    // is what gets saved.
    name->setReadOnly(true);
    place(QStringLiteral("资产名称"), name);
    place(QStringLiteral("规    格"), edit(QStringLiteral("Edit_规格")));
    QLineEdit *unit = edit(QStringLiteral("Edit_单位"));
    unit->setReadOnly(true);
    place(QStringLiteral("单位"), unit);
    QComboBox *supplier = combo(QStringLiteral("CB_供应商"), true);
    place(QStringLiteral("供 应 商"), supplier);
    for (const DateFieldName &d : kDateFields) {
        QLineEdit *e = edit(QString::fromUtf8(d.edit));
        auto *picker = new QDateEdit(m_form);
        picker->setObjectName(QString::fromUtf8(d.picker));
        place(QString::fromUtf8(d.label), e);
        // Puts the picker into the grid cell of its box. place() has already advanced the counter,
        // hence cell - 1: 生产日期 is cell 5, the counter is now 6, and (5 % 2) * 3 + 1 gives column 4
        // in the last row, where the box is.
        grid->addWidget(picker, grid->rowCount() - 1, ((cell - 1) % 2) * 3 + 1);
        picker->hide();
        // The edit box owns this object as its QObject parent; m_dateFields merely points to it.
        m_dateFields.push_back(new AssetDateField(e, picker, QString::fromUtf8(d.label)));
    }
    QLineEdit *department = edit(QStringLiteral("Edit_使用部门"));
    department->setReadOnly(true);
    m_pickDepartment = NamedButton(QStringLiteral("Button_选择部门"), QStringLiteral("..."), m_form);
    place(QStringLiteral("使用部门"), department, m_pickDepartment);
    QLineEdit *user = edit(QStringLiteral("Edit_使用人员"));
    m_pickUser = NamedButton(QStringLiteral("Button_选择人员"), QStringLiteral("..."), m_form);
    place(QStringLiteral("使用人员"), user, m_pickUser);
    connect(m_pickDepartment, &QPushButton::clicked, this, [this] { PickAssetDepartment(); });
    connect(m_pickUser, &QPushButton::clicked, this, [this] { PickAssetUser(); });
    place(QStringLiteral("资产来源"), combo(QStringLiteral("CB_来源")));
    place(QStringLiteral("使用情况"), combo(QStringLiteral("CB_使用情况")));
    place(QStringLiteral("存放地点"), combo(QStringLiteral("CB_存放地点")));
    // The number boxes, each within what its column holds: 预计使用年限
    // keeps 2 decimals, the others 4.
    const auto number = [&](const QString &name, const ui::NumberInput &input) {
        // Attaches the number rule to the box. readForm later collects the values through
        // ReadNumberFields and asks for them by the box's object name.
        QLineEdit *e = edit(name);
        ui::SetNumberField(e, input);
        return e;
    };
    QLineEdit *quantity = number(QStringLiteral("Edit_数量"),
                                 {QStringLiteral("数量"), base::NumberRule::AboveZero, false,
                                  QString::fromUtf8(kNoQuantityText)});
    place(QStringLiteral("数量"), quantity);
    QLineEdit *price =
        number(QStringLiteral("Edit_单价"), {QStringLiteral("单价"), base::NumberRule::NotNegative, true, QString()});
    place(QStringLiteral("单价"), price);
    place(QStringLiteral("总值"), number(QStringLiteral("Edit_资产总值"),
                                         {QStringLiteral("总值"), base::NumberRule::NotNegative, true, QString()}));
    place(QStringLiteral("使用年限"),
          number(QStringLiteral("Edit_使用年限"),
                 {QStringLiteral("使用年限"), base::NumberRule::Column(base::kYearsColumn), true, QString()}));
    place(QStringLiteral("净 残 值"), number(QStringLiteral("Edit_净残值率"),
                                            {QStringLiteral("净残值"), base::NumberRule::NotNegative, true, QString()}));
    QComboBox *method = combo(QStringLiteral("CB_折旧方法"));
    // The position in this list is the stored method: 0 for 不计提折旧 up to 3 for 双倍余额递减法. Reordering
    // the entries would change the meaning of stored assets, and a new entry also needs the range
    // test in LoadAssetForEdit widened.
    method->addItems({QStringLiteral("不计提折旧"), QStringLiteral("平均年限法"), QStringLiteral("年数总和法"),
                      QStringLiteral("双倍余额递减法")});
    // Filling an empty combo selects its first entry; this takes the selection back, so no method
    // is preset for a new asset.
    method->setCurrentIndex(-1);
    place(QStringLiteral("折旧方法"), method);
    place(QStringLiteral("备    注"), edit(QStringLiteral("Edit_备注")));
    // textChanged also fires for setText, so a picked price and a loaded quantity recompute the
    // total just as typing does.
    connect(quantity, &QLineEdit::textChanged, this, [this] { RecomputeAssetTotal(); });
    connect(price, &QLineEdit::textChanged, this, [this] { RecomputeAssetTotal(); });
}

// In view/modify mode the number, the user, the department and the storage place are locked: boxes
// become read-only, the two picker buttons disappear and the combo is disabled. The remaining
// fields stay editable.
void AssetEditWindow::setMode(bool viewModify)
{
    setWindowTitle(QString::fromUtf8(viewModify ? kAssetViewCaption : kAssetEditCaption));
    Edit(QStringLiteral("Edit_资产编号"))->setReadOnly(viewModify);
    Edit(QStringLiteral("Edit_使用人员"))->setReadOnly(viewModify);
    m_pickDepartment->setVisible(!viewModify);
    m_pickUser->setVisible(!viewModify);
    Combo(QStringLiteral("CB_存放地点"))->setEnabled(!viewModify);
}

void AssetEditWindow::startNewAsset()
{
    // When no number can be drawn the user is told and the box stays empty. The window remains
    // usable, but readForm refuses to save until a number is entered.
    const QString number = NextAssetNumber();
    if (number.isEmpty())
        ShowNumberFailure(QStringLiteral("固定资产"));
    Edit(QStringLiteral("Edit_资产编号"))->setText(number);
    // A start value. For a copy, LoadAssetForEdit later puts the source asset's date in its place,
    // while the new number is kept.
    Edit(QStringLiteral("Edit_入账日期"))->setText(Today());
}

void AssetEditWindow::showEvent(QShowEvent *event)
{
    // The database is read at the first show rather than in the constructor. Later shows skip
    // this, so hiding and showing the window does not overwrite what was entered.
    QWidget::showEvent(event);
    if (!m_setUp)
        SetupAssetEditWindow();
}

void AssetEditWindow::SetupAssetEditWindow()
{
    if (m_setUp)
        return;
    // Set before the work, so that a show event arriving during the fills cannot start a second
    // setup.
    m_setUp = true;
    // The lists have to be filled before LoadAssetForEdit, which selects the stored codes among
    // their entries.
    for (const AssetListCombo &c : kAssetListCombos)
        FillComboFromTable(Combo(QString::fromUtf8(c.combo)), QString::fromUtf8(c.table));
    QComboBox *supplier = Combo(QStringLiteral("CB_供应商"));
    // A table with a single supplier keeps it preselected; with several, none is chosen for the
    // user.
    if (supplier->count() != 1)
        supplier->setCurrentIndex(-1);
    // Lists changed in another window (基础资料, the partner window) show
    // here at once, with what the form shows kept.
    OnBaseDataChanged(this, [this](const QString &table) {
        for (const AssetListCombo &c : kAssetListCombos)
            if (table == QString::fromUtf8(c.table))
                RefillComboFromTable(Combo(QString::fromUtf8(c.combo)), table);
    });
    // A new asset has nothing to load and gets no snapshot. CheckAssetFormChanged takes the
    // missing snapshot as a change, so the first save goes through.
    if (m_number.isEmpty())
        return;
    LoadAssetForEdit(m_number);
    if (m_copy) {
        // A copy is a new asset: always saved, pages empty.
        m_number.clear();
        return;
    }
    // Taken after loading, so the comparison starts from the values as the controls show them and
    // not from the raw database texts.
    SnapshotAssetForm();
}

// Copies one stored asset into the form, setting both name and code where a field has a code.
// False covers a failed query and a missing row alike, but a message appears only for the failed
// query.
bool AssetEditWindow::LoadAssetForEdit(const QString &number)
{
    AssetForEdit a;
    bool failed = false;
    if (!ReadAssetForEdit(number, &a, &failed)) {
        if (failed)
            ShowQueryFailure(MainConnection);
        return false;
    }
    // The order of these calls matters: setting the price or the quantity recomputes the total, so
    // the stored total is written after both. An asset of 2 pieces at 1.5 stored with a total of
    // 2.8 would otherwise show 3.
    const auto set = [this](const char *name, const QString &text) { Edit(QString::fromUtf8(name))->setText(text); };
    set("Edit_单位", a.unit);
    set("Edit_备注", a.remark);
    set("Edit_单价", a.unitPrice);
    set("Edit_数量", a.quantity);
    set("Edit_规格", a.spec);
    // The code goes into the tag and the name into the text. formValues and readForm use the code,
    // so a name set without it would not reach the database.
    SetTag(Edit(QStringLiteral("Edit_使用人员")), a.user);
    set("Edit_使用人员", a.userName);
    set("Edit_净残值率", a.residual);
    set("Edit_资产总值", a.total);
    set("Edit_使用年限", a.years);
    SetTag(Edit(QStringLiteral("Edit_资产名称")), a.goods);
    set("Edit_资产名称", a.goodsName);
    if (!m_copy)
        set("Edit_资产编号", a.number);
    set("Edit_过保日期", a.warrantyDate);
    set("Edit_生产日期", a.madeDate);
    set("Edit_入账日期", a.bookedDate);
    SetTag(Edit(QStringLiteral("Edit_使用部门")), a.department);
    set("Edit_使用部门", a.departmentName);
    // The stored value of each list, an empty one included: a list the fill
    // preselected (a table of one row) shows nothing for an asset without it.
    SelectStoredComboCode(Combo(QStringLiteral("CB_来源")), a.source);
    SelectStoredComboCode(Combo(QStringLiteral("CB_存放地点")), a.location);
    SelectStoredComboCode(Combo(QStringLiteral("CB_使用情况")), a.usage);
    // An empty method selects nothing, "2" selects 年数总和法, and a number outside 0 to 3, such as
    // "7", also selects nothing.
    const int method = a.method.isEmpty() ? -1 : a.method.toInt();
    Combo(QStringLiteral("CB_折旧方法"))->setCurrentIndex(method >= 0 && method <= 3 ? method : -1);
    // The supplier is stored as text. On this editable combo the text is shown even when it no
    // longer stands in the supplier list.
    Combo(QStringLiteral("CB_供应商"))->setCurrentText(a.supplier);
    return true;
}

// ---- pickers -------------------------------------------------------------------

void AssetEditWindow::PickAssetGoods()
{
    // The picker is modeless, so the user can close this window while the picker is still open;
    // the QPointer is null by then and the pick is dropped.
    QPointer<AssetEditWindow> self(this);
    basedata::OpenGoodsPicker(this, [self](const QStringList &texts) {
        if (self)
            self->ReceiveAssetGoods(texts);
    }, QString(), ui::OpenMode::Modeless);
}

// Takes over a picked article. The texts come in the order code, name, specification, unit, price,
// supplier; value() gives an empty text for a missing position instead of failing.
void AssetEditWindow::ReceiveAssetGoods(const QStringList &texts)
{
    QLineEdit *name = Edit(QStringLiteral("Edit_资产名称"));
    SetTag(name, texts.value(0));
    name->setText(texts.value(1));
    QLineEdit *spec = Edit(QStringLiteral("Edit_规格"));
    if (spec->text().isEmpty() && !m_number.isEmpty())
        spec->setText(texts.value(2));
    Edit(QStringLiteral("Edit_单位"))->setText(texts.value(3));
    // Setting the price runs RecomputeAssetTotal, so the total follows the picked article at once.
    Edit(QStringLiteral("Edit_单价"))->setText(texts.value(4));
    Combo(QStringLiteral("CB_供应商"))->setCurrentText(texts.value(5));
}

void AssetEditWindow::PickAssetDepartment()
{
    QPointer<AssetEditWindow> self(this);
    // The picked node alone (mode 2): a company or a department.
    basedata::OpenCompanyDepartmentPicker(this, 2, [self](const QStringList &texts) {
        if (self)
            self->ReceiveAssetDepartment(texts);
    });
}

// Takes the picked department as code and name. A department different from the present one drops
// the user, who was chosen for the old one; picking the same one again keeps the user.
void AssetEditWindow::ReceiveAssetDepartment(const QStringList &texts)
{
    QLineEdit *department = Edit(QStringLiteral("Edit_使用部门"));
    QLineEdit *user = Edit(QStringLiteral("Edit_使用人员"));
    // Compared before the tag is overwritten below; afterwards the two would be equal and the old
    // user would stay.
    if (texts.value(0) != Tag(department)) {
        SetTag(user, QString());
        user->clear();
    }
    SetTag(department, texts.value(0));
    department->setText(texts.value(1));
}

void AssetEditWindow::PickAssetUser()
{
    QPointer<AssetEditWindow> self(this);
    basedata::OpenEmployeePicker(this, [self](const QStringList &texts) {
        if (self)
            self->ReceiveAssetUser(texts);
    });
}

// A picked user brings the department along: user code and name, then department code and name.
// The department is set directly, because ReceiveAssetDepartment would clear the user just entered
// whenever the department changes.
void AssetEditWindow::ReceiveAssetUser(const QStringList &texts)
{
    QLineEdit *user = Edit(QStringLiteral("Edit_使用人员"));
    SetTag(user, texts.value(0));
    user->setText(texts.value(1));
    QLineEdit *department = Edit(QStringLiteral("Edit_使用部门"));
    SetTag(department, texts.value(2));
    department->setText(texts.value(3));
}

// Runs on a change of quantity or price and replaces the total, including one typed by hand. A
// total that is to differ from the product has to be entered last.
void AssetEditWindow::RecomputeAssetTotal()
{
    // Exact, to 4 decimals (2 × 1.5 is 3); a product beyond what is stored
    // exactly is shown as the figure it is and refused by the save.
    const base::Decimal quantity = base::Decimal::Read(Edit(QStringLiteral("Edit_数量"))->text());
    const base::Decimal price = base::Decimal::Read(Edit(QStringLiteral("Edit_单价"))->text());
    // Both factors and the product have to fit. When one of them does not, the box gets a
    // floating-point figure of up to 15 significant digits instead.
    const base::Decimal total = quantity * price;
    Edit(QStringLiteral("Edit_资产总值"))
        ->setText(quantity.Fits() && price.Fits() && total.Fits()
                      ? total.ToText()
                      : QString::number(quantity.ToDouble() * price.ToDouble(), 'g', 15));
}

// Loads a page when it is first shown and not again, so that unsaved edits survive switching
// between tabs. For a new asset or a copy m_number is empty and the page loads for an empty
// number. SaveAssetAndAddNext resets the loaded state.
void AssetEditWindow::LoadAssetEditTab()
{
    m_accessories.HideDatePicker();
    const QString page = m_pages->tabText(m_pages->currentIndex());
    if (page == QStringLiteral("文档管理") && !m_documentsLoaded)
        LoadAssetDocumentList(m_number);
    else if (page == QStringLiteral("图片信息") && !m_picturesLoaded)
        LoadAssetPictureList(m_number);
    else if (page == QStringLiteral("自定义信息") && !m_customItems.Loaded())
        m_customItems.Load(m_number);
    else if (page == QStringLiteral("附属资产") && !m_accessories.Loaded())
        m_accessories.Load(m_number);
}

// ---- saving ----------------------------------------------------------------------

std::vector<std::pair<QString, QString>> AssetEditWindow::formValues() const
{
    // Lists the form as pairs of object name and value. The code in the tag goes before the text,
    // so picking another record of the same name still counts as a change; combos are compared by
    // their shown text.
    std::vector<std::pair<QString, QString>> values;
    for (QWidget *w : m_formControls) {
        QString value;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            value = Tag(e).isEmpty() ? e->text() : Tag(e);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            value = c->currentText();
        values.emplace_back(w->objectName(), value);
    }
    return values;
}

void AssetEditWindow::SnapshotAssetForm() { m_snapshot = formValues(); }

// Compares the form with the snapshot, matching by object name. No snapshot means a new asset or a
// copy, which counts as changed even if the user touched nothing.
bool AssetEditWindow::CheckAssetFormChanged() const
{
    if (m_snapshot.empty())
        return true;
    for (const auto &[name, value] : formValues()) {
        for (const auto &[snapName, snapValue] : m_snapshot)
            if (snapName == name && snapValue != value)
                return true;
    }
    return false;
}

// Checks the form and turns it into the values for the statements. The checks stop at the first
// problem, and the user has been told by the time nullopt is returned, so callers show no message
// of their own.
std::optional<AssetValues> AssetEditWindow::readForm()
{
    // A refusal for a missing value marks the field it misses.
    const auto warn = [](const QString &text, ui::Icon icon = ui::Icon::Warning, QWidget *missing = nullptr,
                         QWidget *focus = nullptr) -> std::optional<AssetValues> {
        ui::MsgBox(text, QString(), icon);
        ui::MarkMissingField(missing, focus);
        return std::nullopt;
    };
    // Trimmed once here; this text is used for the duplicate check, the asset row and the rows
    // that belong to it.
    const QString number = Edit(QStringLiteral("Edit_资产编号"))->text().trimmed();
    if (number.isEmpty())
        return warn(QStringLiteral("请设定固定资产编号！！"), ui::Icon::Warning, Edit(QStringLiteral("Edit_资产编号")));
    // Asked for new assets only. A stored asset would find its own row and be refused.
    if (m_number.isEmpty()) {
        bool ok = true;
        // A failed query also comes back as a result, so ok is looked at before taken; otherwise
        // an unreachable database could pass for a free number.
        const bool taken = ValueExists(MainConnection, QStringLiteral("固定资产"), QStringLiteral("资产编号"), number, &ok);
        if (!ok) {
            // A lost session: the save's own box says that nothing was saved.
            if (MainConnection.LastOutcome().SessionEnded())
                ui::MsgBox(FailureText(QStringLiteral("固定资产保存失败！错误信息:"), MainConnection), QString(),
                           ui::Icon::Warning);
            else
                ShowQueryFailure(MainConnection);
            return std::nullopt;
        }
        if (taken)
            return warn(QStringLiteral("已经存使用该编号的固定资产,请重新设定!"), ui::Icon::Information);
    }
    // The code is tested, not the shown name, because the code is what the asset row refers to.
    if (Tag(Edit(QStringLiteral("Edit_资产名称"))).isEmpty())
        return warn(QStringLiteral("请先选择固定资产！！"), ui::Icon::Warning, Edit(QStringLiteral("Edit_资产名称")));
    if (!(base::Decimal::Read(Edit(QStringLiteral("Edit_数量"))->text()).units() > 0))
        return warn(QString::fromUtf8(kNoQuantityText), ui::Icon::Warning, Edit(QStringLiteral("Edit_数量")));
    // Quantities and amounts are stored exactly or not at all: every number
    // field of the window is read by its own rule, the statements are built
    // from the values read.
    const std::optional<ui::NumberFields> numbers = ui::ReadNumberFields(this);
    if (!numbers)
        return std::nullopt;
    // The box is read-only, so the focus is sent to the button that opens the department picker.
    if (Tag(Edit(QStringLiteral("Edit_使用部门"))).isEmpty())
        return warn(QStringLiteral("请设定管理部门！！"), ui::Icon::Warning, Edit(QStringLiteral("Edit_使用部门")),
                    m_pickDepartment);
    // Tests only whether each text can be read as a date. The normalised form is discarded, and
    // the statement builders receive the text as it stands in the box.
    for (const DateFieldName &d : kDateFields) {
        bool ok = true;
        NormalisedDateText(Edit(QString::fromUtf8(d.edit))->text(), &ok);
        if (!ok)
            return warn(QString::fromUtf8(d.label) + QStringLiteral("不是有效的日期,请重新输入!"));
    }

    const auto text = [this](const char *name) { return Edit(QString::fromUtf8(name))->text(); };
    // For the lists that store a code. The supplier is read as text and the depreciation method as
    // a position, so neither goes through here.
    const auto code = [this](const char *name) { return StoredComboCode(Combo(QString::fromUtf8(name))); };
    const auto value = [&numbers](const char *name) { return numbers->Value(QString::fromUtf8(name)); };
    AssetValues v;
    v.number = number;
    v.goods = Tag(Edit(QStringLiteral("Edit_资产名称")));
    v.spec = text("Edit_规格");
    v.supplier = Combo(QStringLiteral("CB_供应商"))->currentText();
    v.madeDate = text("Edit_生产日期");
    v.quantity = value("Edit_数量");
    v.unitPrice = value("Edit_单价");
    v.total = value("Edit_资产总值");
    v.department = Tag(Edit(QStringLiteral("Edit_使用部门")));
    v.location = code("CB_存放地点");
    v.user = Tag(Edit(QStringLiteral("Edit_使用人员")));
    v.usage = code("CB_使用情况");
    v.source = code("CB_来源");
    v.bookedDate = text("Edit_入账日期");
    v.years = value("Edit_使用年限");
    v.residual = value("Edit_净残值率");
    v.remark = text("Edit_备注");
    v.warrantyDate = text("Edit_过保日期");
    // Position in the list, or -1 when no method is chosen.
    v.method = Combo(QStringLiteral("CB_折旧方法"))->currentIndex();
    // The company is derived from the chosen department and has no field of its own on the form.
    v.company = FindDepartmentCompany(v.department);
    return v;
}

// Saves the whole window and returns true when it is stored or when nothing had changed. After
// false the entries are still there for another try. Pending changes are not cleared here:
// ConfirmSaveAsset closes the window and SaveAssetAndAddNext empties it.
bool AssetEditWindow::SaveAsset()
{
    const bool modifying = !m_number.isEmpty();
    // The four sources of change are asked separately, since the pages keep their edits outside
    // the form. Without a change nothing is written and no change record is made.
    if (!CheckAssetFormChanged() && m_changes.IsEmpty() && !m_customItems.HasChanges() && !m_accessories.HasChanges())
        return true;
    const std::optional<AssetValues> read = readForm();
    if (!read)
        return false;
    const AssetValues &v = *read;
    const QString &number = v.number;

    // One transaction; the first failure rolls everything back.
    const QString saveFailure = QStringLiteral("固定资产保存失败！错误信息:");
    // Both guard objects are made before the transaction begins and live to the end of the
    // function, so they cover it through commit or rollback.
    db::StatementSavepointsOff wholeSave(MainConnection);
    const db::NamedAction named(MainConnection, {WriteKind::AssetSave, number});
    // Nothing has been opened when this fails, so the function returns without a rollback.
    if (!MainConnection.BeginTrans()) {
        ui::MsgBox(FailureText(saveFailure, MainConnection), QString(), ui::Icon::Warning);
        return false;
    }
    // Rolls back before showing the message, so the transaction is not held open while the user
    // reads it. Callers build the failure text as an argument, that is before the rollback, and it
    // therefore describes the statement that failed.
    const auto fail = [](const QString &message, const QString &reason, ui::Icon icon = ui::Icon::Warning) {
        MainConnection.RollbackTrans();
        ui::MsgBox(message + reason, QString(), icon);
        return false;
    };
    const QString registrar = 登录信息.员工.编号;
    if (modifying) {
        // A modification is filed under a change record, and the number drawn here ties the backup
        // of the asset to the backup of its accessories.
        const QString changeRecord = NextChangeRecordNumber();
        if (changeRecord.isEmpty()) {
            // Not done through fail(), because ShowNumberFailure brings its own message.
            MainConnection.RollbackTrans();
            ShowNumberFailure(QString::fromUtf8(kChangeRecordKind));
            return false;
        }
        // The backups have to come before the update and before the accessories are saved; later
        // they would copy the new values.
        if (!MainConnection.Execute(AssetBackupStatement(m_number, changeRecord)))
            return fail(QStringLiteral("主资产备份出错!请联系管理员!"), QString(), ui::Icon::Information);
        if (!MainConnection.Execute(AccessoryBackupStatement(m_number, changeRecord)))
            return fail(QStringLiteral("附属备份出错!请联系管理员!"), QString(), ui::Icon::Information);
        SharedCommandText = AssetUpdateStatement(v, registrar);
        QVariant affected;
        if (!MainConnection.Execute(SharedCommandText, &affected))
            return fail(FailureText(saveFailure, MainConnection), QString());
        // An update that matches no row is not an error for the database. If the asset has been
        // deleted meanwhile the count is 0, and the rollback also removes the two backups just
        // written.
        if (affected.toLongLong() != 1)
            return fail(QStringLiteral("固定资产保存失败！错误信息:\r\n"), QStringLiteral("该固定资产已不存在。"));
    } else {
        SharedCommandText = AssetInsertStatement(v, registrar);
        if (!MainConnection.Execute(SharedCommandText))
            return fail(FailureText(saveFailure, MainConnection), QString());
    }
    QString error;
    // The dependent parts follow the asset row, each reporting its reason through error. A failure
    // in the last of them still undoes the asset row and the parts before it.
    if (!m_changes.SavePictures(number, &error))
        return fail(QStringLiteral("固定资产图片添加失败！错误信息:\r\n"), error);
    if (!SaveAssetAccessories(number, *m_accessories.Grid(), &error))
        return fail(QStringLiteral("资产配件保存失败！错误信息:\r\n"), error);
    if (!m_changes.SaveDocuments(number, &error))
        return fail(QStringLiteral("资产配件保存失败！错误信息:\r\n"), error);
    if (!SaveAssetCustomData(number, *m_customItems.Grid(), &error))
        return fail(QStringLiteral("自定义信息保存失败！错误信息:\r\n"), error);
    // The box of the save, failed or done, tells of a restore met meanwhile.
    const db::Outcome committed = MainConnection.CommitTrans();
    // A failed commit is handled as a failed save. The text comes from the outcome of the commit
    // itself, which the rollback inside fail() does not alter.
    if (!committed) {
        TakeRestoreNotice(committed);
        return fail(FailureText(saveFailure, committed), QString());
    }

    // Reached only after the commit, so the list reads the stored state, and neither the reload
    // nor the log entry can belong to a save that was undone.
    ReloadAssetListAtRememberedNode(number);
    QLineEdit *goods = Edit(QStringLiteral("Edit_资产名称"));
    if (!modifying)
        WriteSystemLog(QStringLiteral("添加新的固定资产") + goods->text());
    else if (Tag(goods) == goods->text())
        WriteSystemLog(QStringLiteral("修改固定资产") + goods->text());
    else
        WriteSystemLog(QStringLiteral("修改固定资产") + Tag(goods) + QStringLiteral("->") + goods->text());
    ShowDone(QStringLiteral("固定资产保存成功。"), committed);
    return true;
}

namespace {

// Modifying first needs its permission, and without it the question is not asked. The question
// also differs: a change to a stored asset is announced as being kept on record.
bool ConfirmAssetSave(bool modifying)
{
    if (modifying && !RequirePermission(QStringLiteral("24")))
        return false;
    const QString question = modifying ? QStringLiteral("本次操作将会被记录留档,是否继续保存?")
                                       : QStringLiteral("即将保存固定资产,是否继续?");
    return ui::MsgBox(question, QString(), ui::Icon::Question, ui::Buttons::YesNo) == ui::Answer::Yes;
}

} // namespace

// Closes only after SaveAsset succeeds. A refused permission, a "no" or a failed save leaves the
// window open with its entries.
void AssetEditWindow::ConfirmSaveAsset()
{
    if (!ConfirmAssetSave(!m_number.isEmpty()))
        return;
    if (SaveAsset())
        close();
}

// Saves, then turns the same window into an empty form. The resets are needed because number,
// tags, pending changes and page contents would otherwise carry over into the next asset.
void AssetEditWindow::SaveAssetAndAddNext()
{
    if (!ConfirmAssetSave(!m_number.isEmpty()))
        return;
    if (!SaveAsset())
        return;
    // Wholly a new asset now: nothing of the saved one stays behind.
    m_number.clear();
    m_copy = false;
    // 总值 stands after 数量 and 单价 in m_formControls, so it is cleared last and whatever
    // RecomputeAssetTotal wrote while those two were emptied is removed as well.
    for (QWidget *w : m_formControls) {
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // A tag left behind would be read by readForm as a chosen record although the box
            // looks empty.
            SetTag(e, QString());
            e->clear();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Dropping the selection does not remove text typed into an editable combo that had no
            // selection, so that text is cleared separately.
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->setEditText(QString());
        }
    }
    // These changes are already stored. Kept, they would be applied again, this time to the next
    // asset.
    m_changes.Clear();
    m_accessories.Clear();
    m_customItems.Clear();
    m_pictureList->clear();
    m_pictureImages->RemoveAll();
    m_documentList->clear();
    m_documentImages->RemoveAll();
    // Lets LoadAssetEditTab fill the lists again for the new asset; the two grids have their own
    // loaded state.
    m_picturesLoaded = false;
    m_documentsLoaded = false;
    // Without a snapshot the next asset counts as changed, as in a freshly opened window.
    m_snapshot.clear();
    // After a modification the number, the user, the department and the storage place are still
    // locked and have to be opened for the new asset.
    setMode(false);
    startNewAsset();
    LoadAssetEditTab(); // the page on show loads again for the new asset
}

// ---- pictures and documents --------------------------------------------------------

QString AssetEditWindow::selectedNumber(QListWidget *list) const
{
    // A list can keep a current item that is no longer selected. It is treated as no choice, so
    // buttons act only on what the user sees highlighted.
    QListWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected())
        return QString();
    return item->data(Qt::UserRole).toString();
}

void AssetEditWindow::LoadAssetPictureList(const QString &asset)
{
    // Set before the query, so a failed one is reported once and not again on each return to the
    // page.
    m_picturesLoaded = true;
    FillAssetPictureList(m_pictureList, *m_pictureImages, asset);
}

void AssetEditWindow::LoadAssetDocumentList(const QString &asset)
{
    // Marked before the fill for the same reason as the pictures.
    m_documentsLoaded = true;
    FillAssetDocumentList(m_documentList, *m_documentImages, asset);
}

// Opens the picture dialog; mode 1 adds and 0 modifies. The mode travels with the dialog and comes
// back to the receiver, so ReceiveAssetPicture can serve both.
void AssetEditWindow::openPictureDialog(int mode, const QString &caption)
{
    QPointer<AssetEditWindow> self(this);
    AssetPictureArgs args;
    args.mode = mode;
    args.caption = caption;
    args.receiver = [self](const QByteArray &jpeg, const QString &text, int pictureMode) {
        if (self)
            self->ReceiveAssetPicture(jpeg, text, pictureMode);
    };
    ui::OpenWindow(QString::fromUtf8(kAssetPictureWindow), ui::OpenMode::Modal, this, args);
}

void AssetEditWindow::AddAssetPicture() { openPictureDialog(1, QString()); }

void AssetEditWindow::ModifyAssetPicture()
{
    // Checked first because currentItem() is used below to hand the present caption to the dialog.
    if (selectedNumber(m_pictureList).isEmpty()) {
        ui::MsgBox(QStringLiteral("请先选中需要修改的图片!"), QString(), ui::Icon::Information);
        return;
    }
    openPictureDialog(0, m_pictureList->currentItem()->text());
}

// Takes the finished picture from the dialog. The list shows it at once, while the database is
// written only when m_changes is applied by SaveAsset.
void AssetEditWindow::ReceiveAssetPicture(const QByteArray &jpeg, const QString &caption, int mode)
{
    if (mode == 1) {
        // The number is drawn now and not at the save, since the item needs it as its key for
        // being modified or deleted before that. Without a number neither the list nor the changes
        // are touched.
        const QString number = NextDocumentNumber(QStringLiteral("图片信息"), QStringLiteral("12"), 8,
                                                  QStringLiteral("图片信息"), true, QStringLiteral("图片编号"));
        if (number.isEmpty()) {
            ShowNumberFailure(QStringLiteral("图片信息"));
            return;
        }
        const int image = m_pictureImages->AddPicture(jpeg);
        m_changes.AddPicture(number, jpeg, caption);
        auto *item = new QListWidgetItem(m_pictureImages->Icon(image), caption);
        // The same number is held by the item and by the pending change, which is how a later edit
        // of the item finds that change.
        item->setData(Qt::UserRole, number);
        m_pictureList->addItem(item);
        return;
    }
    // The selection is read again when the dialog delivers; with nothing selected the picture is
    // dropped.
    const QString number = selectedNumber(m_pictureList);
    if (number.isEmpty())
        return;
    const int image = m_pictureImages->AddPicture(jpeg);
    QListWidgetItem *item = m_pictureList->currentItem();
    item->setIcon(m_pictureImages->Icon(image));
    item->setText(caption);
    m_changes.ReplacePicture(number, jpeg, caption);
}

// Asks and removes the item from the list, then returns its number. An empty result means nothing
// was selected or the user declined, and then nothing has been removed. The stored record goes
// only with the save.
QString AssetEditWindow::takeSelected(QListWidget *list, const QString &question)
{
    const QString number = selectedNumber(list);
    if (number.isEmpty()
        || ui::MsgBox(question, QString(), ui::Icon::Question, ui::Buttons::YesNo) != ui::Answer::Yes)
        return QString();
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete list->takeItem(list->currentRow());
    return number;
}

void AssetEditWindow::DeleteAssetPicture()
{
    // The number is taken before the item goes and is then all that is needed to record the
    // deletion.
    const QString number = takeSelected(m_pictureList, QStringLiteral("是否删除选中的图片?"));
    if (!number.isEmpty())
        m_changes.DeletePicture(number);
}

namespace {

// A file chosen for a document: its path when it is small enough ("" after
// the refusal, or when nothing was chosen).
QString ChooseDocumentFile(QWidget *parent)
{
    const QString path = ui::ChooseFileName(ui::FileDialogKind::Open, QString(), QString(), parent,
                                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (path.isEmpty())
        return QString();
    // The limit itself is already too large: 5242879 bytes pass, 5242880 are refused.
    if (QFileInfo(path).size() >= kDocumentSizeLimit) {
        ui::MsgBox(QString::fromUtf8(kDocumentTooBigText), QString(), ui::Icon::Information);
        return QString();
    }
    return path;
}

QString FileNameOf(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.section(QLatin1Char('/'), -1);
}

} // namespace

void AssetEditWindow::AddAssetDocument()
{
    // Chosen before the number is drawn, so a cancelled dialog or a file that is too large does
    // not use one up.
    const QString path = ChooseDocumentFile(this);
    if (path.isEmpty())
        return;
    const QString number = NextDocumentNumber(QStringLiteral("文档编号"), QStringLiteral("14"), 8,
                                              QStringLiteral("文档信息"), true, QStringLiteral("编号"));
    if (number.isEmpty()) {
        ShowNumberFailure(QStringLiteral("文档"));
        return;
    }
    const QString name = FileNameOf(path);
    const int icon = m_documentImages->AddFileTypeIcon(name);
    // Only number, name and path are noted. The file has to stay where it is until the save, which
    // reads it.
    m_changes.AddDocument(number, name, path);
    auto *item = new QListWidgetItem(m_documentImages->Icon(icon), name);
    item->setData(Qt::UserRole, number);
    m_documentList->addItem(item);
}

// Points the selected document at another file. Its number stays, so the save replaces the stored
// document instead of adding a second one.
void AssetEditWindow::ReplaceAssetDocument()
{
    const QString number = selectedNumber(m_documentList);
    if (number.isEmpty()) {
        ui::MsgBox(QStringLiteral("请先选中需要修改的文档!"), QString(), ui::Icon::Information);
        return;
    }
    const QString path = ChooseDocumentFile(this);
    if (path.isEmpty())
        return;
    const QString name = FileNameOf(path);
    const int icon = m_documentImages->AddFileTypeIcon(name);
    QListWidgetItem *item = m_documentList->currentItem();
    item->setIcon(m_documentImages->Icon(icon));
    item->setText(name);
    m_changes.ReplaceDocument(number, name, path);
}

void AssetEditWindow::DeleteAssetDocument()
{
    const QString number = takeSelected(m_documentList, QStringLiteral("是否删除选中的文档?"));
    if (!number.isEmpty())
        m_changes.DeleteDocument(number);
}

// Opens what the database holds. A picture added but not yet saved has no stored bytes, so nothing
// opens; one replaced but not yet saved opens with its earlier content.
void AssetEditWindow::OpenSelectedAssetPicture()
{
    const QString number = selectedNumber(m_pictureList);
    if (!number.isEmpty())
        OpenAssetPicture(number);
}

void AssetEditWindow::OpenSelectedAssetDocument()
{
    const QString number = selectedNumber(m_documentList);
    if (!number.isEmpty())
        OpenAssetDocument(number);
}

// ---- accessories and custom items ------------------------------------------------

void AssetEditWindow::PickAccessoryGoods()
{
    // Guarded like the asset's own goods picker: it is modeless and may deliver after this window
    // has closed. The row is added to the grid here and stored with the asset.
    QPointer<AssetEditWindow> self(this);
    basedata::OpenGoodsPicker(this, [self](const QStringList &texts) {
        if (self)
            self->m_accessories.AddPicked(texts);
    }, QString(), ui::OpenMode::Modeless);
}

void AssetEditWindow::OpenAssetCustomItemDialog()
{
    // The dialog hands its texts to the grid of custom items; they reach the database through
    // SaveAssetCustomData during the save.
    QPointer<AssetEditWindow> self(this);
    ui::OpenWindow(QString::fromUtf8(kAssetCustomItemWindow), ui::OpenMode::Modal, this,
                   CustomItemArgs{[self](const QStringList &texts) {
                       if (self)
                           self->m_customItems.AddItem(texts);
                   }});
}

// ---- AssetPictureWindow ------------------------------------------------------------

AssetPictureWindow::AssetPictureWindow(const AssetPictureArgs &args, QWidget *parent)
    : QWidget(parent, Qt::Dialog), m_args(args)
{
    // One dialog for adding and modifying; the mode changes the title and the confirm button. It
    // does not touch the asset itself but delivers the picture through the receiver in its
    // arguments.
    setObjectName(QString::fromUtf8(kAssetPictureWindow));
    setAttribute(Qt::WA_DeleteOnClose);
    const bool adding = args.mode != 0;
    setWindowTitle(adding ? QStringLiteral("添加资产图片") : QStringLiteral("修改资产图片"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("图片路径:"), this), 0, 0);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Edit_图片路径"));
    layout->addWidget(m_path, 0, 1);
    auto *choose = NamedButton(QStringLiteral("Button_选择图片"), QStringLiteral("..."), this);
    layout->addWidget(choose, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("图片说明:"), this), 1, 0);
    // When modifying, the present caption is filled in. The path starts empty, so a file has to be
    // chosen again even if only the caption is to change.
    m_caption = new QLineEdit(args.caption, this);
    m_caption->setObjectName(QStringLiteral("Edit_图片说明"));
    layout->addWidget(m_caption, 1, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("提示:为固定资产设置相关的图片信息"), this), 2, 0, 1, 3);
    auto *ok = NamedButton(QStringLiteral("按钮1"), adding ? QStringLiteral("确认添加") : QStringLiteral("确认修改"), this);
    auto *closeButton = NamedButton(QStringLiteral("按钮2"), QStringLiteral("关闭"), this);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(closeButton);
    layout->addLayout(row, 3, 0, 1, 3);
    connect(choose, &QPushButton::clicked, this, [this] { ChooseAssetPictureFile(); });
    connect(ok, &QPushButton::clicked, this, [this] { ConfirmAssetPicture(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
}

void AssetPictureWindow::ChooseAssetPictureFile()
{
    // A cancelled choice leaves the path already entered. The path can also be typed, which is why
    // the file is checked on confirmation and not here.
    const QString path = ui::ChooseFileName(ui::FileDialogKind::Open, QString(),
                                            QStringLiteral("图片文件(*.jpg;*.gif;*.bmp;*.png)|*.jpg;*.gif;*.bmp;*.png"),
                                            this, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    if (!path.isEmpty())
        m_path->setText(path);
}

// Confirms, reads the file, converts it to JPEG and hands it to the receiver, then closes. When
// the question is declined, the file refused or the conversion fails, the dialog stays open with
// its entries.
void AssetPictureWindow::ConfirmAssetPicture()
{
    if (ui::MsgBox(QStringLiteral("请确认操作,是否继续执行?"), QString(), ui::Icon::Question, ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return;
    if (ui::RefuseDatabaseFile(m_path->text(), this))
        return;
    QByteArray jpeg;
    QFile file(m_path->text());
    // The tests run from left to right, so the file is read only after it could be opened. An
    // empty path, an unreadable file and content that is no usable image share one message.
    if (m_path->text().isEmpty() || !file.open(QIODevice::ReadOnly) || !ReencodeImage(file.readAll(), ImageJpeg, jpeg)) {
        ui::MsgBox(QStringLiteral("图片转存失败,请重新选择图片!"), QString(), ui::Icon::Warning);
        return;
    }
    // The receiver may end this dialog's opener, and with it the dialog.
    QPointer<AssetPictureWindow> self(this);
    // Copied out of the dialog, because the call may destroy the dialog and with it m_args while
    // the receiver is still running.
    const AssetPictureReceiver receiver = m_args.receiver;
    if (receiver)
        receiver(jpeg, m_caption->text(), m_args.mode);
    // Null when the dialog was destroyed during the call; closing it then would touch freed
    // memory.
    if (self)
        close();
}

// ---- registration --------------------------------------------------------------------

void RegisterAssetWindows()
{
    // Links window names to the functions that build them, so this has to run before OpenWindow is
    // called with one of the names. The argument type read here must be the one the caller passes,
    // as openPictureDialog does with AssetPictureArgs.
    ui::RegisterWindow(QString::fromUtf8(kAssetEditWindow), [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
        return new AssetEditWindow(args.get<AssetEditArgs>(), parent);
    });
    ui::RegisterWindow(QString::fromUtf8(kAssetPictureWindow),
                       [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
                           return new AssetPictureWindow(args.get<AssetPictureArgs>(), parent);
                       });
    // The report, custom definition and operation windows register themselves in their own
    // functions; one call to RegisterAssetWindows covers them too.
    RegisterAssetReportWindows();
    RegisterCustomDefinitionWindows();
    RegisterAssetOperationWindows();
}

} // namespace assets
