// vedarud-createdb: creates a new database (an embedded SQLite file or a
// PostgreSQL database) with the schema, a first company, department and
// warehouse and the administrator account "admin", then writes "Client.dat"
// into the program folder so that the program opens the new database.
//
// The program itself never writes "Client.dat"; this tool does,
// and only when the folder has none, unless --force-client-dat is given.
// With --existing it creates no database and only writes the program
// folder's files for a database that is there already: an embedded file
// whose "Client.dat" was lost, or a PostgreSQL database for a further
// workstation.

#include "components/base/programfolder.h"
#include "database/dialectsql.h"
#include "database/newdatabase.h"
#include "database/schema.h"
#include "services/clientdat.h"
#include "services/password.h"
#include "services/xmlsettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// Config/Bakpath of a new program folder: "Backup" beside the program.
const char kBackupFolder[] = "Backup";

// Shown by --help through QString::fromUtf8, so the Chinese words need this source kept in UTF-8.
// The defaults it names, such as "admin" and "(local)", are typed again in main: change both
// places together.
const char kDescription[] =
    "Creates a new database for the warehouse and fixed-asset client, with the\n"
    "schema, a first company, department and warehouse, and the administrator\n"
    "account \"admin\" (every permission), then writes \"Client.dat\" into the\n"
    "program folder so that the program opens the new database.\n"
    "\n"
    "Embedded database (--sqlite, the default): a SQLite file in the program\n"
    "folder, named --database with \".db\" appended when the name has no suffix.\n"
    "An existing file is never overwritten.\n"
    "\n"
    "PostgreSQL (--pg host[:port]): --user and --password are the login of the\n"
    "server, which must be allowed to create databases. The database --database\n"
    "is created (UTF-8) and must not exist yet.\n"
    "\n"
    "The first account is \"admin\" with the password --admin-password (default\n"
    "\"admin\"); the password is stored as its MD5 digest.\n"
    "\n"
    "\"Client.dat\" holds the server, login, password and database name. It is\n"
    "written only when the program folder has none, unless --force-client-dat.\n"
    "For the embedded database the server is \"(local)\".\n"
    "\n"
    "\"config.dat\" gets the backup folder of 数据备份 (Config/Bakpath \"Backup\",\n"
    "in the program folder) when it names none yet; other settings stay.\n"
    "\n"
    "A database that is there already (--existing): nothing is created. The\n"
    "database --database must open and hold this program's schema; then\n"
    "\"Client.dat\" and \"config.dat\" are written as above, for it:\n"
    "  --existing --sqlite: the embedded file in the program folder, e.g. the\n"
    "    vedarud.db of a folder whose \"Client.dat\" was lost;\n"
    "  --existing --pg: the PostgreSQL database on that server, for a further\n"
    "    workstation (the login must open it).\n"
    "\n"
    "Examples:\n"
    "  vedarud-createdb --sqlite --folder /opt/vedarud\n"
    "  vedarud-createdb --existing --sqlite --database vedarud.db --folder /opt/vedarud\n"
    "  vedarud-createdb --folder /opt/vedarud --database shop --admin-password s3cret\n"
    "  vedarud-createdb --folder /opt/vedarud --pg db.example:5432 \\\n"
    "      --user vedarud --password pw --database vedarud\n"
    "  vedarud-createdb --existing --folder /opt/vedarud --pg db.example:5432 \\\n"
    "      --user vedarud --password pw --database vedarud";

// One stream for all normal output, built on first use. Its text is buffered: main flushes it
// before a successful return, and after Fail it comes out when the static stream is destroyed at
// exit.
QTextStream &Out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &Err()
{
    static QTextStream s(stderr);
    return s;
}

// Writes the message to stderr and gives back exit code 1, so that main can end with "return
// Fail(...)" in one step. Qt::endl flushes, so the message is out before main returns.
int Fail(const QString &message)
{
    Err() << "vedarud-createdb: " << message << Qt::endl;
    return 1;
}

