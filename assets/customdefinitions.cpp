/*
 * Keeps the list of custom item definitions that the assets share and lets the user name extra
 * items for a single asset. The definitions window shows a bound grid. Its add and rename buttons
 * open a common name dialog, whose confirm step calls back into the window; the window writes to
 * the database first and changes the grid after success. The asset item dialog stores nothing
 * itself: it hands number, name and content to the routine it was opened with. Both take their
 * numbers from NextCustomItemNumber. The windows are opened by name, so registration has to come
 * first.
 */
#include "assets/customdefinitions.h"

#include "assets/assetgrids.h"
#include "basedata/namedialog.h"
#include "components/db/recordset.h"
#include "components/db/sqlvalues.h"
#include "components/grid/flexgrid.h"
#include "components/ui/messagebox.h"
#include "components/ui/typedtext.h"
#include "components/ui/windowregistry.h"
#include "services/batchdelete.h"
#include "services/dataaccess.h"
#include "services/numbering.h"
#include "services/plugins.h"
#include "services/systemlog.h"
#include "services/texthelpers.h"
#include "widgets/gridsetup.h"
#include "widgets/skinbutton.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace assets {

using db::SqlQuote;


namespace {

// The grid is bound straight to the query, so these places follow the column order of the SELECT
// in LoadGlobalDefinitions: tick, 编号, 名称. A change to one needs the same change to the other.
constexpr int kTickColumn = 0;
constexpr int kNumberColumn = 1;
constexpr int kNameColumn = 2;

// The confirmation of a delete: true to go on; `withValues` tells whether
// the stored values of the definitions go too. The module "alert.dll" beside
// the program asks both at once when it is there; otherwise two questions.
bool ConfirmDefinitionDelete(bool *withValues, QWidget *parent)
{
    // The module is optional: when it does not load, or lacks the entry, the two questions further
    // down do the same work.
    QLibrary module(PluginModulePath(QStringLiteral("alert.dll")));
    if (module.load()) {
        using AlertEntry = int (*)(int, int *);
        if (auto entry = reinterpret_cast<AlertEntry>(module.resolve("信息框Ex"))) {
            // Starts at 0, so the stored values stay unless the module sets the flag. A result
            // other than 5 cancels the delete.
            int flag = 0;
            const bool confirmed = entry(0, &flag) == 5;
            // Unloaded after the call has returned, because the entry address is not valid once
            // the module is gone. The answer is in local variables by then.
            module.unload();
            *withValues = flag != 0;
            return confirmed;
        }
        module.unload();
    }
    // A refusal ends here and leaves withValues as the caller set it, which is false in
    // DeleteGlobalDefinitions.
    if (ui::MsgBox(QStringLiteral("确定要删除已经选中的数据吗？"), QString(), ui::Icon::Question, ui::Buttons::YesNo,
                   parent)
        != ui::Answer::Yes)
        return false;
    *withValues = ui::MsgBox(QStringLiteral("确定要清除已经录入的固定资产的相关自定义信息？"), QString(),
                             ui::Icon::Question, ui::Buttons::YesNo, parent)
                  == ui::Answer::Yes;
    // A No to the second question still goes on: the definitions are deleted and the stored values
    // stay.
    return true;
}

// Null when the dialog was opened by something other than the definitions window, so the callers
// test the result before using it.
GlobalDefinitionsWindow *DefinitionsOpener(basedata::NameDialog &dialog)
{
    return qobject_cast<GlobalDefinitionsWindow *>(dialog.opener());
}

// One description serves both adding and renaming. The dialog's record tells them apart: empty
// when adding, the 编号 of the definition when renaming. The texts set here are those for adding;
// setup replaces two of them for a rename.
basedata::NameDialogKind DefinitionNameDialog()
{
    basedata::NameDialogKind kind;
    kind.texts = {QString::fromUtf8(kGlobalDefinitionEditWindow), QStringLiteral("添加自定义信息"),
                  QStringLiteral("名称:"), QStringLiteral("提示：全局自定义信息在每个固定资产中显示"),
                  QStringLiteral("确认添加"), {}, {}, {}};
    kind.setup = [](basedata::NameDialog &dialog) {
        if (dialog.record().isEmpty())
            return;
        dialog.setWindowTitle(QStringLiteral("修改全局定义窗口"));
        if (auto *confirm = dialog.findChild<QPushButton *>(QStringLiteral("按钮1")))
            confirm->setText(QStringLiteral("确认修改"));
        GlobalDefinitionsWindow *window = DefinitionsOpener(dialog);
        // The old name is taken from the grid's current row, the one the rename was started from.
        // Row 0 is the header and must not be offered as a name.
        grid::FlexGrid *g = window ? window->DefinitionGrid() : nullptr;
        if (g && g->Row() >= 1)
            dialog.setName(g->TextMatrix(g->Row(), kNameColumn));
    };
    kind.confirm = [](basedata::NameDialog &dialog) {
        GlobalDefinitionsWindow *window = DefinitionsOpener(dialog);
        // Without a window to write through, the dialog closes and nothing is saved.
        if (!window)
            return true;
        // The blank test stands first, so a refused name skips the UPDATE and the dialog stays
        // open. A failed UPDATE keeps it open too.
        if (!dialog.record().isEmpty())
            return !basedata::RefuseBlankName(dialog.name(), &dialog)
                && window->UpdateGlobalDefinition(dialog.record(), dialog.trimmedName());
        const QString name = dialog.trimmedName();
        // When adding, an empty name closes the dialog without creating a definition. The name is
        // trimmed first, so one made of spaces counts as empty. Otherwise the dialog closes only
        // if the insert succeeded.
        return name.isEmpty() || window->AddGlobalDefinition(name);
    };
    return kind;
}

} // namespace

