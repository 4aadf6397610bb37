// "showtime.ini": the date of the last saved document, proposed again for
// the rest of the day it was saved on.

#include "services/showtime.h"
#include "tests/database/dbtesthelpers.h"
#include "tests/support/testdb.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QSettings>
#include <QThread>

namespace {

// Truncates whatever an earlier case left. The file is closed, and its content flushed, when the
// local object ends, so a caller can read it straight away.
void WriteShowTime(const QByteArray &content)
{
    QFile file(ShowTimeFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

TEST(ShowTime, RestoreTable)
{
    testsupport::TestDatabase folder(db::Dialect::SQLite, false); // a fresh program folder
    ASSERT_TRUE(folder.ok()) << folder.error().toStdString();
    const QDate today = QDate::currentDate();
    // Differs from both today and the saved date, so the final value of the control shows where it
    // came from: unchanged, today's date or the file.
    const QDate own(2001, 2, 3);
    const QDate saved(2020, 5, 17);
    const QByteArray t = today.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    const QByteArray y = today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();

    struct Case {
        const char *what;
        QByteArray file; // empty: no file
        QDate expected;
    };
    // The rows fit one rule: a missing key counts as today's date. With neither key, the document
    // counts as saved today and today is proposed. A Today of yesterday, or a Default that is no
    // date, leaves the control as it was.
    const Case cases[] = {
        {"missing file", QByteArray(), today},
        {"saved today", "[time]\nDefault=2020-05-17\nToday=" + t + "\n", saved},
        {"saved yesterday", "[time]\nDefault=2020-05-17\nToday=" + y + "\n", own},
        {"Default not a date", "[time]\nDefault=abc\nToday=" + t + "\n", own},
        {"Default missing, saved today", "[time]\nToday=" + t + "\n", today},
        {"another section only", "[other]\nDefault=2020-05-17\nToday=" + y + "\n", today},
    };
    for (const Case &c : cases) {
        // Keeps one case from reading the file of the case before; the first row depends on there
        // being no file at all.
        QFile::remove(ShowTimeFilePath());
        if (!c.file.isEmpty())
            WriteShowTime(c.file);
        QDateTimeEdit edit;
        edit.setDate(own);
        RestoreDocumentDate(&edit);
        EXPECT_EQ(edit.date(), c.expected) << c.what;
    }
    RestoreDocumentDate(nullptr); // no control: nothing happens
}

TEST(ShowTime, RememberWritesDefaultAndTodayAndRestoresThem)
{
    testsupport::TestDatabase folder(db::Dialect::SQLite, false);
    ASSERT_TRUE(folder.ok()) << folder.error().toStdString();
    // A foreign section is put in place first, to show that remembering a date changes the file
    // and does not replace it.
    WriteShowTime("[keep]\nx=1\n");
    RememberDocumentDate(QDate(2023, 12, 31));
    {
        // Reads the file through a separate QSettings object, which is gone before the date is
        // restored.
        QSettings ini(ShowTimeFilePath(), QSettings::IniFormat);
        EXPECT_EQ(ini.value(QStringLiteral("time/Default")).toString(), QStringLiteral("2023-12-31"));
        EXPECT_EQ(ini.value(QStringLiteral("time/Today")).toString(),
                  QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_EQ(ini.value(QStringLiteral("keep/x")).toString(), QStringLiteral("1")) << "other sections stay";
    }
    QDateTimeEdit edit;
    // Starts from another date, so the final comparison can succeed only if the remembered one was
    // set.
    edit.setDate(QDate(2001, 1, 1));
    RestoreDocumentDate(&edit);
    EXPECT_EQ(edit.date(), QDate(2023, 12, 31));
}
