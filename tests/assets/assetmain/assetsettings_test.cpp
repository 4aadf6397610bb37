// The settings of the asset list: visible columns, list colours and frozen
// columns, kept in "config.dat".

#include "assetmaintest.h"

#include "assets/assetlistview.h"
#include "assets/assetmainwindow.h"
#include "components/grid/flexgrid.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/wincolor.h"
#include "components/ui/windowregistry.h"
#include "services/listcolors.h"
#include "services/xmlsettings.h"
#include "widgets/colorsettingswindow.h"
#include "widgets/frozencolumns.h"
#include "widgets/visiblecolumnswindow.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace assettest;

namespace {

// A fresh program folder for one test.
class TempHome {
public:
    // Each test here declares its TempHome first, so the variable is set before a window or a
    // setting asks for the configuration path, and is put back after they are gone.
    TempHome()
    {
        // qgetenv gives an empty array both for an unset and for an empty variable, so the
        // destructor unsets it in either case.
        m_old = qgetenv("VEDARUD_HOME");
        qputenv("VEDARUD_HOME", m_dir.path().toUtf8());
    }
    ~TempHome()
    {
        // The write permission has to come back before m_dir is destroyed, which happens after
        // this body: QTemporaryDir deletes the folder then and could not empty a read-only one.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (m_old.isEmpty())
            qunsetenv("VEDARUD_HOME");
        else
            qputenv("VEDARUD_HOME", m_old);
    }
    QString path() const { return m_dir.path(); }
    // Makes "config.dat" unwritable: a read-only folder, or (where the user
    // may write anyway) a folder in the file's place.
    void MakeConfigUnwritable()
    {
        // The execute permission stays, so the folder can still be entered and only creating files
        // in it is refused.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(m_dir.filePath(QStringLiteral("probe")));
        // The probe shows whether the permission has any effect; an administrator account, for
        // one, may write regardless. If the probe opens, it is removed, the permissions are put
        // back and the second way is taken.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // A folder cannot be opened for writing as a file, so this blocks saving whoever the
            // user is.
            QDir(m_dir.path()).mkdir(QStringLiteral("config.dat"));
        }
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

QString Setting(const QString &section, const QString &key)
{
    QString value = QStringLiteral("<none>");
    ReadXmlSetting(services::ConfigFilePath(), section, key, value);
    return value;
}

// The check grid's rows as "tick:title".
QStringList Rows(VisibleColumnsWindow &v)
{
    QStringList rows;
    // Starts at 1 because row 0 holds the headings. A tick is the text "-1" and a missing tick is
    // "0", so a ticked row reads "-1:资产编号".
    for (int r = 1; r < v.ColumnGrid().Rows(); ++r)
        rows << v.ColumnGrid().TextMatrix(r, 0) + QLatin1Char(':') + v.ColumnGrid().TextMatrix(r, 1);
    return rows;
}

// Gives the first row with that title, or -1. The callers pass the result straight on as a row
// index, so the title has to be in the grid.
int RowOf(VisibleColumnsWindow &v, const QString &title)
{
    for (int r = 1; r < v.ColumnGrid().Rows(); ++r)
        if (v.ColumnGrid().TextMatrix(r, 1) == title)
            return r;
    return -1;
}

} // namespace

// Four windows are opened in turn on the same list, and each starts from the hidden columns the
// one before it left. Together they separate the two effects of saving: the list changes every
// time, the file only when the box is ticked.
TEST(AssetSettings, VisibleColumnsMirrorTheListAndSaveTheTicked)
{
    TempHome home;
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    grid::FlexGrid &g = *w.List().ListGrid();
    // Column 0 carries no title, so the title at index c belongs to grid column c + 1.
    ASSERT_EQ(g.Cols(), AssetListTitles().size() + 1);
    EXPECT_TRUE(g.ColHidden(22)); // 状态
    // Hidden before the window is made, so that its row must start without a tick.
    g.ColHidden(5, true); // 使用人

    VisibleColumnsWindow v(ListGridArgs{&g});
    EXPECT_EQ(v.windowTitle(), QStringLiteral("设定可视列"));
    EXPECT_EQ(v.findChild<QPushButton *>(QStringLiteral("按钮1"))->text(), QStringLiteral("确定"));
    EXPECT_EQ(v.SaveSetting()->text(), QStringLiteral("保存设置"));
    EXPECT_EQ(v.ColumnGrid().TextMatrix(0, 1), QStringLiteral("列名"));
    // Columns 1 .. 21: neither column 0 nor 状态; ticks mirror ColHidden.
    const QStringList titles = AssetListTitles();
    QStringList expected;
    // Index 4 is grid column 5, the one hidden above, and so the only row that starts with "0:".
    for (int c = 0; c < 21; ++c)
        expected << (c == 4 ? QStringLiteral("0:") : QStringLiteral("-1:")) + titles[c];
    EXPECT_EQ(Rows(v), expected);

    // Untick 资产名称, tick 使用人 again, save without 保存设置: the grid
    // changes, "config.dat" does not appear.
    v.ColumnGrid().TextMatrix(RowOf(v, QStringLiteral("资产名称")), 0, QStringLiteral("0"));
    // Ticking a column that is hidden now tests the way back: saving must show columns as well as
    // hide them.
    v.ColumnGrid().TextMatrix(RowOf(v, QStringLiteral("使用人")), 0, QStringLiteral("-1"));
    v.SaveVisibleColumns();
    EXPECT_TRUE(g.ColHidden(2));
    EXPECT_FALSE(g.ColHidden(5));
    EXPECT_TRUE(g.ColHidden(22)); // 状态 stays hidden
    EXPECT_FALSE(QFile::exists(services::ConfigFilePath()));

    // With 保存设置: exactly the ticked titles, in order.
    VisibleColumnsWindow again(ListGridArgs{&g});
    // This window was built after the first save, so it already has 资产名称 unticked and 使用人 ticked.
    again.SaveSetting()->setChecked(true);
    again.SaveVisibleColumns();
    QString text;
    // Builds the stored form, each ticked title as "[$title]" with nothing in between. 资产名称 drops
    // out, so 规格型号 follows 资产编号 directly.
    for (int c = 0; c < 21; ++c)
        if (titles[c] != QStringLiteral("资产名称"))
            text += QStringLiteral("[$") + titles[c] + QLatin1Char(']');
    EXPECT_TRUE(text.startsWith(QStringLiteral("[$资产编号][$规格型号]")));
    EXPECT_EQ(Setting(QStringLiteral("Config/Visible"), QStringLiteral("Col")), text);
    QFile before(services::ConfigFilePath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The whole file is kept as bytes, so the later comparison also notices a rewrite that leaves
    // the values the same.
    const QByteArray saved = before.readAll();
    before.close();

    // Without 保存设置 an existing file is left as it was.
    VisibleColumnsWindow third(ListGridArgs{&g});
    // Row 1 is 资产编号 in grid column 1, which must be hidden afterwards although the file stays as
    // it was.
    third.ColumnGrid().TextMatrix(1, 0, QStringLiteral("0"));
    third.SaveVisibleColumns();
    QFile after(services::ConfigFilePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), saved);
    EXPECT_TRUE(g.ColHidden(1));

    // All unticked: an empty Col element.
    VisibleColumnsWindow none(ListGridArgs{&g});
    for (int r = 1; r < none.ColumnGrid().Rows(); ++r)
        none.ColumnGrid().TextMatrix(r, 0, QStringLiteral("0"));
    none.SaveSetting()->setChecked(true);
    none.SaveVisibleColumns();
    EXPECT_EQ(Setting(QStringLiteral("Config/Visible"), QStringLiteral("Col")), QString());
    for (int c = 1; c <= 21; ++c)
        EXPECT_TRUE(g.ColHidden(c)) << c;
}

// With 状态 in the middle, row and column numbers part: rows 1, 2 and 3 stand for columns 1, 3 and
// 4. Taking the row number for the column would hide 资产名称 in place of 备注.
TEST(AssetSettings, VisibleColumnsKeepEachRowsColumnWhenStatusIsNotLast)
{
    TempHome home;
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    grid::FlexGrid &g = *w.List().ListGrid();
    // Cuts the list down to column 0 and four titled columns, whose headings are then overwritten.
    g.Cols(5);
    g.FixedCols(1);
    const QStringList titles = {QStringLiteral("资产编号"), QStringLiteral("状态"), QStringLiteral("资产名称"),
                                QStringLiteral("备注")};
    for (int c = 0; c < titles.size(); ++c)
        g.TextMatrix(0, c + 1, titles[c]);

    VisibleColumnsWindow v(ListGridArgs{&g});
    EXPECT_EQ(Rows(v), (QStringList{"-1:资产编号", "-1:资产名称", "-1:备注"}));
    // 备注 is in row 3 but in column 4, so this row shows whether the mapping holds.
    v.ColumnGrid().TextMatrix(RowOf(v, QStringLiteral("备注")), 0, QStringLiteral("0"));
    v.SaveVisibleColumns();
    EXPECT_TRUE(g.ColHidden(4));  // 备注
    EXPECT_FALSE(g.ColHidden(3)); // 资产名称
    EXPECT_FALSE(g.ColHidden(2)); // 状态 is not this window's business
}

TEST(AssetSettings, VisibleColumnsWithoutAListShowNothingAndWriteNothing)
{
    TempHome home;
    VisibleColumnsWindow v;
    // The one row is the heading row.
    EXPECT_EQ(v.ColumnGrid().Rows(), 1);
    // Ticked on purpose: even a request to store must not create a file when there is no list to
    // describe.
    v.SaveSetting()->setChecked(true);
    v.SaveVisibleColumns();
    EXPECT_FALSE(QFile::exists(services::ConfigFilePath()));
}

// Follows the colours through their stages: defaults while no file exists, a reset that stays in
// the window, a save that reaches the file, the shared ListColors and the list, and a second
// window that reads the file.
TEST(AssetSettings, ColoursLoadDefaultsResetWithoutWritingAndSaveWindowsValues)
{
    TempHome home;
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    grid::FlexGrid &list = *w.List().ListGrid();
    ColorSettingsWindow c(ListGridArgs{&list});
    EXPECT_EQ(c.windowTitle(), QStringLiteral("颜色设置"));
    const struct {
        const char *name;
        const char *caption;
    } buttons[] = {{"按钮1", "关闭"}, {"按钮2", "保存"}, {"按钮3", "默认"}};
    for (const auto &b : buttons)
        EXPECT_EQ(c.findChild<QPushButton *>(QString::fromUtf8(b.name))->text(), QString::fromUtf8(b.caption));
    // The order of names and defaults is the order of the picker indexes, and ListColors uses the
    // same one.
    const char *names[4] = {"Color_Font", "Color_BG", "Color_Alternate", "Color_Select"};
    const qint64 defaults[4] = {255, 16709118, 16772829, 11337727};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.Picker(i)->objectName(), QString::fromUtf8(names[i]));
        EXPECT_EQ(c.Picker(i)->color(), ui::FromWinColor(defaults[i])) << names[i];
    }

    // 默认 puts the defaults back and writes nothing.
    c.Picker(1)->setColor(Qt::black);
    c.findChild<QPushButton *>(QStringLiteral("按钮3"))->click();
    EXPECT_EQ(c.Picker(1)->color(), ui::FromWinColor(16709118));
    EXPECT_FALSE(QFile::exists(services::ConfigFilePath()));

    // 保存: four decimal values, ListColors, the list's colours, the message.
    c.Picker(0)->setColor(QColor(1, 2, 3));
    c.Picker(3)->setColor(QColor(10, 20, 30));
    // The recorder has to exist before the save, as it supplies the answer to the message the save
    // shows.
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(QString::fromUtf8(kColorsSavedText), ui::Answer::OK);
    c.SaveColorSettings();
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Information);
    // A Windows colour keeps red in the lowest byte, then green, then blue: 1 + 2 * 256 + 3 *
    // 65536 = 197121.
    EXPECT_EQ(Setting(QStringLiteral("Config/Color"), QStringLiteral("FontColor")), QStringLiteral("197121"));
    // The two colours nobody touched are stored as well, with their defaults.
    EXPECT_EQ(Setting(QStringLiteral("Config/Color"), QStringLiteral("BackColor")), QStringLiteral("16709118"));
    EXPECT_EQ(Setting(QStringLiteral("Config/Color"), QStringLiteral("BackColorAlternate")), QStringLiteral("16772829"));
    EXPECT_EQ(Setting(QStringLiteral("Config/Color"), QStringLiteral("BackColorSel")),
              QString::number(10 | (20 << 8) | (30 << 16)));
    EXPECT_EQ(ListColors[0], 197121);
    // Index 3 is the selection colour, set above to (10, 20, 30), so the list and ListColors must
    // both hold 10 + 20 * 256 + 30 * 65536 = 1971210.
    EXPECT_EQ(list.BackColorSel(), ListColors[3]);
    EXPECT_EQ(list.BackColorAlternate(), 16772829);

    // A new window reads back what was saved.
    ColorSettingsWindow reread;
    EXPECT_EQ(reread.Picker(0)->color(), QColor(1, 2, 3));
}

