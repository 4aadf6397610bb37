/*
 * Creates a SQLite file or a PostgreSQL database, or checks an existing one, and reports how to
 * connect to it. CreateNewDatabase picks the path by dialect; either path first refuses a name
 * already in use, then makes an empty database and hands it to OpenAndFill. That opens a
 * connection and runs CreateSchema and SeedFirstAccount in one transaction, so tables and first
 * rows are committed together. If filling fails, the path that made the database cleans up after
 * itself. Errors travel as text through the error pointer, with a false return.
 */
#include "database/newdatabase.h"

#include "components/base/errortext.h"
#include "database/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace database {

namespace {

// The numbers of the first rows: prefix + tail 1 at the counter's width
//, with the counters set so that the next number drawn
// by 生成尾号 is tail 2.
struct FirstNumber {
    const char *counter; // 编号计数.编号类型
    const char *prefix;  // 编号计数.编号序列
    int width;
};
constexpr FirstNumber kCompany{"公司信息", "2", 4};
constexpr FirstNumber kDepartment{"部门信息", "3", 4};
constexpr FirstNumber kWarehouse{"仓库信息", "8", 4};
constexpr FirstNumber kEmployee{"员工编号", "1", 6};

// The in/out methods every new database has (预置 1: not modified or
// deleted in the base-data window), numbered 160001 .. 160008 by the
// counter 操作方式 / "16".
struct PresetMethod {
    const char *name;
    int inbound; // 操作方式.类型
};
// The position in this list gives each method its number, so moving an entry changes the codes of
// new databases; a new entry belongs at the end.
constexpr PresetMethod kPresetMethods[] = {
    {"采购入库", 1}, {"生产入库", 1}, {"退货入库", 1}, {"其它入库", 1},
    {"领用出库", 0}, {"销售出库", 0}, {"退货出库", 0}, {"其它出库", 0},
};
constexpr const char *kMethodCounter = "操作方式";
constexpr const char *kMethodPrefix = "16";
constexpr int kMethodWidth = 4;

// The width counts only the tail, not the prefix: kCompany gives "2" + "0001" = "20001", and
// kEmployee gives "1" + "000001" = "1000001".
QString FirstCode(const FirstNumber &n)
{
    return QString::fromUtf8(n.prefix) + QStringLiteral("1").rightJustified(n.width, QLatin1Char('0'));
}

using errortext::SetError;

// Runs one statement and turns its failure into error text, so that several inserts can be chained
// with && and the first failure keeps its own message.
bool Exec(db::Connection &c, const QString &sql, const QVariantList &values, QString *error)
{
    if (c.ExecNative(sql, values))
        return true;
    SetError(error, c.ErrorDescription());
    return false;
}

// A PostgreSQL identifier in double quotes (keeps the case the user gave,
// which is also the name the connection asks for).
QString QuotedIdentifier(const QString &name)
{
    QString inner = name;
    // A quote inside the name is doubled, so a"b becomes "a""b" and does not end the identifier
    // early. The name goes into the SQL text this way because CREATE DATABASE and DROP DATABASE
    // take no bound parameter for it.
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Serves both the maintenance database and the new one: server and login are the same, only the
// database name differs.
db::ConnectionTarget PostgresTarget(const NewDatabaseOptions &o, const QString &database)
{
    db::ConnectionTarget t;
    t.dialect = db::Dialect::PostgreSQL;
    t.host = o.host.isEmpty() ? QStringLiteral("127.0.0.1") : o.host;
    t.port = o.port;
    t.user = o.user;
    t.password = o.password;
    t.database = database;
    return t;
}

// SQLite may leave these side files next to the database. One left behind could be taken up by a
// later database of the same name, so they go together with the main file. A file that does not
// exist simply makes its remove return false, which is ignored.
void RemoveSqliteFiles(const QString &file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    QFile::remove(file + QStringLiteral("-journal"));
}

// Schema and first account on an open, empty database, in one transaction.
bool FillNewDatabase(db::Connection &c, const FirstAccountOptions &account,
                     NewDatabaseResult *result, QString *error)
{
    if (!c.BeginTrans()) {
        SetError(error, c.ErrorDescription());
        return false;
    }
    // The schema comes first because the inserts need its tables. SeedFirstAccount finds the
    // transaction already open and joins it, so the rollback here undoes the tables as well as the
    // rows.
    if (!CreateSchema(c, error) || !SeedFirstAccount(c, account, result, error)) {
        c.RollbackTrans();
        return false;
    }
    if (!c.CommitTrans()) {
        SetError(error, c.ErrorDescription());
        return false;
    }
    return true;
}

// Opens the new, empty database and gives it its schema and first rows.
bool OpenAndFill(const db::ConnectionTarget &target, const FirstAccountOptions &account,
                 NewDatabaseResult *result, QString *error)
{
    db::Connection c;
    if (!c.OpenTarget(target)) {
        SetError(error, c.ErrorDescription());
        return false;
    }
    const bool ok = FillNewDatabase(c, account, result, error);
    // Closed before the caller sees the result, because on failure the caller deletes the file or
    // drops the database, and PostgreSQL refuses to drop a database that still has a session.
    c.Close();
    return ok;
}

// The checks run from cheap to lasting: folder and name first, then the folder is made, then the
// file. Nothing is written in the folder before the name has passed.
bool CreateSqlite(const NewDatabaseOptions &o, NewDatabaseResult *result, QString *error)
{
    if (o.folder.isEmpty()) {
        SetError(error, QStringLiteral("No program folder is given."));
        return false;
    }
    const QString name = o.name.trimmed();
    // Both separators are refused on every platform, so the file lands directly in the given
    // folder and not in a subfolder or elsewhere.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        SetError(error, QStringLiteral("The database name \"%1\" is not a plain file name.").arg(o.name));
        return false;
    }
    // mkpath also succeeds when the folder is already there, so only a real failure ends here.
    if (!QDir().mkpath(o.folder)) {
        SetError(error, QStringLiteral("Cannot make the folder \"%1\".").arg(o.folder));
        return false;
    }
    const QString file = EmbeddedDatabaseFile(o.folder, name);
    // NewOnly: refuse an existing file, also one made between a check and
    // the creation.
    QFile handle(file);
    if (QFileInfo::exists(file) || !handle.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // The file is looked up again to choose the message: if another process made it after the
        // first lookup, the open fails and the text still says that it already exists. This return
        // comes before any cleanup, so the existing file is left as it was.
        SetError(error, QFileInfo::exists(file)
                            ? QStringLiteral("The database file \"%1\" already exists; it is not "
                                             "overwritten.").arg(file)
                            : QStringLiteral("Cannot create the file \"%1\": %2")
                                  .arg(file, handle.errorString()));
        return false;
    }
    // The open has left a file of zero length, which SQLite accepts as an empty database. The
    // handle is released before SQLite opens the same file.
    handle.close();

    db::ConnectionTarget target;
    target.dialect = db::Dialect::SQLite;
    target.database = QFileInfo(file).absoluteFilePath();
    if (!OpenAndFill(target, o.account, result, error)) {
        // Reached only after this call has made the file itself, so the removal cannot hit a
        // database that was there before.
        RemoveSqliteFiles(file);
        return false;
    }
    if (result) {
        result->target = target;
        result->clientDatabaseName = EmbeddedClientDatabaseName(name);
    }
    return true;
}

// Works over two connections: one to the maintenance database to look up and create the name, then
// one to the new database to fill it, since a PostgreSQL session stays in the database it was
// opened on.
bool CreatePostgres(const NewDatabaseOptions &o, NewDatabaseResult *result, QString *error)
{
    const QString name = o.name.trimmed();
    if (name.isEmpty() || name.size() > 63 || name.contains(QChar(0))) {
        SetError(error, QStringLiteral("The database name \"%1\" is not usable.").arg(o.name));
        return false;
    }
    {
        db::Connection admin;
        if (!admin.OpenTarget(PostgresTarget(o, o.maintenanceDatabase))) {
            SetError(error, QStringLiteral("Cannot connect to the PostgreSQL server: ")
                                + admin.ErrorDescription());
            return false;
        }
        QSqlQuery q;
        // The comparison is exact and the name is later created in quotes, so "Shop" and "shop"
        // are two different databases. If another session creates the name after this lookup,
        // CREATE DATABASE fails and the function returns before the DROP below.
        if (!admin.ExecNative(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                              {name}, &q)) {
            SetError(error, admin.ErrorDescription());
            return false;
        }
        if (q.next()) {
            SetError(error, QStringLiteral("The database \"%1\" already exists; it is not "
                                           "overwritten.").arg(name));
            return false;
        }
        // Lets go of the finished SELECT before the next statement. CREATE DATABASE is refused
        // inside a transaction block, so no BeginTrans may be put around it. It copies template0
        // because PostgreSQL does not let other templates be copied with a different encoding or
        // locale.
        q = QSqlQuery();
        // Binary comparison like SQLite, UTF-8 whatever the
        // cluster's default.
        if (!admin.ExecNative(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' "
                                             "LC_CTYPE 'C' TEMPLATE template0")
                                  .arg(QuotedIdentifier(name)))) {
            SetError(error, QStringLiteral("Cannot create the database: ")
                                + admin.ErrorDescription());
            return false;
        }
    }

