// Record and document numbers: the procedure 生成尾号 and NextDocumentNumber.

#include "components/ui/dialogrecorder.h"
#include "database/newdatabase.h"
#include "services/numbering.h"
#include "tests/services/servicetest.h"
#include "tests/support/pgrelay.h"

#include <QDir>
#include <QSet>

#include <atomic>
#include <thread>

using namespace servicetest;

namespace {

// The current counter value of a pair, -1 when the pair has none.
int Counter(const QString &kind, const QString &prefix)
{
    QSqlQuery q;
    if (!MainConnection.ExecNative(
            QStringLiteral("SELECT 当前值 FROM 编号计数 WHERE 编号类型 = ? AND 编号序列 = ?"),
            {kind, prefix}, &q)) {
        // A failed query is recorded and gives -2, so it cannot pass for the -1 that tests expect
        // of a pair without a counter.
        ADD_FAILURE() << S(MainConnection.ErrorDescription());
        return -2;
    }
    return q.next() ? q.value(0).toInt() : -1;
}

// Inserts a row and does not update one, so it is meant for a pair that has not been drawn from
// yet. The value is the last number used: after 6 the next draw gives 7.
void SetCounter(const QString &kind, const QString &prefix, int value)
{
    Exec(MainConnection,
         QStringLiteral("INSERT INTO 编号计数 (编号类型, 编号序列, 当前值) VALUES (?, ?, ?)"),
         {kind, prefix, value});
}

// Stores a document under the given number so that the uniqueness check finds it. The other
// columns hold fixed values that play no part in the numbering.
void AddDocument(db::Connection &c, const QString &number)
{
    Exec(c,
         QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, 单据类型) "
                        "VALUES (?, '1000001', '80001', '2023-12-01 10:00:00', '2023-12-01', 7)"),
         {number});
}

// Draws with the uniqueness check on, against the column 编号 of 库单信息. The draw runs on
// MainConnection, so a transaction open there covers it, and Counter sees its effect.
QString Next(const QString &kind, const QString &prefix, int width)
{
    return NextDocumentNumber(kind, prefix, width, QStringLiteral("库单信息"), true,
                              QStringLiteral("编号"));
}

// The procedure as the callers call it: RETURN, @编号类型, @编号序列.
QVariant CallProcedure(db::Connection &c, const QString &kind, const QString &prefix)
{
    db::Command command;
    command.ActiveConnection(&c);
    command.CommandText(QStringLiteral("生成尾号"));
    command.CommandType(db::adCmdStoredProc);
    command.Append(db::Command::CreateParameter(QStringLiteral("RETURN"), db::adInteger,
                                                db::adParamReturnValue, 0));
    command.Append(db::Command::CreateParameter(QStringLiteral("@编号类型"), db::adVarChar,
                                                db::adParamInput, 50, kind));
    command.Append(db::Command::CreateParameter(QStringLiteral("@编号序列"), db::adVarChar,
                                                db::adParamInput, 50, prefix));
    // A failed call gives an invalid value and not the 0 that RETURN was created with, so a
    // failure cannot be read as a number.
    if (!command.Execute())
        return QVariant();
    return command.ParameterValue(QStringLiteral("RETURN"));
}

} // namespace