// A failed write must be reported as a warning that names the file, and the success message must
// not follow it.
TEST(AssetSettings, ColoursInAReadOnlyFolderWarnWithoutTheSuccessText)
{
    TempHome home;
    home.MakeConfigUnwritable();
    ColorSettingsWindow c;
    c.Picker(0)->setColor(QColor(1, 2, 3));
    ui::DialogRecorder boxes;
    // Expects one message of whatever text; icon and wording are checked afterwards.
    boxes.ExpectMessage(ui::Answer::OK);
    c.SaveColorSettings();
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.LastMessage()->request.icon, ui::Icon::Warning);
    EXPECT_EQ(boxes.LastMessageText(), SettingsNotSavedText(services::ConfigFilePath()));
    EXPECT_TRUE(boxes.LastMessageText().contains(QStringLiteral("config.dat")));
    EXPECT_FALSE(boxes.MessageTexts().contains(QString::fromUtf8(kColorsSavedText)));
}

// The blocks build on each other: cancelling leaves no file behind, so the next block can check
// the file a first save creates, and the last one overwrites the value in it.
TEST(AssetSettings, FrozenColumnsPromptStoreCancelAndNewFile)
{
    TempHome home;
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    AssetMainWindow w;
    grid::FlexGrid &list = *w.List().ListGrid();
    list.FrozenCols(2);
    // FrozenColumnsText is shared by the whole program and supplies the text the prompt proposes,
    // so it is set to match the list.
    FrozenColumnsText = QStringLiteral("2");

    // Cancel: nothing changes, no file appears.
    {
        ui::DialogRecorder boxes;
        boxes.ExpectInputCancel();
        SetFrozenColumns(&list);
        EXPECT_TRUE(boxes.Clean());
        ASSERT_EQ(boxes.Inputs().size(), 1u);
        EXPECT_EQ(boxes.Inputs()[0].request.prompt, QString::fromUtf8(kFrozenColumnsPrompt));
        EXPECT_EQ(boxes.Inputs()[0].request.title, QStringLiteral("设置不滚动列"));
        EXPECT_EQ(boxes.Inputs()[0].request.defaultText, QStringLiteral("2"));
        EXPECT_EQ(FrozenColumnsText, QStringLiteral("2"));
        EXPECT_EQ(list.FrozenCols(), 2);
        // No file may exist yet, because the next block checks how a new one begins.
        EXPECT_FALSE(QFile::exists(services::ConfigFilePath()));
    }
    // 0 releases the columns; the new file has the root Config.
    {
        ui::DialogRecorder boxes;
        boxes.ExpectInput(QStringLiteral("0"));
        SetFrozenColumns(&list);
        EXPECT_TRUE(boxes.Clean());
        EXPECT_EQ(FrozenColumnsText, QStringLiteral("0"));
        EXPECT_EQ(list.FrozenCols(), 0);
        EXPECT_EQ(Setting(QStringLiteral("Config"), QStringLiteral("FixedCols")), QStringLiteral("0"));
        QDomDocument document;
        ASSERT_TRUE(services::LoadXmlFile(services::ConfigFilePath(), &document));
        EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("Config"));
    }
    // A text that is no whole number is asked again, with the text proposed.
    {
        ui::DialogRecorder boxes;
        // The two answers are used in order: "-1" is refused and leads to a second prompt, which "
        // 3 " then satisfies.
        boxes.ExpectInput(QStringLiteral("-1"));
        boxes.ExpectInput(QStringLiteral(" 3 "));
        SetFrozenColumns(&list);
        EXPECT_TRUE(boxes.Clean());
        ASSERT_EQ(boxes.Inputs().size(), 2u);
        EXPECT_EQ(boxes.Inputs()[1].request.defaultText, QStringLiteral("-1"));
        // The spaces around the number are gone from both the shared text and the stored value.
        EXPECT_EQ(FrozenColumnsText, QStringLiteral("3"));
        EXPECT_EQ(list.FrozenCols(), 3);
        EXPECT_EQ(Setting(QStringLiteral("Config"), QStringLiteral("FixedCols")), QStringLiteral("3"));
    }
}