    const db::ConnectionTarget target = PostgresTarget(o, name);
    if (!OpenAndFill(target, o.account, result, error)) {
        db::Connection admin;
        // The drop has to come from another database, because a session cannot drop the one it is
        // connected to. Its outcome is not written to the error text, which keeps the reason why
        // the filling failed.
        if (admin.OpenTarget(PostgresTarget(o, o.maintenanceDatabase)))
            admin.ExecNative(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QuotedIdentifier(name)));
        return false;
    }
    if (result) {
        result->target = target;
        result->clientDatabaseName = name;
    }
    return true;
}

} // namespace

QStringList AdministratorPermissionCodes()
{
    // Every code a feature checks, and the codes 13, 14, 17, 46 and 47 that
    // show toolbar buttons of the asset main window (the 62 codes of
    // "Access.list"); the unused codes 4, 16, 19, 21, 26, 60-86, 89 and 93
    // are left out.
    static const int codes[] = {
        1,  2,  3,  5,  6,  7,  8,  9,  10,                  // base lists
        11, 12, 13, 14, 15, 17, 18, 20, 22, 23, 24, 25,      // assets
        27, 28,                                              // goods
        29, 30, 31, 32, 33, 34, 35, 36, 37, 38,              // documents
        39, 40, 41, 42, 43, 44,                              // people
        45, 46, 47, 48, 49,                                  // flows, toolbar, entry windows
        50, 51,                                              // maintenance
        52, 53, 54, 55, 56, 57, 58, 59,                      // warehouse entry windows
        87, 88, 90, 91, 92, 94, 95, 96,                      // plug-ins and the rest
    };
    // The codes are returned as text because SeedFirstAccount joins them with '$' into the single
    // 权限 value, which begins "1$2$3$5".
    QStringList list;
    for (int code : codes)
        list.append(QString::number(code));
    return list;
}