// A database made by the creation tool's library: the procedure counts per
// pair from 1, the counters the first account used go on from there, and
// the pinyin function answers.
TEST(NewDatabase, CountsNumbersAndHasThePinyinFunction)
{
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase scratch(dialect, false); // program folder and server
        ASSERT_TRUE(scratch.ok()) << S(scratch.error());
        database::NewDatabaseOptions options;
        options.dialect = dialect;
        options.folder = scratch.folder();
        options.name = QStringLiteral("新库");
        options.host = scratch.target().host;
        options.port = scratch.target().port;
        options.user = scratch.target().user;
        options.password = scratch.target().password;
        // Derived from the scratch database's own name, for example t gives t_new, so different
        // scratch databases lead to different new ones.
        if (dialect == db::Dialect::PostgreSQL)
            options.name = scratch.target().database + QStringLiteral("_new");
        options.account.passwordDigest = QStringLiteral("21116c86a1014b6bfdd29734201ca434");
        QString error;
        database::NewDatabaseResult result;
        ASSERT_TRUE(database::CreateNewDatabase(options, &error, &result)) << S(error);

        // Opened through the target that the creation returned, so that target is tested along
        // with the database.
        db::Connection c;
        ASSERT_TRUE(c.OpenTarget(result.target)) << S(c.ErrorDescription());
        // The counter belongs to the pair of kind and prefix. The same pair gives 1 and then 2;
        // changing only the prefix or only the kind starts at 1 again.
        EXPECT_EQ(CallProcedure(c, QStringLiteral("采购单"), QStringLiteral("CGD231201")), QVariant(1));
        EXPECT_EQ(CallProcedure(c, QStringLiteral("采购单"), QStringLiteral("CGD231201")), QVariant(2));
        EXPECT_EQ(CallProcedure(c, QStringLiteral("采购单"), QStringLiteral("CGD231202")), QVariant(1));
        EXPECT_EQ(CallProcedure(c, QStringLiteral("入库单"), QStringLiteral("CGD231201")), QVariant(1));
        // The first company took 20001.
        EXPECT_EQ(CallProcedure(c, QStringLiteral("公司信息"), QStringLiteral("2")), QVariant(2));
        db::Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT dbo.f_GetPy('中国') AS 简称"), &c))
            << S(c.ErrorDescription());
        // The answer holds the first pinyin letter of the two characters in lower case: zhong and
        // guo give zg.
        EXPECT_EQ(rs.Fields(0).ToText(), QStringLiteral("zg"));
        rs.Close();
        c.Close();
        // The new database is a second one on the server, so it is dropped here by name. This
        // needs the scratch connection, since PostgreSQL does not drop the database a session is
        // connected to.
        if (dialect == db::Dialect::PostgreSQL) {
            db::Connection &admin = scratch.connection();
            admin.ExecNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(options.name));
        }
    }
}

TEST(NextDocumentNumber, PadsAndCutsTheTail)
{
    // The drawn value is one above the counter, then padded or cut to the width. After 6, width 3
    // gives 007. After 11, width 0 gives 0012, so the default is four digits. After 1233, the
    // value 1234 keeps only its last three digits, 234.
    const struct {
        int counterBefore; // -1: new pair
        int width;         // 0: the default
        const char *number;
    } cases[] = {
        {6, 3, "X007"}, {11, 0, "X0012"}, {1233, 3, "X234"}, {-1, 3, "X001"}, {99999, 6, "X100000"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        int n = 0;
        for (const auto &c : cases) {
            // Each row gets a kind of its own. All rows share the prefix X, so with one kind they
            // would also share one counter.
            const QString kind = QStringLiteral("种类%1").arg(++n);
            if (c.counterBefore >= 0)
                SetCounter(kind, QStringLiteral("X"), c.counterBefore);
            EXPECT_EQ(Next(kind, QStringLiteral("X"), c.width), QString::fromUtf8(c.number)) << n;
        }
    }
}

TEST(NextDocumentNumber, CountsPerKindAndPrefixAndSkipsTakenNumbers)
{
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        const QString purchase = QStringLiteral("采购单");
        EXPECT_EQ(Next(purchase, QStringLiteral("CGD231201"), 3), QStringLiteral("CGD231201001"));
        EXPECT_EQ(Next(purchase, QStringLiteral("CGD231201"), 3), QStringLiteral("CGD231201002"));
        EXPECT_EQ(Next(purchase, QStringLiteral("CGD231202"), 3), QStringLiteral("CGD231202001"));
        // The stock-out kind counts its two prefixes apart.
        EXPECT_EQ(Next(QStringLiteral("出库单"), QStringLiteral("CKD231201"), 3), QStringLiteral("CKD231201001"));
        EXPECT_EQ(Next(QStringLiteral("出库单"), QStringLiteral("PDD231201"), 3), QStringLiteral("PDD231201001"));
        // A number already in the table is passed over.
        AddDocument(MainConnection, QStringLiteral("CGD231201003"));
        // The counter stands at 2. The first draw gives 3, whose number is taken, so a second draw
        // gives 4. The skipped 3 stays used up, which is why the counter reads 4 afterwards.
        EXPECT_EQ(Next(purchase, QStringLiteral("CGD231201"), 3), QStringLiteral("CGD231201004"));
        EXPECT_EQ(Counter(purchase, QStringLiteral("CGD231201")), 4);
        // Without the check the number is taken as drawn.
        SetCounter(QStringLiteral("员工编号"), QStringLiteral("1"), 0);
        // The counter is 0, so the next draw is 1, and width 6 makes it 1000001, exactly the
        // number stored here. It is still handed out because the check is off.
        AddDocument(MainConnection, QStringLiteral("1000001"));
        EXPECT_EQ(NextDocumentNumber(QStringLiteral("员工编号"), QStringLiteral("1"), 6,
                                     QStringLiteral("库单信息"), false, QStringLiteral("编号")),
                  QStringLiteral("1000001"));
    }
}

