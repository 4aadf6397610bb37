// "config.dat" and the XML helper: paths from the root, creating missing
// elements, encodings, list colours.

#include "services/gbk.h"
#include "services/listcolors.h"
#include "services/xmlsettings.h"
#include "tests/shell/startup/startupfixture.h"

#include <QDomDocument>

#include <gtest/gtest.h>

using startuptest::ReadFile;
using startuptest::TempProgramFolder;
using startuptest::WriteFile;

namespace {

// ReadXmlSetting reports through its reference argument, so the value starts as a marker: getting
// "<kept>" back means nothing was found, while "" means an empty element was.
QString Read(const QString &file, const QString &section, const QString &key,
             const QString &initial = QStringLiteral("<kept>"))
{
    QString value = initial;
    ReadXmlSetting(file, section, key, value);
    return value;
}

// Names of the child elements of an element, in order.
QStringList ChildNames(const QDomElement &parent)
{
    QStringList names;
    // Walks elements only; text and comments between them do not count.
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

} // namespace

// Starts with no file at all: one call has to make the file, the root named by the first part of
// the path, the section below it and the key.
TEST(XmlSettings, WriteCreatesFileRootAndPathInOneStep)
{
    TempProgramFolder home;
    const QString file = home.file(QStringLiteral("config.dat"));
    WriteXmlSetting(file, QStringLiteral("Config/Color"), QStringLiteral("FontColor"),
                    QStringLiteral("65280"));

    QDomDocument document;
    ASSERT_TRUE(services::LoadXmlFile(file, &document));
    EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("Config"));
    EXPECT_EQ(ChildNames(document.documentElement()), QStringList{QStringLiteral("Color")});
    EXPECT_EQ(Read(file, QStringLiteral("Config/Color"), QStringLiteral("FontColor")),
              QStringLiteral("65280"));
    // Checked on the raw bytes, because the declaration is not part of what Read returns.
    EXPECT_TRUE(ReadFile(file).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

// Four writes go to a file that already has content. Only the first may add a section; the later
// ones must find what is there, or the lists of child names below would show duplicates.
TEST(XmlSettings, WriteKeepsOtherElementsAndReusesTheSection)
{
    TempProgramFolder home;
    const QString file = home.file(QStringLiteral("config.dat"));
    // The two Name elements are deliberate: reading takes the first, and writing elsewhere must
    // not drop the second.
    ASSERT_TRUE(WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Config><User><Name>admin</Name><Name>张三</Name></User>"
                                "<FixedCols>3</FixedCols></Config>"));
    WriteXmlSetting(file, QStringLiteral("Config/Color"), QStringLiteral("BackColor"),
                    QStringLiteral("1"));
    WriteXmlSetting(file, QStringLiteral("Config/Color"), QStringLiteral("BackColorSel"),
                    QStringLiteral("2"));
    WriteXmlSetting(file, QStringLiteral("Config/Color"), QStringLiteral("BackColor"),
                    QStringLiteral("3")); // replaces, does not add
    WriteXmlSetting(file, QStringLiteral("Config"), QStringLiteral("FixedCols"), QString());

    QDomDocument document;
    ASSERT_TRUE(services::LoadXmlFile(file, &document));
    const QDomElement root = document.documentElement();
    // Color comes last because a new section is appended after the existing children; FixedCols
    // keeps its place although its value was replaced.
    EXPECT_EQ(ChildNames(root),
              (QStringList{QStringLiteral("User"), QStringLiteral("FixedCols"), QStringLiteral("Color")}));
    EXPECT_EQ(ChildNames(root.firstChildElement(QStringLiteral("Color"))),
              (QStringList{QStringLiteral("BackColor"), QStringLiteral("BackColorSel")}));
    EXPECT_EQ(Read(file, QStringLiteral("Config/Color"), QStringLiteral("BackColor")), QStringLiteral("3"));
    EXPECT_EQ(Read(file, QStringLiteral("Config/User"), QStringLiteral("Name")), QStringLiteral("admin"));
    // An empty value leaves an empty element, which reads as "".
    EXPECT_EQ(Read(file, QStringLiteral("Config"), QStringLiteral("FixedCols")), QString());
    const QDomElement users = root.firstChildElement(QStringLiteral("User"));
    EXPECT_EQ(users.lastChildElement().text(), QStringLiteral("张三"));
}

// Callers put their default in the variable before reading, so a failed read of whatever kind must
// leave it alone.
TEST(XmlSettings, ReadKeepsTheCallersValueWhenNothingIsThere)
{
    TempProgramFolder home;
    const QString file = home.file(QStringLiteral("config.dat"));
    const QString other = home.file(QStringLiteral("other.dat"));
    ASSERT_TRUE(WriteFile(file, "<Config><Color><FontColor>7</FontColor></Color></Config>"));
    ASSERT_TRUE(WriteFile(other, "this is not XML <"));

    struct Case {
        const char *what;
        QString file, section, key;
    };
    const Case cases[] = {
        {"missing file", home.file(QStringLiteral("missing.dat")), QStringLiteral("Config/Color"), QStringLiteral("FontColor")},
        {"not XML", other, QStringLiteral("Config/Color"), QStringLiteral("FontColor")},
        {"missing key", file, QStringLiteral("Config/Color"), QStringLiteral("BackColor")},
        {"missing section", file, QStringLiteral("Config/Visible"), QStringLiteral("Col")},
        {"path not from the root", file, QStringLiteral("Color"), QStringLiteral("FontColor")},
        {"wrong root name", file, QStringLiteral("Settings/Color"), QStringLiteral("FontColor")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Read(c.file, c.section, c.key), QStringLiteral("<kept>")) << c.what;
    // The counterpart to the misses above: the same file does give 7 for the full path, so those
    // came from the path or key and not from an unreadable file.
    EXPECT_EQ(Read(file, QStringLiteral("Config/Color"), QStringLiteral("FontColor")), QStringLiteral("7"));
}

// The first part of a section path must match the existing root. Here the root is Settings, so
// neither "Config/Color" nor a bare "Color" may write, even though a Color element exists.
TEST(XmlSettings, WriteOutsideTheRootChangesNothing)
{
    TempProgramFolder home;
    const QString file = home.file(QStringLiteral("config.dat"));
    const QByteArray original = "<Settings><Color/></Settings>";
    ASSERT_TRUE(WriteFile(file, original));
    WriteXmlSetting(file, QStringLiteral("Config/Color"), QStringLiteral("FontColor"), QStringLiteral("1"));
    WriteXmlSetting(file, QStringLiteral("Color"), QStringLiteral("FontColor"), QStringLiteral("1"));
    // Comparing bytes also catches a save that keeps the elements but adds a declaration or
    // changes the layout.
    EXPECT_EQ(ReadFile(file), original);
}

// Covers an older encoding: the text must be decoded by the declaration when read, and after a
// write the declaration and the bytes must both have become UTF-8.
TEST(XmlSettings, Gb2312FileReadsAndIsRewrittenAsUtf8)
{
    TempProgramFolder home;
    const QString file = home.file(QStringLiteral("config.dat"));
    const QString name = QStringLiteral("张三丰");
    // The name is joined in as GBK bytes, since a plain literal would put UTF-8 under a GB2312
    // declaration.
    ASSERT_TRUE(WriteFile(file, "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Config><User><Name>"
                                    + services::ToGbk(name) + "</Name></User></Config>\r\n"));
    EXPECT_EQ(Read(file, QStringLiteral("Config/User"), QStringLiteral("Name")), name);

    // Writes an unrelated key, so the name is re-encoded only because the whole document is saved
    // again.
    WriteXmlSetting(file, QStringLiteral("Config/Color"), QStringLiteral("FontColor"), QStringLiteral("255"));
    const QByteArray saved = ReadFile(file);
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(name.toUtf8())) << saved.toStdString();
    // If the old declaration stayed, the next read would decode UTF-8 bytes as GB2312 and garble
    // the name.
    EXPECT_FALSE(saved.contains("GB2312"));
    EXPECT_EQ(Read(file, QStringLiteral("Config/User"), QStringLiteral("Name")), name);
}

TEST(ListColors, DefaultsAndOneKeySet)
{
    TempProgramFolder home;
    // Values that are no defaults, so the checks below pass only if loading really assigns all
    // four.
    ListColors = {1, 1, 1, 1};
    LoadListColors(); // no "config.dat"
    // The numbers hold red in the lowest byte, then green, then blue: 255 is pure red, and
    // 11337727 = 172 * 65536 + 255 * 256 + 255 is (255, 255, 172).
    EXPECT_EQ(ListColor(0), QColor(255, 0, 0));
    EXPECT_EQ(ListColor(1), QColor(254, 245, 254));
    EXPECT_EQ(ListColor(2), QColor(221, 238, 255));
    EXPECT_EQ(ListColor(3), QColor(255, 255, 172));

    WriteXmlSetting(services::ConfigFilePath(), QStringLiteral("Config/Color"),
                    QStringLiteral("BackColorAlternate"), QStringLiteral("65280"));
    LoadListColors();
    // 65280 is 255 * 256, so only green is set. The other three keys are still missing and must
    // come out as their defaults.
    EXPECT_EQ(ListColors[2], 65280);
    EXPECT_EQ(ListColor(2), QColor(0, 255, 0));
    EXPECT_EQ(ListColors[0], 255);
    EXPECT_EQ(ListColors[1], 16709118);
    EXPECT_EQ(ListColors[3], 11337727);

    WriteXmlSetting(services::ConfigFilePath(), QStringLiteral("Config/Color"),
                    QStringLiteral("FontColor"), QStringLiteral("black"));
    LoadListColors();
    // A key that is present but not a number gives 0, which is black, and not the default 255 that
    // a missing key gives.
    EXPECT_EQ(ListColors[0], 0);
}

// Leading blanks are skipped and digits count up to the first other character, so "12px" gives 12;
// with no digits the result is 0. The last case would fit a qint64, yet must give 0 as too large
// for a colour number.
TEST(ListColors, ColourTextToNumber)
{
    const struct {
        const char *text;
        qint64 value;
    } cases[] = {
        {"255", 255}, {" 16709118", 16709118}, {"", 0}, {"abc", 0}, {"12px", 12}, {"-", 0},
        {"99999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WinColorFromText(QString::fromUtf8(c.text)), c.value) << c.text;
}