QString EmbeddedDatabaseFile(const QString &folder, const QString &name)
{
    QString file = name.trimmed();
    // Whatever follows the last dot counts as a suffix: "shop" becomes "shop.db", while
    // "data.sqlite" and "shop.v2" stay as they are.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".db");
    // The result is absolute, so it still points to the same file if the working directory changes
    // later. A name that is itself an absolute path is used as it is and the folder is ignored.
    return QDir::cleanPath(QDir(folder).absoluteFilePath(file));
}

QString EmbeddedClientDatabaseName(const QString &name)
{
    // Connection::Open appends ".db" to a name without a suffix, so "x.db"
    // is written as "x"; any other suffix stays.
    const QString trimmed = name.trimmed();
    if (trimmed.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
        return trimmed.left(trimmed.size() - 3);
    return trimmed;
}

// Checks the digest, works out the first codes, then inserts the rows through one lambda that
// never touches the transaction itself. The code after the lambda decides who begins and ends the
// transaction.
bool SeedFirstAccount(db::Connection &c, const FirstAccountOptions &o, NewDatabaseResult *result,
                      QString *error)
{
    static const QRegularExpression digestPattern(QStringLiteral("^[0-9a-f]{32}$"));
    // Tested before any statement runs, so a refused digest leaves the database untouched. The
    // default empty digest does not match, so a caller has to set one; upper-case hex is refused
    // too.
    if (!digestPattern.match(o.passwordDigest).hasMatch()) {
        SetError(error, QStringLiteral("The password digest must be 32 lower-case hex digits."));
        return false;
    }
    const QString company = FirstCode(kCompany);
    const QString department = FirstCode(kDepartment);
    const QString warehouse = FirstCode(kWarehouse);
    const QString employee = FirstCode(kEmployee);
    const QString admin = QString::fromUtf8(kAdministratorName);

    auto seed = [&]() {
        QSqlQuery q;
        // Looks for the account by name, not by number, so an "admin" stored under another code
        // also stops the seeding.
        if (!c.ExecNative(QStringLiteral("SELECT COUNT(*) FROM 员工信息 WHERE 名称 = ?"), {admin}, &q)) {
            SetError(error, c.ErrorDescription());
            return false;
        }
        if (q.next() && q.value(0).toInt() > 0) {
            SetError(error, QStringLiteral("The database already has an account \"admin\"."));
            return false;
        }
        q = QSqlQuery();
        // The chain stops at the first insert that fails. Rows come before those that cite them:
        // the department names the company as 上级, and the employee row needs both. In that row
        // department is bound twice, for 上级 and 部门, with company between them for 店面编号, so the
        // order of the values must follow the column list exactly.
        const bool ok =
            Exec(c, QStringLiteral("INSERT INTO 公司信息 (编号, 名称) VALUES (?, ?)"),
                 {company, o.companyName}, error)
            && Exec(c, QStringLiteral("INSERT INTO 部门信息 (编号, 名称, 上级) VALUES (?, ?, ?)"),
                    {department, o.departmentName, company}, error)
            && Exec(c, QStringLiteral("INSERT INTO 仓库信息 (编号, 名称) VALUES (?, ?)"),
                    {warehouse, o.warehouseName}, error)
            && Exec(c,
                    QStringLiteral("INSERT INTO 员工信息 (编号, 名称, 级别, 上级, 店面编号, 部门, "
                                   "离职, 允许登录, 密码, 权限, 可搜隐藏商品) "
                                   "VALUES (?, ?, 1, ?, ?, ?, 0, 1, ?, ?, 1)"),
                    {employee, admin, department, company, department, o.passwordDigest,
                     AdministratorPermissionCodes().join(QLatin1Char('$'))},
                    error)
            // The administrator sees the assets of the company and the
            // department, and the warehouse.
            && Exec(c, QStringLiteral("INSERT INTO 资产查看权限 (部门编号, 员工编号) VALUES (?, ?)"),
                    {company, employee}, error)
            && Exec(c, QStringLiteral("INSERT INTO 资产查看权限 (部门编号, 员工编号) VALUES (?, ?)"),
                    {department, employee}, error)
            && Exec(c, QStringLiteral("INSERT INTO 仓库查看权限 (仓库编号, 员工编号) VALUES (?, ?)"),
                    {warehouse, employee}, error);
        if (!ok)
            return false;
        int method = 0;
        for (const PresetMethod &m : kPresetMethods) {
            // The count is raised before use, so the first method gets "16" + "0001" = "160001"
            // and the eighth "160008".
            const QString code = QString::fromUtf8(kMethodPrefix)
                + QString::number(++method).rightJustified(kMethodWidth, QLatin1Char('0'));
            if (!Exec(c, QStringLiteral("INSERT INTO 操作方式 (编号, 名称, 类型, 预置) VALUES (?, ?, ?, 1)"),
                      {code, QString::fromUtf8(m.name), m.inbound}, error))
                return false;
        }
        // After the loop, method holds how many numbers were used, here 8, so the next draw gives
        // 9 and the code 160009. A longer preset list moves the counter along without a change
        // here.
        if (!Exec(c, QStringLiteral("INSERT INTO 编号计数 (编号类型, 编号序列, 当前值) VALUES (?, ?, ?)"),
                  {QString::fromUtf8(kMethodCounter), QString::fromUtf8(kMethodPrefix), method}, error))
            return false;
        // Each of these kinds has used tail 1, so its counter starts at 1 and the next company
        // becomes 20002. Without the row, 生成尾号 would start the pair at 1 and hand out 20001 a
        // second time. A pair that already exists makes the plain INSERT fail, since the upsert
        // there relies on the two columns being unique.
        for (const FirstNumber &n : {kCompany, kDepartment, kWarehouse, kEmployee}) {
            if (!Exec(c,
                      QStringLiteral("INSERT INTO 编号计数 (编号类型, 编号序列, 当前值) VALUES (?, ?, 1)"),
                      {QString::fromUtf8(n.counter), QString::fromUtf8(n.prefix)}, error))
                return false;
        }
        return true;
    };

    bool ok;
    // In a caller's transaction a failure is only reported, and the rows written so far stay
    // pending until the caller rolls back, as FillNewDatabase does. Otherwise the transaction is
    // begun and ended here.
    if (c.InTransaction()) {
        ok = seed();
    } else {
        if (!c.BeginTrans()) {
            SetError(error, c.ErrorDescription());
            return false;
        }
        ok = seed();
        if (!ok)
            c.RollbackTrans();
        else if (!c.CommitTrans()) {
            SetError(error, c.ErrorDescription());
            ok = false;
        }
    }
    // The codes are handed out only on success. Within a caller's transaction they become lasting
    // only once that caller commits.
    if (ok && result) {
        result->companyCode = company;
        result->departmentCode = department;
        result->warehouseCode = warehouse;
        result->administratorCode = employee;
    }
    return ok;
}

bool CreateNewDatabase(const NewDatabaseOptions &options, QString *error, NewDatabaseResult *result)
{
    NewDatabaseResult local;
    // A local result stands in when the caller passes none, so the code below always has one to
    // fill. The reset that follows clears values left from an earlier call with the same object.
    NewDatabaseResult &r = result ? *result : local;
    r = NewDatabaseResult();
    // Any dialect other than SQLite takes the PostgreSQL path, so a new dialect needs its own
    // branch here.
    return options.dialect == db::Dialect::SQLite ? CreateSqlite(options, &r, error)
                                                  : CreatePostgres(options, &r, error);
}

// The target is stored last, after the checks have passed, but the client name is set before them.
// A filled clientDatabaseName therefore does not mean success; only the return value does.
bool UseExistingDatabase(const NewDatabaseOptions &options, QString *error, NewDatabaseResult *result)
{
    NewDatabaseResult local;
    NewDatabaseResult &r = result ? *result : local;
    r = NewDatabaseResult();
    const QString name = options.name.trimmed();
    if (name.isEmpty()) {
        SetError(error, QStringLiteral("No database name is given."));
        return false;
    }
    db::ConnectionTarget target;
    if (options.dialect == db::Dialect::SQLite) {
        target.dialect = db::Dialect::SQLite;
        // The same two helpers as in CreateSqlite turn the name into a path and a client name, so
        // "shop" leads to the same "shop.db" that was created under that name.
        target.database = EmbeddedDatabaseFile(options.folder, name);
        r.clientDatabaseName = EmbeddedClientDatabaseName(name);
    } else {
        target = PostgresTarget(options, name);
        r.clientDatabaseName = name;
    }
    // The login must open the database, and find this program's schema in
    // it at a version this program knows.
    db::Connection c;
    if (!c.OpenTarget(target)) {
        SetError(error, c.ErrorDescription());
        return false;
    }
    QString detail;
    const int version = StoredSchemaVersion(c, &detail);
    // A version below 1 means that no usable schema version was read; the detail text from the
    // lookup is added to the message to tell why.
    if (version < 1) {
        SetError(error, QStringLiteral("The database \"%1\" is not a database of this program: %2").arg(name, detail));
        return false;
    }
    // Only a newer schema is refused. If this program knew version 5, a stored 6 would be turned
    // away, while 5 or an older 3 would pass, and the older one is not upgraded here.
    if (version > SchemaVersion()) {
        SetError(error, QStringLiteral("The database \"%1\" has schema version %2, newer than this tool's %3; use "
                                       "the newer program's tool.")
                            .arg(name)
                            .arg(version)
                            .arg(SchemaVersion()));
        return false;
    }
    r.target = target;
    return true;
}

} // namespace database