// "host", "host:port" or "host,port".
bool ParseServer(const QString &server, QString *host, int *port)
{
    // Works on local copies and fills *host and *port only on success; a refused text leaves the
    // caller's values as they were.
    QString h = server.trimmed();
    // Stays 0 when the text names no port; a typed port of 0 is refused below, so 0 can only mean
    // "none given".
    int p = 0;
    // The last comma wins, and a colon counts only when it is the single one. An IPv6 address
    // therefore stays whole: "::1" is a host without a port, and "fe80::1,5433" gives host
    // "fe80::1" and port 5433.
    qsizetype sep = h.lastIndexOf(QLatin1Char(','));
    if (sep < 0 && h.count(QLatin1Char(':')) == 1)
        sep = h.indexOf(QLatin1Char(':'));
    if (sep >= 0) {
        bool ok = false;
        // "db:" and "db:abc" fail in toInt, "db:70000" fails the range test. Blanks around the
        // number are accepted, so "db: 5432" gives 5432.
        p = h.mid(sep + 1).trimmed().toInt(&ok);
        if (!ok || p <= 0 || p > 65535)
            return false;
        h = h.left(sep).trimmed();
    }
    // Catches an empty argument and one with a port only: ":5432" has its separator at 0, which
    // leaves no host.
    if (h.isEmpty())
        return false;
    *host = h;
    *port = p;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before parser.process(app), which takes the arguments from it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vedarud-createdb"));
    // The tool carries the version of the schema it creates, not a number of its own.
    QCoreApplication::setApplicationVersion(QStringLiteral("%1").arg(database::SchemaVersion()));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();

    const QCommandLineOption sqliteOption(
        QStringLiteral("sqlite"),
        QStringLiteral("Create the embedded SQLite database (the default)."));
    // Two spellings of one option, so isSet and value answer for "--server" as well. The value
    // name makes an argument compulsory: "--pg" at the end of the line is refused by the parser.
    const QCommandLineOption pgOption(
        QStringList{QStringLiteral("pg"), QStringLiteral("server")},
        QStringLiteral("Create a PostgreSQL database on this server: host, host:port or "
                       "host,port."),
        QStringLiteral("host[:port]"));
    // Has no default value here; isSet decides below between the typed folder and
    // base::ProgramFolder().
    const QCommandLineOption folderOption(
        QStringLiteral("folder"),
        QStringLiteral("Program folder: where the embedded database and \"Client.dat\" go "
                       "(default: the program folder, $VEDARUD_HOME or this tool's folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption databaseOption(
        QStringList{QStringLiteral("database"), QStringLiteral("name")},
        QStringLiteral("Database name: the SQLite file name (\".db\" appended without a suffix) "
                       "or the PostgreSQL database (default: vedarud)."),
        QStringLiteral("name"), QStringLiteral("vedarud"));
    // value() gives "postgres" when the option is not typed, but isSet() stays false for a
    // default. The tests below rely on this to tell a typed login from the default one.
    const QCommandLineOption userOption(
        QStringLiteral("user"), QStringLiteral("PostgreSQL login (default: postgres)."),
        QStringLiteral("login"), QStringLiteral("postgres"));
    const QCommandLineOption passwordOption(
        QStringList{QStringLiteral("password"), QStringLiteral("db-password")},
        QStringLiteral("Password of the PostgreSQL login (also written to \"Client.dat\")."),
        QStringLiteral("password"));
    // The default lets value() always give a password, while isSet() still tells whether the user
    // chose it; the closing report uses that for its reminder.
    const QCommandLineOption adminPasswordOption(
        QStringLiteral("admin-password"),
        QStringLiteral("Password of the first account \"admin\" (default: admin)."),
        QStringLiteral("password"), QStringLiteral("admin"));
    const QCommandLineOption companyOption(QStringLiteral("company"),
                                           QStringLiteral("Name of the first company (default: 总公司)."),
                                           QStringLiteral("name"), QStringLiteral("总公司"));
    const QCommandLineOption departmentOption(
        QStringLiteral("department"), QStringLiteral("Name of the first department (default: 综合部)."),
        QStringLiteral("name"), QStringLiteral("综合部"));
    const QCommandLineOption warehouseOption(
        QStringLiteral("warehouse"), QStringLiteral("Name of the first warehouse (default: 总仓库)."),
        QStringLiteral("name"), QStringLiteral("总仓库"));
    const QCommandLineOption forceClientDatOption(
        QStringLiteral("force-client-dat"),
        QStringLiteral("Write \"Client.dat\" even when the program folder already has one."));
    // Wins over --force-client-dat when both are given, because it is tested first when the file's
    // turn comes.
    const QCommandLineOption noClientDatOption(QStringLiteral("no-client-dat"),
                                               QStringLiteral("Do not write \"Client.dat\"."));
    const QCommandLineOption existingOption(
        QStringLiteral("existing"),
        QStringLiteral("Use the existing database --database instead of creating one: with --sqlite "
                       "the file in the program folder (a lost \"Client.dat\"), with --pg the database "
                       "on the server (a further workstation). Checks that it opens and holds this "
                       "program's schema, then writes the program folder's files only."));
    const QCommandLineOption printSchemaOption(
        QStringLiteral("print-schema"),
        QStringLiteral("Print the schema statements for \"sqlite\" or \"postgresql\" and exit "
                       "(creates nothing)."),
        QStringLiteral("dialect"));
    // Registers the options by pointer, without copying them. A new option must be added to this
    // list too, or the parser takes it for an unknown one.
    for (const QCommandLineOption *o :
         {&sqliteOption, &pgOption, &folderOption, &databaseOption, &userOption, &passwordOption,
          &adminPasswordOption, &companyOption, &departmentOption, &warehouseOption,
          &forceClientDatOption, &noClientDatOption, &existingOption, &printSchemaOption})
        parser.addOption(*o);
    // Ends the process itself for --help and for an unknown option or a missing value, so the code
    // below sees only arguments that parsed.
    parser.process(app);

    // The tool takes options only. A word left over, as in "folder /opt/vedarud" without the
    // dashes, stops the run before a database is made in the default folder.
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument \"%1\" (see --help)")
                        .arg(parser.positionalArguments().first()));

    // Comes before any folder or server is looked at: it prints and ends, and other options given
    // with it have no effect.
    if (parser.isSet(printSchemaOption)) {
        // Lower case first, so "SQLite" and "PostgreSQL" are accepted as well.
        const QString which = parser.value(printSchemaOption).toLower();
        db::Dialect dialect;
        if (which == QLatin1String("sqlite"))
            dialect = db::Dialect::SQLite;
        else if (which == QLatin1String("postgresql") || which == QLatin1String("postgres"))
            dialect = db::Dialect::PostgreSQL;
        else
            return Fail(QStringLiteral("--print-schema takes \"sqlite\" or \"postgresql\""));
        // Each statement gets its own semicolon and a blank line, so the output can be run as a
        // script.
        for (const QString &statement : database::SchemaStatements(dialect))
            Out() << statement << ";\n\n";
        Out().flush();
        return 0;
    }

    // A relative folder counts from the current directory and becomes absolute: run in /srv,
    // "--folder ../opt/vedarud" gives /opt/vedarud. The messages and the suggested command line
    // then hold from any directory.
    const QString folder = QDir::cleanPath(QDir().absoluteFilePath(
        parser.isSet(folderOption) ? parser.value(folderOption) : base::ProgramFolder()));
    // Blanks around the database name are dropped; passwords are taken exactly as typed.
    const QString name = parser.value(databaseOption).trimmed();
    const QString adminPassword = parser.value(adminPasswordOption);

    // Both paths, creating and using an existing database, take this one struct. The dialect is
    // set below only for PostgreSQL; without --pg the struct's own default stands and must remain
    // SQLite.
    database::NewDatabaseOptions options;
    options.folder = folder;
    options.name = name;
    options.account.companyName = parser.value(companyOption);
    options.account.departmentName = parser.value(departmentOption);
    options.account.warehouseName = parser.value(warehouseOption);
    // The options carry only the digest; the plain text stays in adminPassword for the report at
    // the end.
    options.account.passwordDigest = services::PasswordDigest(adminPassword);

    // Keeps the server as typed, port included, for "Client.dat" and the messages, while
    // options.host and options.port hold the parsed parts. Stays empty for the embedded database.
    QString server;
    if (parser.isSet(pgOption)) {
        if (parser.isSet(sqliteOption))
            return Fail(QStringLiteral("--sqlite and --pg exclude each other"));
        options.dialect = db::Dialect::PostgreSQL;
        server = parser.value(pgOption).trimmed();
        if (!ParseServer(server, &options.host, &options.port))
            return Fail(QStringLiteral("--pg \"%1\" is not host, host:port or host,port")
                            .arg(server));
        options.user = parser.value(userOption);
        options.password = parser.value(passwordOption);
    } else if (parser.isSet(userOption) || parser.isSet(passwordOption)) {
        // Refused rather than ignored: someone typing --password without --pg may mean the first
        // account and would otherwise get the default "admin". Only typed options count, so the
        // default login does not trigger this.
        return Fail(QStringLiteral("--user and --password are the PostgreSQL login and need --pg; "
                                   "the first account's password is --admin-password"));
    }

    // Shared by the database step and the writing of "Client.dat"; each fills it only for its own
    // failure message.
    QString error;
    database::NewDatabaseResult result;
    const bool existing = parser.isSet(existingOption);
    if (existing) {
        // These four describe the first account and its company, which only a new database gets.
        // names().first() gives the main spelling for the message.
        for (const QCommandLineOption *o : {&adminPasswordOption, &companyOption, &departmentOption, &warehouseOption})
            if (parser.isSet(*o))
                return Fail(QStringLiteral("--existing creates nothing: --%1 has no use with it").arg(o->names().first()));
        if (parser.isSet(noClientDatOption))
            return Fail(QStringLiteral("--existing writes \"Client.dat\" and nothing else: "
                                       "--no-client-dat leaves nothing to do"));
        // Fills the same result as the creation does, so that the steps for "Client.dat" and
        // "config.dat" below serve both paths.
        if (!database::UseExistingDatabase(options, &error, &result))
            return Fail(QStringLiteral("the database cannot be used:\n") + error);
        if (options.dialect == db::Dialect::SQLite)
            Out() << "Found the embedded database " << result.target.database << "\n";
        else
            Out() << "Found the PostgreSQL database \"" << result.target.database << "\" on " << server
                  << " (the login opens it; it holds this program's schema).\n";
    } else {
        if (!database::CreateNewDatabase(options, &error, &result)) {
            // A folder whose "Client.dat" was lost still has its database.
            const QString file = database::EmbeddedDatabaseFile(folder, name);
            // The hint is for the embedded file only. It names the file with its suffix:
            // "--database vedarud" meeting an existing vedarud.db suggests "--database
            // "vedarud.db"", and the folder is the absolute one.
            if (options.dialect == db::Dialect::SQLite && QFileInfo::exists(file))
                error += QStringLiteral("\nTo use it, write \"Client.dat\" for it: vedarud-createdb --existing "
                                        "--sqlite --database \"%1\" --folder \"%2\"")
                             .arg(QFileInfo(file).fileName(), folder);
            return Fail(QStringLiteral("the database was not created:\n") + error);
        }

        if (options.dialect == db::Dialect::SQLite)
            Out() << "Created the embedded database " << result.target.database << "\n";
        else
            Out() << "Created the PostgreSQL database \"" << result.target.database << "\" on "
                  << server << "\n";
        // The codes come from the result, since the creation assigns them; the names are those
        // given in the options.
        Out() << "  schema version " << database::SchemaVersion() << "; company "
              << result.companyCode << " " << options.account.companyName << ", department "
              << result.departmentCode << " " << options.account.departmentName << ", warehouse "
              << result.warehouseCode << " " << options.account.warehouseName << "\n";
        Out() << "\nFirst account:\n"
              << "  user name: " << database::kAdministratorName << "\n"
              << "  password:  " << adminPassword
              << (parser.isSet(adminPasswordOption) ? "" : "   (the default; change it after signing in)")
              << "\n\n";
    }

    // "Client.dat": server, login name, password, database name.
    const QString clientDat = QDir(folder).filePath(QString::fromUtf8(services::kClientDatFileName));
    // Three outcomes: not wanted, there already, or to be written. Unless one of them fails, the
    // run goes on to the backup folder.
    if (parser.isSet(noClientDatOption)) {
        Out() << "\"Client.dat\" was not written (--no-client-dat).\n";
    } else if (QFileInfo::exists(clientDat) && !parser.isSet(forceClientDatOption)) {
        // With --existing the file is the purpose of the run, so leaving it alone is a failure
        // with exit code 1. After a creation the same case is only reported, because the new
        // database is already a result.
        if (existing)
            return Fail(QStringLiteral("\"%1\" exists and was left as it is (--force-client-dat replaces it)")
                            .arg(clientDat));
        Out() << "\"" << clientDat << "\" exists and was left as it is "
              << "(--force-client-dat replaces it).\n";
    } else {
        // The order of the four entries is fixed. The embedded database has no login, so its two
        // middle entries are empty. The last entry is the name the database step returned, not the
        // text typed for --database.
        const QStringList settings =
            options.dialect == db::Dialect::SQLite
                ? QStringList{QStringLiteral("(local)"), QString(), QString(),
                              result.clientDatabaseName}
                : QStringList{server, options.user, options.password, result.clientDatabaseName};
        // mkpath also succeeds when the folder is there already. A PostgreSQL database is made on
        // the server, so nothing before this need have created the program folder.
        bool written = QDir().mkpath(folder);
        if (!written)
            error = QStringLiteral("cannot make the folder ") + folder;
        else
            written = services::WriteClientDat(clientDat, settings, &error);
        // A database just created is not removed again. The message says so, because a second
        // plain run would then find the database in place; --existing is the way to go on.
        if (!written)
            return Fail((existing ? QStringLiteral("\"Client.dat\" was not written: ")
                                  : QStringLiteral("the database was created, but \"Client.dat\" was not "
                                                   "written: "))
                        + error);
        // Shows entries 0 and 3 only; the login and its password are in entries 1 and 2 and stay
        // out of the output.
        Out() << "Wrote \"" << clientDat << "\" (server " << settings.at(0) << ", database "
              << settings.at(3) << ").\n";
    }

    // The backup folder: a new program folder can back up at once.
    const QString configDat = QDir(folder).filePath(QString::fromUtf8(services::kConfigFileName));
    QString backupFolder;
    // No result is tested here: whatever the reason, a text that is still empty afterwards counts
    // as "no backup folder named".
    ReadXmlSetting(configDat, QStringLiteral("Config"), QStringLiteral("Bakpath"), backupFolder);
    // A value of blanks only is replaced as well. The folder is made again in the next branch
    // because --no-client-dat skips the earlier mkpath.
    if (!backupFolder.trimmed().isEmpty()) {
        Out() << "\"" << configDat << "\" names the backup folder \"" << backupFolder << "\" already.\n";
    } else if (!QDir().mkpath(folder)
               || !WriteXmlSettingChecked(configDat, QStringLiteral("Config"), QStringLiteral("Bakpath"),
                                          QString::fromUtf8(kBackupFolder))) {
        // Ends with code 1 even though the database, and perhaps "Client.dat", are in place by
        // now; the wording tells the two paths apart.
        return Fail((existing ? QStringLiteral("the backup folder could not be written to ")
                              : QStringLiteral("the database was created, but the backup folder could not be "
                                               "written to "))
                    + configDat);
    } else {
        Out() << "Wrote the backup folder \"" << kBackupFolder << "\" into \"" << configDat << "\".\n";
    }
    Out().flush();
    return 0;
}
