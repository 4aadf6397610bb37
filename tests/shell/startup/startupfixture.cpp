/*
 * Sets up what sign-in tests run on: a database seeded with its first account, a client settings
 * file naming it, a temporary program folder and small file helpers. A test checks ok() on
 * SignInDatabase first, since the constructor can stop early. The SQL helpers use the test
 * database's own connection, while the program's MainConnection is opened on the same target only
 * on request. A failed statement is both recorded as a test failure and shown in the returned
 * value.
 */
#include "tests/shell/startup/startupfixture.h"

#include "database/newdatabase.h"
#include "services/clientdat.h"
#include "services/dataaccess.h"
#include "services/password.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace startuptest {

Employee Person(const QString &编号, const QString &名称, const QString &password, int 允许登录)
{
    Employee e;
    e.编号 = 编号;
    e.名称 = 名称;
    e.password = password;
    e.允许登录 = 允许登录;
    return e;
}

SignInDatabase::SignInDatabase(db::Dialect dialect) : m_database(dialect)
{
    if (!m_database.ok()) {
        m_error = m_database.error();
        return;
    }
    database::FirstAccountOptions options;
    options.passwordDigest = PasswordDigest(QStringLiteral("admin"));
    database::NewDatabaseResult result;
    if (!database::SeedFirstAccount(m_database.connection(), options, &result, &m_error))
        return;
    m_ok = true;
}

SignInDatabase::~SignInDatabase()
{
    // MainConnection outlives this object, so it must let go of the database here, before the
    // member m_database is destroyed.
    MainConnection.Close();
}

bool SignInDatabase::OpenMainConnection()
{
    if (!MainConnection.OpenTarget(m_database.target())) {
        m_error = MainConnection.ErrorDescription();
        return false;
    }
    return true;
}

bool SignInDatabase::WriteClientDat()
{
    const db::ConnectionTarget &t = m_database.target();
    QStringList settings;
    // SQLite has no host or user, so fixed texts fill those places and the file name without its
    // last suffix names the database: "shop.db" gives "shop".
    if (t.dialect == db::Dialect::SQLite)
        settings = {QStringLiteral("(local)"), QStringLiteral("sa"), QString(),
                    QFileInfo(t.database).completeBaseName()};
    else
        settings = {t.host + QLatin1Char(',') + QString::number(t.port), t.user, t.password,
                    t.database};
    return services::WriteClientDat(QDir(folder()).filePath(QStringLiteral("Client.dat")), settings,
                                &m_error);
}

bool SignInDatabase::AddEmployee(const Employee &e)
{
    // 上级 and 部门 both take e.上级, so the values must stay in this order. The password is stored as
    // its digest.
    return Exec(QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别, 上级, 店面编号, 部门, 职位, "
                               "离职, 允许登录, 密码, 权限) VALUES (?, ?, 1, ?, ?, ?, ?, 0, ?, ?, ?)"),
                {e.编号, e.名称, e.上级, e.店面编号, e.上级, e.职位, e.允许登录,
                 PasswordDigest(e.password), e.权限});
}

bool SignInDatabase::Exec(const QString &sql, const QVariantList &values)
{
    if (m_database.connection().ExecNative(sql, values))
        return true;
    // ADD_FAILURE does not end the test; the caller must look at the result if it cannot go on.
    ADD_FAILURE() << sql.toStdString() << ": "
                  << m_database.connection().ErrorDescription().toStdString();
    return false;
}

QStringList SignInDatabase::Column(const QString &sql, const QVariantList &values)
{
    QSqlQuery q;
    QStringList out;
    if (!m_database.connection().ExecNative(sql, values, &q)) {
        ADD_FAILURE() << sql.toStdString() << ": "
                      << m_database.connection().ErrorDescription().toStdString();
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

int SignInDatabase::Count(const QString &table)
{
    // A ? can stand for a value but not for a table name, hence the joined text.
    const QStringList n = Column(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    // -1 tells a failed query from an empty table, which gives 0.
    return n.isEmpty() ? -1 : n.first().toInt();
}

TempProgramFolder::TempProgramFolder(const QString &name)
    : m_path(name.isEmpty() ? m_dir.path() : m_dir.filePath(name))
{
    QDir().mkpath(m_path);
    // qgetenv returns an empty array both for an unset and for an empty variable, so the flag is
    // kept for the destructor.
    m_hadHome = qEnvironmentVariableIsSet("VEDARUD_HOME");
    m_oldHome = qgetenv("VEDARUD_HOME");
    qputenv("VEDARUD_HOME", QFile::encodeName(m_path));
}

TempProgramFolder::~TempProgramFolder()
{
    if (m_hadHome)
        qputenv("VEDARUD_HOME", m_oldHome);
    else
        qunsetenv("VEDARUD_HOME");
}

std::unique_ptr<ui::DialogRecorder> StrictBoxes()
{
    auto boxes = std::make_unique<ui::DialogRecorder>();
    boxes->SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
    return boxes;
}

QStringList FolderEntries(const QString &folder)
{
    // Hidden entries and subfolders are listed too, so a stray one shows up in a comparison.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace startuptest
