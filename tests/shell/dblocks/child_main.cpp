// The second program of the embedded-database lock tests, on the database
// file given on the command line:
//
//   dblocks_child query <database> <sql>
//       Another program on the same database (a second instance, the sqlite3
//       shell): opens it, prints the first field of the query's first row,
//       closes it and ends. Closing is when SQLite removes the write-ahead
//       log of a database that no other process holds.
//
//   dblocks_child save <database> <folder>
//       The program at work: signs in as 张三 (employee 1000002), lists
//       <folder> in a real file dialog and says "listed"; on the line "save"
//       from its input it saves a stock-in of 5 红茶 into 主仓 through the
//       stock-in window and says "saved <number>", then waits to be killed.
//
//   dblocks_child roads <database>
//       As "save", but the program first opens the database from its
//       connection settings (the database in the program folder) and, with
//       王小明 signed in, gives it to every road that opens a file the user
//       names (tests/shell/dblocks/dbroads.h). Says "road <name>: ok" for a
//       road that refused it and left this process its locks (or
//       "road <name>: <what went wrong>"), then "roads done".
//
// Anything that goes wrong is printed as "failed: <reason>" (exit code 1).

#include "components/db/connection.h"
#include "components/db/recordset.h"
#include "components/grid/flexgrid.h"
#include "components/ui/desktop.h"
#include "components/ui/dialogrecorder.h"
#include "components/ui/windowregistry.h"
#include "database/procedures.h"
#include "documents/documentwindows.h"
#include "documents/entrywindow.h"
#include "services/connectionsettings.h"
#include "services/dataaccess.h"
#include "services/loginrecord.h"
#include "shell/startup.h"
#include "tests/shell/dblocks/dblockshelpers.h"
#include "tests/shell/dblocks/dbroads.h"
#include "widgets/controlfill.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int Fail(const QString &reason)
{
    std::printf("failed: %s\n", reason.toUtf8().constData());
    std::fflush(stdout);
    return 1;
}

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

db::ConnectionTarget EmbeddedTarget(const QString &file)
{
    db::ConnectionTarget target;
    target.dialect = db::Dialect::SQLite;
    target.database = file;
    return target;
}

int Query(const QString &file, const QString &sql)
{
    db::Connection connection;
    if (!connection.OpenTarget(EmbeddedTarget(file)))
        return Fail(connection.ErrorDescription());
    db::Recordset rs;
    if (!rs.Open(sql, &connection))
        return Fail(connection.ErrorDescription());
    Say(rs.Eof() ? QStringLiteral("<none>") : rs.Fields(0).ToText());
    rs.Close();
    connection.Close();
    return 0;
}