// Every tail of the width taken: the draws end after the bound with "", the
// call returns and shows nothing.
TEST(NextDocumentNumber, ExhaustedKindGivesUpAfterTheBound)
{
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        // With width 1 only the last digit of the counter is kept, so X0 to X9 are all the numbers
        // there can be. The draw of 10 gives X0 again, and counting on never reaches a free one.
        for (int i = 0; i <= 9; ++i)
            AddDocument(MainConnection, QStringLiteral("X%1").arg(i));
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });
        EXPECT_EQ(Next(QStringLiteral("满"), QStringLiteral("X"), 1), QString());
        // Each rejected draw moves the counter by one, so its value shows how many draws were
        // made.
        EXPECT_EQ(Counter(QStringLiteral("满"), QStringLiteral("X")), kMaxNumberDraws);
        EXPECT_TRUE(boxes.Messages().empty());

        // The message is expected only now, after the check that the draw itself showed none.
        // Telling the user is a separate call, ShowNumberFailure.
        boxes.ExpectMessage(QStringLiteral("生成满编号失败，本次保存未完成！"), ui::Answer::OK);
        ShowNumberFailure(QStringLiteral("满"));
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].request.icon, ui::Icon::Information);
        EXPECT_EQ(NumberFailureText(QStringLiteral("采购单")),
                  QStringLiteral("生成采购单编号失败，本次保存未完成！"));
    }
}