// The failure message is shown here, so callers just stop on an empty result and need no message
// of their own.
QString NextCustomItemNumber()
{
    const QString number = NextDocumentNumber(QStringLiteral("自定义编号"), QStringLiteral("ZDY"), 7,
                                              QStringLiteral("全局定义"), true, QStringLiteral("编号"));
    if (number.isEmpty())
        ShowNumberFailure(QString::fromUtf8(kCustomNumberKind));
    return number;
}

// ---- GlobalDefinitionsWindow -------------------------------------------------------

GlobalDefinitionsWindow::GlobalDefinitionsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_definitions(std::make_unique<db::Recordset>())
{
    setObjectName(QString::fromUtf8(kGlobalDefinitionsWindow));
    setWindowTitle(QStringLiteral("全局自定义信息"));
    resize(560, 420);

    auto *outer = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("选择夹1"));
    outer->addWidget(pages);
    // Made without a parent; addTab below hands it to the tab widget, which then owns it.
    auto *page = new QFrame;
    page->setObjectName(QStringLiteral("外形框3"));
    auto *layout = new QVBoxLayout(page);
    auto *caption = new QLabel(QStringLiteral("全局自定义信息：每个固定资产都列出的自定义项目"), page);
    caption->setObjectName(QStringLiteral("Label_基础提示"));
    layout->addWidget(caption);
    auto *table = new QFrame(page);
    table->setObjectName(QStringLiteral("外形框_表格"));
    layout->addWidget(table, 1);
    auto *hint = new QLabel(QStringLiteral("勾选后按“删除”删除所选项目"), page);
    hint->setObjectName(QStringLiteral("标签17"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    // The painter's canvas.
    auto *canvas = new QLabel(page);
    canvas->setObjectName(QStringLiteral("按钮缓冲板"));
    canvas->hide();
    const std::pair<const char *, const char *> named[] = {
        {"Button_增加", "增加"}, {"Button_修改", "修改"}, {"Button_删除", "删除"}, {"Button_帮助", "帮助"}};
    // Keeps the order of the table above. The connections below pick the buttons by index, so
    // reordering the table would attach the actions to the wrong buttons.
    std::vector<SkinButton *> made;
    for (const auto &[name, text] : named) {
        SkinButton *b = NewSkinButton(page, QString::fromUtf8(name), QString::fromUtf8(text), QSize(72, 26));
        buttons->addWidget(b);
        made.push_back(b);
    }
    layout->addLayout(buttons);
    pages->addTab(page, QStringLiteral("全局自定义"));
    connect(made[0], &QAbstractButton::clicked, this, [this] { AddGlobalDefinitionDialog(); });
    connect(made[1], &QAbstractButton::clicked, this, [this] { RenameGlobalDefinitionDialog(); });
    connect(made[2], &QAbstractButton::clicked, this, [this] { DeleteGlobalDefinitions(); });

    m_grid = new grid::FlexGrid(table);
    m_grid->setObjectName(QStringLiteral("DefinitionGrid"));
    SetUpCheckGrid(*m_grid, table);
    // Lets the user change ticks but not numbers or names. The slot answers through the cancel
    // reference, so it has to run before the signal returns, which the direct connection ensures.
    connect(m_grid, &grid::FlexGrid::BeforeEdit, this,
            [](int, int col, bool &cancel) {
                if (col != kTickColumn)
                    cancel = true;
            },
            Qt::DirectConnection);
    LoadGlobalDefinitions();
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
}

// The recordset member is destroyed before QWidget deletes the grid as a child. Unbinding first
// keeps the grid from holding a pointer to a recordset that is gone.
GlobalDefinitionsWindow::~GlobalDefinitionsWindow()
{
    if (m_grid)
        m_grid->DataSource(nullptr);
    m_definitions->Close();
}

// Serves the first display and the refresh after a failed delete. Binding again replaces the rows,
// so ticks set by the user are lost: the query returns 0 in the tick column for each row.
void GlobalDefinitionsWindow::LoadGlobalDefinitions()
{
    QueryText = QStringLiteral("SELECT CAST(0 AS bit) , 编号,名称 FROM 全局定义 ORDER BY ID");
    if (!m_definitions->Open(QueryText, &MainConnection)) {
        ShowQueryFailure(MainConnection);
        // The failure is reported before the recordset is closed. The grid is still bound below,
        // then to a closed recordset.
        m_definitions->Close();
    }
    m_grid->DataSource(m_definitions.get());
    // The tick column is a computed value without a name of its own, so its header cell is
    // blanked, after the binding has filled the grid.
    m_grid->TextMatrix(0, kTickColumn, QString());
}

void GlobalDefinitionsWindow::AddGlobalDefinitionDialog()
{
    ui::OpenWindow(QString::fromUtf8(kGlobalDefinitionEditWindow), ui::OpenMode::Modal, this);
}

void GlobalDefinitionsWindow::RenameGlobalDefinitionDialog()
{
    // Row 0 is the header, so a value below 1 means that no definition is selected.
    if (m_grid->Row() < 1)
        return;
    // Passing the 编号 is what turns the name dialog into its rename form.
    ui::OpenWindow(QString::fromUtf8(kGlobalDefinitionEditWindow), ui::OpenMode::Modal, this,
                   basedata::NameDialogArgs{m_grid->TextMatrix(m_grid->Row(), kNumberColumn)});
}

// Appends the new row to the grid by hand instead of loading the list again, which keeps the ticks
// already set. The caller passes a trimmed name that is not empty.
bool GlobalDefinitionsWindow::AddGlobalDefinition(const QString &name)
{
    const QString number = NextCustomItemNumber();
    if (number.isEmpty())
        return false;
    SharedCommandText = QStringLiteral("INSERT INTO 全局定义([编号],[名称]) VALUES (") + SqlQuote(number)
                        + QLatin1Char(',') + SqlQuote(name) + QLatin1Char(')');
    if (!MainConnection.Execute(SharedCommandText)) {
        ui::MsgBox(QStringLiteral("添加全局定义失败！错误信息:\r\n") + MainConnection.ErrorDescription(), QString(),
                   ui::Icon::None, ui::Buttons::OK, this);
        return false;
    }
    m_grid->AddItem(QString());
    const int row = m_grid->Rows() - 1;
    // 0 means not ticked. The delete looks for -1, so the new row is left alone until the user
    // ticks it.
    m_grid->TextMatrix(row, kTickColumn, QStringLiteral("0"));
    m_grid->TextMatrix(row, kNumberColumn, number);
    m_grid->TextMatrix(row, kNameColumn, name);
    m_grid->AutoSize(0, 2);
    WriteSystemLog(QStringLiteral("添加全局定义:") + name);
    return true;
}

bool GlobalDefinitionsWindow::UpdateGlobalDefinition(const QString &number, const QString &name)
{
    const QString update = QStringLiteral("UPDATE [全局定义] SET [名称] = ") + SqlQuote(name)
                           + QStringLiteral(" WHERE [编号] = ") + SqlQuote(number);
    if (!MainConnection.Execute(update)) {
        ui::MsgBox(QStringLiteral("修改全局定义失败！错误信息:\r\n") + MainConnection.ErrorDescription(), QString(),
                   ui::Icon::Information, ui::Buttons::OK, this);
        return false;
    }
    // The row the dialog was opened on holds the renamed definition.
    for (int row = 1; row < m_grid->Rows(); ++row)
        if (m_grid->TextMatrix(row, kNumberColumn) == number) {
            // Read before the cell is overwritten, because the log line holds both names in the
            // form former->new.
            const QString former = m_grid->TextMatrix(row, kNameColumn);
            m_grid->TextMatrix(row, kNameColumn, name);
            m_grid->AutoSize(0, 2);
            WriteSystemLog(QStringLiteral("修改全局定义名称:") + former + QStringLiteral("->") + name);
            break;
        }
    return true;
}

// The grid rows go last, after the database has accepted the delete, so a failure does not leave
// the list short of definitions that still exist.
void GlobalDefinitionsWindow::DeleteGlobalDefinitions()
{
    bool withValues = false;
    if (!ConfirmDefinitionDelete(&withValues, this))
        return;
    // The ticked rows, last first.
    QList<int> rows;
    QStringList keys;
    // Names by 编号 for the log, because the batch callback receives keys only.
    QHash<QString, QString> names;
    for (int row = m_grid->Rows() - 1; row >= 1; --row) {
        // A ticked cell reads as -1: -1 + 1 is 0 and the row is taken, while an unticked 0 gives 1
        // and is skipped. The tolerance avoids an exact comparison of floating-point values.
        if (qAbs(m_grid->ValueMatrix(row, kTickColumn) + 1) > 1e-7)
            continue;
        rows << row;
        keys << m_grid->TextMatrix(row, kNumberColumn);
        names.insert(keys.back(), m_grid->TextMatrix(row, kNameColumn));
    }
    // Pairs a table with the column its keys are matched against. Stored values refer to their
    // definition through 自定编号, so one key list serves both tables.
    std::vector<KeyedTable> tables = {{QStringLiteral("全局定义"), QStringLiteral("编号")}};
    if (withValues)
        tables.push_back({QStringLiteral("自定数据"), QStringLiteral("自定编号")});
    // One log line per definition, inside the transaction.
    const auto logBatch = [&names](const QStringList &batch, QString *error) {
        // A log line that cannot be written makes the batch fail, with the connection's error text
        // passed back.
        for (const QString &key : batch)
            if (!WriteSystemLog(QStringLiteral("删除全局定义") + names.value(key))) {
                *error = MainConnection.ErrorDescription();
                return false;
            }
        return true;
    };
    QString error;
    if (!DeleteKeysInBatches(tables, keys, {}, QString(), &error, logBatch)) {
        ui::MsgBox(QStringLiteral("删除数据出错！"), QString(), ui::Icon::Information, ui::Buttons::OK, this);
        // Reads the table again so that the list shows what is stored after the failure. The ticks
        // are gone afterwards.
        LoadGlobalDefinitions();
        return;
    }
    // With rows 5 and 2 ticked, 5 is removed first and 2 still means the same row.
    for (int row : rows) // last first: the indices above stay right
        m_grid->RemoveItem(row);
}

// ---- AssetCustomItemWindow ----------------------------------------------------------

AssetCustomItemWindow::AssetCustomItemWindow(const CustomItemArgs &args, QWidget *parent)
    : QDialog(parent), m_receiver(args.receiver)
{
    setObjectName(QString::fromUtf8(kAssetCustomItemWindow));
    setWindowTitle(QStringLiteral("添加自定义项目"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *outer = new QVBoxLayout(this);
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("分组框1"));
    auto *form = new QVBoxLayout(group);
    // Adds one labelled line to the form and returns its edit, which is kept as a member. It
    // captures locals by reference, so it can be used inside the constructor only.
    const auto row = [&](const QString &labelName, const QString &text, const QString &editName) {
        auto *line = new QHBoxLayout;
        auto *label = new QLabel(text, group);
        label->setObjectName(labelName);
        label->setMinimumWidth(64);
        auto *edit = new QLineEdit(group);
        edit->setObjectName(editName);
        edit->setMinimumWidth(220);
        line->addWidget(label);
        line->addWidget(edit, 1);
        form->addLayout(line);
        return edit;
    };
    m_name = row(QStringLiteral("标签1"), QStringLiteral("项目名称:"), QStringLiteral("Edit_项目名称"));
    m_content = row(QStringLiteral("标签2"), QStringLiteral("项目内容:"), QStringLiteral("Edit_项目内容"));
    outer->addWidget(group);
    auto *buttons = new QHBoxLayout;
    // 超级按钮6: the dialog's picture, no action
    SkinButton *picture = NewSkinButton(this, QStringLiteral("超级按钮6"), QStringLiteral("自定义"), QSize(72, 26));
    buttons->addWidget(picture);
    buttons->addStretch(1);
    const auto button = [&](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *confirm = button(QStringLiteral("Button_确认"), QStringLiteral("确认"));
    QPushButton *next = button(QStringLiteral("Button_保存并添加"), QStringLiteral("保存并添加"));
    QPushButton *cancel = button(QStringLiteral("Button_取消"), QStringLiteral("取消"));
    // Enter in an edit therefore confirms and closes; entering several items in a row takes the
    // other button.
    confirm->setDefault(true);
    outer->addLayout(buttons);
    connect(confirm, &QPushButton::clicked, this, [this] { AddAssetCustomItem(true); });
    connect(next, &QPushButton::clicked, this, [this] { AddAssetCustomItem(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Typed NUL characters never reach the database.
    ui::DropNulCharactersIn(this);
}

// The number is drawn last, once there is a receiver and a name, so an empty form asks for none. A
// missing receiver or an empty name returns without a message and leaves the dialog open.
void AssetCustomItemWindow::AddAssetCustomItem(bool closeAfter)
{
    if (!m_receiver)
        return;
    const QString name = TrimSpaces(m_name->text());
    if (name.isEmpty())
        return;
    const QString number = NextCustomItemNumber();
    if (number.isEmpty())
        return;
    // The name is passed on trimmed, the content exactly as typed and possibly empty.
    m_receiver({number, name, m_content->text()});
    if (closeAfter) {
        accept();
        return;
    }
    m_name->clear();
    m_content->clear();
    m_name->setFocus();
}

void RegisterCustomDefinitionWindows()
{
    ui::RegisterWindow(QString::fromUtf8(kGlobalDefinitionsWindow),
                       [](QWidget *parent) -> QWidget * { return new GlobalDefinitionsWindow(parent); });
    // This window needs its arguments: the receiver in CustomItemArgs comes from whoever opens it,
    // and without one the dialog adds nothing.
    ui::RegisterWindow(QString::fromUtf8(kAssetCustomItemWindow),
                       [](QWidget *parent, const ui::WindowArgs &args) -> QWidget * {
                           return new AssetCustomItemWindow(args.get<CustomItemArgs>(), parent);
                       });
    basedata::RegisterNameDialogs({DefinitionNameDialog()});
}

} // namespace assets