// Fills and saves a stock-in as a user does in its window; the document
// number, or empty with `error` set.
QString SaveStockIn(QString *error)
{
    ui::SetModalStyle(ui::ModalStyle::NonBlocking);
    ui::DialogRecorder boxes;
    boxes.ExpectMessage(QStringLiteral("请确认本次入库明细是否正确,继续请点击是。"), ui::Answer::Yes);
    boxes.ExpectMessage(QStringLiteral("入库单保存成功！"), ui::Answer::OK);
    auto *w = qobject_cast<EntryWindow *>(ui::OpenWindow(QStringLiteral("StockInWindow")).window.data());
    if (!w) {
        *error = QStringLiteral("the stock-in window did not open");
        return QString();
    }
    const struct {
        const char *combo;
        int code;
    } choices[] = {{"CB_仓库", 80001}, {"CB_供应商", 150001}, {"CB_方式", 160001}};
    for (const auto &choice : choices) {
        auto *combo = w->findChild<QComboBox *>(QString::fromUtf8(choice.combo));
        if (!combo) {
            *error = QStringLiteral("no ") + QString::fromUtf8(choice.combo);
            return QString();
        }
        SelectComboItemByData(combo, choice.code);
    }
    w->AddPickedGoodsRow({QStringLiteral("13000010"), QStringLiteral("红茶"), QStringLiteral("500g"),
                          QStringLiteral("盒"), QStringLiteral("12"), QString(), QString(), QString(),
                          QString()});
    if (!w->lineGrid(0)->EditCell(1, w->ColumnByTitle(QStringLiteral("数量")), QStringLiteral("5"))) {
        *error = QStringLiteral("the quantity was refused");
        return QString();
    }
    const QString number = w->findChild<QLineEdit *>(QStringLiteral("Edit_单号"))->text();
    w->findChild<QPushButton *>(QStringLiteral("Button_保存"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!boxes.Clean()) {
        *error = QStringLiteral("the save said: ") + boxes.MessageTexts().join(QLatin1Char('|'))
                 + QLatin1Char(' ') + boxes.Problems().join(QLatin1Char('|'));
        return QString();
    }
    return number;
}

void SignInAs张三()
{
    登录信息 = LoginRecord();
    登录信息.员工 = {QStringLiteral("1000002"), QStringLiteral("张三")};
    登录信息.部门 = {QStringLiteral("30001"), QStringLiteral("仓储部")};
    登录信息.职位 = QStringLiteral("保管员");
    登录信息.公司 = {QStringLiteral("20001"), QStringLiteral("总公司")};
}

// Every road, each given its spelling of the database's files; the lines
// say how each ended. False when the roads could not be set up.
bool RunRoads(const QString &file, QString *error)
{
    if (!dblocks::SignInAdministrator(error))
        return false;
    for (const dblocks::Road &road : dblocks::Roads()) {
        QStringList problems = road.drive(road.pick(file));
        for (const QString &held : {file, QString(file + QStringLiteral("-shm"))})
            if (dblocks::LocksHeld(held) <= 0)
                problems << QStringLiteral("no lock left on ") + QFileInfo(held).fileName();
        Say(QStringLiteral("road ") + road.name + QStringLiteral(": ")
            + (problems.isEmpty() ? QStringLiteral("ok") : problems.join(QLatin1Char('|'))));
    }
    Say(QStringLiteral("roads done"));
    return true;
}

int Save(const QString &file, const QString &folder, bool roads)
{
    RegisterDatabaseProcedures();
    RegisterDocumentWindows();
    if (roads) {
        ConnectionSettings = {QString(), QString(), QString(), QFileInfo(file).completeBaseName()};
        if (!MainConnection.Open(BuildConnectionString()))
            return Fail(MainConnection.ErrorDescription());
        QString error;
        if (!RunRoads(file, &error))
            return Fail(error);
        SignInAs张三();
    } else {
        if (!MainConnection.OpenTarget(EmbeddedTarget(file)))
            return Fail(MainConnection.ErrorDescription());
        SignInAs张三();
        dblocks::FolderDialogDriver driver(folder);
        ui::ChooseFileName(ui::FileDialogKind::Open, QStringLiteral("打开"), QString());
        if (!driver.Listed() || !driver.Problems().isEmpty())
            return Fail(driver.Problems().join(QLatin1Char('|')));
        Say(QStringLiteral("listed"));
    }

    std::string line;
    if (!std::getline(std::cin, line) || line != "save")
        return Fail(QStringLiteral("no save asked"));
    QString error;
    const QString number = SaveStockIn(&error);
    if (number.isEmpty())
        return Fail(error);
    Say(QStringLiteral("saved ") + number);
    // Killed here; an end of input ends the program too.
    std::getline(std::cin, line);
    MainConnection.Close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    StartupApplication app(argc, argv); // the program's own
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("query"))
        return Query(args.at(2), args.at(3));
    if (args.size() == 4 && args.at(1) == QLatin1String("save"))
        return Save(args.at(2), args.at(3), false);
    if (args.size() == 3 && args.at(1) == QLatin1String("roads"))
        return Save(args.at(2), QString(), true);
    return Fail(QStringLiteral(
        "usage: dblocks_child query <database> <sql> | save <database> <folder> | roads <database>"));
}