// A failed procedure or uniqueness query ends the call at once with "": no
// "X000" made of zeros, no unchecked number taken as free.
TEST(NextDocumentNumber, FailuresGiveNothingAtOnce)
{
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        ui::DialogRecorder boxes;
        boxes.SetProblemHandler([](const QString &p) { ADD_FAILURE() << p.toStdString(); });

        // The draw itself succeeds; then the check fails because its table does not exist. The
        // counter has already moved to 1 when the call gives up.
        EXPECT_EQ(NextDocumentNumber(QStringLiteral("采购单"), QStringLiteral("CGD"), 3,
                                     QStringLiteral("没有这个表"), true, QStringLiteral("编号")),
                  QString());
        EXPECT_EQ(Counter(QStringLiteral("采购单"), QStringLiteral("CGD")), 1); // one draw only

        // Makes the procedure itself fail. This has to come after the part above, which still
        // reads the counter table.
        Exec(MainConnection, QStringLiteral("DROP TABLE 编号计数"));
        EXPECT_EQ(Next(QStringLiteral("采购单"), QStringLiteral("CGD"), 3), QString());
        EXPECT_EQ(NextNumberTail(MainConnection, QStringLiteral("采购单"), QStringLiteral("CGD")),
                  QString());
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

TEST(NextDocumentNumber, RolledBackDrawGivesItsNumberBack)
{
    FOR_EACH_BACKEND(dialect)
    {
        MainDatabase m(dialect);
        ASSERT_TRUE(m.ok()) << m.error();
        // The counter goes from 4 to 5 inside the transaction, and the rollback sets it back to 4,
        // so the later draw gives 005 again. The row created for NEW disappears completely, hence
        // -1 and not 0. A number drawn in a transaction is therefore final only after its commit.
        SetCounter(QStringLiteral("采购单"), QStringLiteral("CGD231201"), 4);
        ASSERT_TRUE(MainConnection.BeginTrans());
        EXPECT_EQ(Next(QStringLiteral("采购单"), QStringLiteral("CGD231201"), 3), QStringLiteral("CGD231201005"));
        EXPECT_EQ(Next(QStringLiteral("采购单"), QStringLiteral("NEW"), 3), QStringLiteral("NEW001"));
        ASSERT_TRUE(MainConnection.RollbackTrans());
        EXPECT_EQ(Counter(QStringLiteral("采购单"), QStringLiteral("CGD231201")), 4);
        EXPECT_EQ(Counter(QStringLiteral("采购单"), QStringLiteral("NEW")), -1);
        EXPECT_EQ(Next(QStringLiteral("采购单"), QStringLiteral("CGD231201"), 3), QStringLiteral("CGD231201005"));
    }
}

// Two workstations saving at once: each loops BEGIN, draw, insert, COMMIT on
// its own connection and thread. Every number is distinct, no draw fails.
TEST(NextDocumentNumber, TwoWorkstationsNeverGetTheSameNumber)
{
    constexpr int kSaves = 40;
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << S(t.error());
        // Each thread writes only to its own slot, and the slots are read after both joins, so no
        // lock is needed.
        std::vector<QString> numbers[2];
        std::vector<QString> failures[2];
        auto workstation = [&](int which) {
            // Opened and closed inside the thread, because a Qt SQL connection may be used only by
            // the thread that created it.
            db::Connection c;
            if (!c.OpenTarget(t.target())) {
                failures[which].push_back(c.ErrorDescription());
                return;
            }
            for (int i = 0; i < kSaves; ++i) {
                if (!c.BeginTrans()) {
                    failures[which].push_back(QStringLiteral("begin: ") + c.ErrorDescription());
                    continue;
                }
                // Draw and insert share one transaction, so a save that fails gives its number
                // back and leaves no gap. The check of the highest number at the end relies on
                // this.
                const QString number = NextDocumentNumber(
                    c, QStringLiteral("采购单"), QStringLiteral("CGD231201"), 3,
                    QStringLiteral("库单信息"), true, QStringLiteral("编号"));
                if (number.isEmpty()) {
                    failures[which].push_back(QStringLiteral("draw: ") + c.ErrorDescription());
                    // The transaction must be ended before the next pass can begin one.
                    c.RollbackTrans();
                    continue;
                }
                const bool inserted = c.ExecNative(
                    QStringLiteral("INSERT INTO 库单信息 (编号, 经手人, 仓库编号, 操作时间, 用户时间, "
                                   "单据类型) VALUES (?, ?, '80001', '2023-12-01 10:00:00', "
                                   "'2023-12-01', 7)"),
                    {number, QString::number(which)});
                // The commit is tried only after a successful insert. A failed commit may already
                // have ended the transaction, so the rollback asks first.
                if (!inserted || !c.CommitTrans()) {
                    failures[which].push_back(QStringLiteral("save: ") + c.ErrorDescription());
                    if (c.InTransaction())
                        c.RollbackTrans();
                    continue;
                }
                // Added only after the commit, so the lists hold numbers that were really stored.
                numbers[which].push_back(number);
            }
            c.Close();
        };
        std::thread a(workstation, 0);
        std::thread b(workstation, 1);
        a.join();
        b.join();
        for (const auto &f : failures)
            for (const QString &text : f)
                ADD_FAILURE() << S(text);
        // A number given to both threads would be counted twice in the lists but once in the set,
        // so both sizes must be 80.
        QSet<QString> all;
        for (const auto &list : numbers)
            for (const QString &n : list)
                all.insert(n);
        EXPECT_EQ(numbers[0].size() + numbers[1].size(), size_t(2 * kSaves));
        EXPECT_EQ(all.size(), 2 * kSaves);
        EXPECT_EQ(Count(t.connection(), QStringLiteral("SELECT 编号 FROM 库单信息")), 2 * kSaves);
        // 80 different numbers with 080 as the highest tail mean that 001 to 080 were used without
        // a gap. The fixed width of three makes the text order match the number order here.
        EXPECT_EQ(Value(t.connection(), QStringLiteral("SELECT MAX(编号) FROM 库单信息")).toString(),
                  QStringLiteral("CGD231201%1").arg(2 * kSaves, 3, 10, QLatin1Char('0')));
    }
}

