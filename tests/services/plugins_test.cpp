// The plug-in loader, with small C modules copied into a temporary program
// folder as "RkZh.dll".

#include "components/ui/dialogrecorder.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "services/plugins.h"

#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Runs RunPluginModule on real shared objects and checks what comes of it. Each test gets its own
// temporary folder, and VEDARUD_HOME points there for as long as the test runs. A test puts a
// module in place with Install, runs it, then looks at the recorded boxes, the lines in
// plugin-calls.txt and whether the module is still loaded.
class Plugins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // qgetenv gives an empty value both for an unset and for an empty variable, so TearDown
        // needs this flag to restore the right one.
        m_hadHome = qEnvironmentVariableIsSet("VEDARUD_HOME");
        m_oldHome = qgetenv("VEDARUD_HOME");
        qputenv("VEDARUD_HOME", QFile::encodeName(m_folder.path()));
        m_boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_boxes.Clean());
        if (m_hadHome)
            qputenv("VEDARUD_HOME", m_oldHome);
        else
            qunsetenv("VEDARUD_HOME");
    }

    QString ModulePath() const { return m_folder.path() + QStringLiteral("/RkZh.dll"); }

    void Install(const char *built)
    {
        // QFile::copy refuses to overwrite, so a second Install in one test would fail without the
        // removal.
        QFile::remove(ModulePath());
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(built), ModulePath())) << built;
    }

    bool Loaded() const
    {
        // RTLD_NOLOAD loads nothing: it gives a handle only if the module is already in the
        // process. That handle adds a reference, which dlclose gives back.
        void *handle = dlopen(QFile::encodeName(ModulePath()).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

    QStringList Calls() const
    {
        QFile file(m_folder.path() + QStringLiteral("/plugin-calls.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void ExpectOneBox(const QString &text)
    {
        ASSERT_EQ(m_boxes.Messages().size(), 1u);
        EXPECT_EQ(m_boxes.Messages()[0].request.text, text);
        EXPECT_EQ(m_boxes.Messages()[0].request.icon, ui::Icon::Information);
    }

    QTemporaryDir m_folder;
    bool m_hadHome = false;
    QByteArray m_oldHome;
    ui::DialogRecorder m_boxes;
};

// The expected line has B before A, with both addresses in decimal: CallLine("first", 9, 7) gives
// "first <connection> 9 <login record> 7".
QString CallLine(const char *tag, std::intptr_t b, std::intptr_t a)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(QString::fromUtf8(tag))
        .arg(quintptr(&MainConnection))
        .arg(qint64(b))
        .arg(quintptr(&登录信息))
        .arg(qint64(a));
}

} // namespace

TEST_F(Plugins, MissingOrUnloadableModuleShowsTheLoadMessage)
{
    m_boxes.ExpectMessage(ui::Answer::OK);
    EXPECT_FALSE(RunPluginModule(PluginModulePath(QStringLiteral("RkZh.dll"))));
    ExpectOneBox(QStringLiteral("加载程序模块失败：") + m_folder.path() + QStringLiteral("/RkZh.dll"));

    QFile text(ModulePath());
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("MZ not a shared object\n");
    text.close();
    // ExpectOneBox wants exactly one message, so the box of the missing file must go before the
    // second run.
    m_boxes.Clear();
    m_boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    m_boxes.ExpectMessage(ui::Answer::OK);
    EXPECT_FALSE(RunPluginModule(ModulePath()));
    ExpectOneBox(QStringLiteral("加载程序模块失败：") + ModulePath());
}

TEST_F(Plugins, ModuleWithoutTheEntryIsReportedAndUnloaded)
{
    Install(NO_ENTRY_MODULE);
    m_boxes.ExpectMessage(ui::Answer::OK);
    EXPECT_FALSE(RunPluginModule(ModulePath()));
    ExpectOneBox(QStringLiteral("文件可能被破坏：") + ModulePath());
    EXPECT_FALSE(Loaded());
}

TEST_F(Plugins, EntryGetsConnectionBLoginRecordAThenTheModuleIsUnloaded)
{
    Install(GOOD_MODULE);
    EXPECT_TRUE(RunPluginModule(ModulePath(), 7, 9));
    EXPECT_EQ(Calls(), QStringList{CallLine("first", 9, 7)});
    EXPECT_FALSE(Loaded());
    // A and B are 0 unless given.
    EXPECT_TRUE(RunPluginModule(ModulePath()));
    // value(1) is an empty string when there is no second line, so a missing call fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(Calls().value(1), CallLine("first", 0, 0));
}

TEST_F(Plugins, ReplacedFileRunsAtTheNextCall)
{
    Install(GOOD_MODULE);
    EXPECT_TRUE(RunPluginModule(ModulePath()));
    // Same path, new content: were the first module still loaded, dlopen would hand it back and
    // "first" would appear twice.
    Install(GOOD_MODULE_2);
    EXPECT_TRUE(RunPluginModule(ModulePath()));
    EXPECT_EQ(Calls(), (QStringList{CallLine("first", 0, 0), CallLine("second", 0, 0)}));
}