TEST(AssetSettings, FrozenColumnsWithoutAListStillStoreTheSetting)
{
    TempHome home;
    FrozenColumnsText = QStringLiteral("1");
    ui::DialogRecorder boxes;
    boxes.ExpectInput(QStringLiteral("4"));
    // With no list there is nothing to freeze, yet the number still reaches the shared text and
    // the file.
    SetFrozenColumns(nullptr);
    EXPECT_TRUE(boxes.Clean());
    EXPECT_EQ(FrozenColumnsText, QStringLiteral("4"));
    EXPECT_EQ(Setting(QStringLiteral("Config"), QStringLiteral("FixedCols")), QStringLiteral("4"));
}

// 视图 › 设置可视列, 设置列表色彩 and 设置不滚动列 of the main window: each
// works on the list of the window it was chosen in, handed to it.
TEST(AssetSettings, TheViewMenuSetsUpThisWindowsList)
{
    TempHome home;
    SignedIn s(db::Dialect::SQLite);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    RegisterAssetMainWindow();
    // With this style trigger() returns while the opened window stays up, so the test can work on
    // it. In the blocking style the call would not return before the window closed.
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    AssetMainWindow w;
    grid::FlexGrid &list = *w.List().ListGrid();
    ASSERT_FALSE(list.ColHidden(2));

    w.MenuItem(QStringLiteral("视图/设置可视列"))->trigger();
    // The menu item returns no window, so it is looked up by its registered name; the cast gives
    // null if it is missing or of another class.
    auto *v = qobject_cast<VisibleColumnsWindow *>(ui::LoadedWindow(QStringLiteral("VisibleColumnsWindow")));
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->ColumnGrid().Rows() - 1, 21);
    v->ColumnGrid().TextMatrix(RowOf(*v, QStringLiteral("资产名称")), 0, QStringLiteral("0"));
    v->findChild<QPushButton *>(QStringLiteral("按钮1"))->click();
    EXPECT_TRUE(list.ColHidden(2));

    w.MenuItem(QStringLiteral("视图/设置列表色彩"))->trigger();
    auto *c = qobject_cast<ColorSettingsWindow *>(ui::LoadedWindow(QStringLiteral("ColorSettingsWindow")));
    ASSERT_NE(c, nullptr);
    c->Picker(3)->setColor(QColor(10, 20, 30));
    // Made only now, because the column window showed no message; it also serves the prompt for
    // the frozen columns below.
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(QString::fromUtf8(kColorsSavedText), ui::Answer::OK);
    c->findChild<QPushButton *>(QStringLiteral("按钮2"))->click();
    EXPECT_EQ(list.BackColorSel(), 10 | (20 << 8) | (30 << 16));
    c->close();

    boxes.ExpectInput(QStringLiteral("3"));
    w.MenuItem(QStringLiteral("视图/设置不滚动列"))->trigger();
    EXPECT_EQ(list.FrozenCols(), 3);
    EXPECT_TRUE(boxes.Clean()) << boxes.Problems().join(QLatin1Char(';')).toStdString();
    // The style is shared by the whole program, so later tests need it put back.
    ui::SetModalStyle(ui::ModalStyle::Blocking);
}