// A number drawn outside a transaction commits on its own, with its commit
// token like any write. Its answer lost in any way and at any point, the
// draw is made once more on the new session: the tail handed out is always
// the counter's latest, given to nobody else (the lost one stays a gap);
// only a server that does not come back gives none.
TEST(NextDocumentNumber, ADrawWhoseAnswerWasLostIsDrawnAgain)
{
    // The relay and the ending of sessions are used with PostgreSQL only, so without a test server
    // there is nothing to run.
    if (!testsupport::HasPostgres())
        GTEST_SKIP() << "no PostgreSQL test server";
    testsupport::TestDatabase t(db::Dialect::PostgreSQL);
    ASSERT_TRUE(t.ok()) << S(t.error());
    // This connection goes straight to the server while c goes through the relay, so the checks
    // can still read the stored state when the relay cuts c off.
    db::Connection &admin = t.connection();
    testsupport::PgRelay relay(t.target());
    ASSERT_TRUE(relay.ok());
    db::Connection c;
    ASSERT_TRUE(c.OpenTarget(relay.Through(t.target()))) << S(c.ErrorDescription());
    ASSERT_TRUE(c.CommitTokens());
    const auto rows = [&](const QString &sql) { return testsupport::QueryRows(admin, sql); };
    const QString counter = QStringLiteral("SELECT 当前值 FROM 编号计数 WHERE 编号类型 = '采购单' AND 编号序列 = 'CGD'");
    const QString tokens = QStringLiteral("SELECT count(*) FROM 提交令牌");

    // Only the difference is compared, so tokens that are already in the table do not matter.
    const int before = rows(tokens).value(0).toInt();
    EXPECT_EQ(NextNumberTail(c, QStringLiteral("采购单"), QStringLiteral("CGD")), QStringLiteral("1"));
    EXPECT_EQ(rows(tokens).value(0).toInt(), before + 1) << "the draw carries its token";

    QSet<QString> handedOut{QStringLiteral("1")};
    for (const testsupport::LostPlace &place : testsupport::LostPlaces()) {
        SCOPED_TRACE(testsupport::LostPlaceName(place));
        const testsupport::LostWayScope lost(relay, place.way, QByteArray("'采购单'"), place.at);
        const QString tail = NextNumberTail(c, QStringLiteral("采购单"), QStringLiteral("CGD"));
        // Proves that the connection was really cut in this pass. Otherwise an undisturbed draw
        // would pass the checks below without testing anything.
        EXPECT_TRUE(relay.CutDone());
        // When the outcome cannot be found out, the call must give no tail. The counter is not
        // checked then, because the draw may or may not have been stored.
        if (lost.Unknown()) {
            EXPECT_EQ(tail, QString());
            continue;
        }
        ASSERT_FALSE(tail.isEmpty()) << S(c.ErrorDescription());
        // No fixed number can be expected, since the lost draw may have been stored. If 2 was
        // stored but its answer lost, the repeated draw gives 3, so the tail must be new and equal
        // to the counter.
        EXPECT_FALSE(handedOut.contains(tail)) << S(tail);
        handedOut.insert(tail);
        EXPECT_EQ(rows(counter), QStringList{tail}) << "the counter's latest";
    }
}
