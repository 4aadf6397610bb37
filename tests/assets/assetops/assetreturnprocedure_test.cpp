// 归还资产 through a Command (CommandType 4) on both backends: partial and
// full returns, refusals that write nothing, a loan without a quantity, and
// two workstations returning one loan at once.

#include "components/db/command.h"
#include "database/assetreturn.h"
#include "tests/support/lockwaits.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::string Std(const QString &s) { return s.toStdString(); }

// A loan of asset A1, 借用数量 `quantity` (nullptr: NULL).
void AddLoan(db::Connection &c, const QString &loan, const char *quantity)
{
    // The loan number is bound, but the quantity is spliced into the SQL text through %1, so a
    // digit string or the word NULL reaches the database as a literal. 已还数量 and 是否归还 are left out,
    // so a new loan starts with the table's own values, which later checks read as 0|0. A failed
    // ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(c.ExecNative(QStringLiteral("INSERT INTO 资产借还信息 (编号, 资产编号, 借出日期, 借出人, 借用人, "
                                            "借用数量) VALUES (?, 'A1', '2026-03-01', '王五', '李四', %1)")
                                 .arg(quantity ? QString::fromLatin1(quantity) : QStringLiteral("NULL")),
                             {loan}))
        << Std(c.ErrorDescription());
}

// Tests fill this by position as {number, loan, quantity} and let the rest default, so the order
// of the first three fields must stay as it is.
struct ReturnCall {
    QString number;   // 1 return number
    QString loan;     // 2
    // Held as a variant but filled with text by the tests, so inputs such as "abc" or an empty
    // string reach the procedure unconverted.
    QVariant quantity; // 5
    QString date = QStringLiteral("2026-03-05");
    QString returner = QStringLiteral("李四");
    QString remark = QStringLiteral("完好");
};

// Calls the procedure as the return form does; the RETURN value, or -1 when
// the call failed as a whole.
int CallReturn(db::Connection &c, const ReturnCall &r)
{
    db::Command command;
    command.ActiveConnection(&c);
    command.CommandText(QStringLiteral("归还资产"));
    command.CommandType(db::adCmdStoredProc);
    command.Prepared(true);
    // Every input gets the same direction and a size of 50; only name, type and value differ.
    const auto add = [&](const char *name, int type, const QVariant &value) {
        command.Append(db::Command::CreateParameter(QString::fromUtf8(name), type, db::adParamInput, 50, value));
    };
    // RETURN goes in ahead of the inputs and is read back by name after Execute.
    command.Append(db::Command::CreateParameter(QStringLiteral("RETURN"), db::adInteger, db::adParamOutput, 0));
    // The parameter names do not describe what they carry: @公司编号 takes the loan number, @发票号 the
    // quantity and @单价 the date. Go by the ReturnCall field, not by the name.
    add("@操作类型", db::adVarChar, r.number);
    add("@公司编号", db::adVarChar, r.loan);
    add("@仓库编号", db::adVarChar, QStringLiteral("验收甲"));
    add("@商品编号", db::adVarChar, QStringLiteral("张三"));
    add("@发票号", db::adCurrency, r.quantity);
    add("@数量", db::adVarChar, QStringLiteral("王五"));
    add("@单价", db::adVarChar, r.date);
    add("@归还人", db::adVarChar, r.returner);
    add("@备注", db::adVarChar, r.remark);
    if (!command.Execute())
        return -1;
    // A null variant would turn into 0 through toInt, which is the answer for a booked return, so
    // null is mapped to -1 first.
    const QVariant v = command.ParameterValue(QStringLiteral("RETURN"));
    return v.isNull() ? -1 : v.toInt();
}

QStringList Rows(db::Connection &c, const QString &sql) { return testsupport::QueryRows(c, sql); }

// Fixed to loan L1, so a test that uses it must create its loan under that number. A row comes
// back as one string with its columns joined by "|": "1|0" means 1 is back and the loan is still
// open.
const QString kLoanState = QStringLiteral("SELECT 已还数量, 是否归还 FROM 资产借还信息 WHERE 编号 = 'L1'");

} // namespace

TEST(AssetReturnProcedure, BooksPartsUntilTheLoanIsBackThenAnswersReturned)
{
    // Each test registers the procedure itself before its first call, so it can run alone or in
    // any order.
    database::RegisterAssetReturnProcedure();
    FOR_EACH_BACKEND(dialect)
    {
        // Each pass builds its own TestDatabase. The numbers L1 and R1 are used again, and the
        // checks compare whole tables, so rows left from another pass would break them.
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << Std(t.error());
        db::Connection &c = t.connection();
        AddLoan(c, QStringLiteral("L1"), "3");

        EXPECT_EQ(CallReturn(c, {QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("1")}), 0);
        EXPECT_EQ(Rows(c, kLoanState), QStringList{QStringLiteral("1|0")});
        // The rest closes the loan.
        EXPECT_EQ(CallReturn(c, {QStringLiteral("R2"), QStringLiteral("L1"), QStringLiteral("2")}), 0);
        EXPECT_EQ(Rows(c, kLoanState), QStringList{QStringLiteral("3|1")});
        // All 3 are back by now, so a further return answers 2, already returned, rather than 1,
        // refused.
        EXPECT_EQ(CallReturn(c, {QStringLiteral("R3"), QStringLiteral("L1"), QStringLiteral("1")}), 2);

        // Two rows show that the late R3 left no log entry. A1 is not among the call's parameters,
        // so the procedure has to take it from the loan.
        EXPECT_EQ(Rows(c, QStringLiteral("SELECT 编号, 借用编号, 资产编号, 归还数量, 归还日期, 验收人, 操作人员, 借出人 "
                                         "FROM 归还日志 ORDER BY 编号")),
                  (QStringList{QStringLiteral("R1|L1|A1|1|2026-03-05|验收甲|张三|王五"),
                               QStringLiteral("R2|L1|A1|2|2026-03-05|验收甲|张三|王五")}));
        EXPECT_EQ(Rows(c, QStringLiteral("SELECT 归还日期, 归还人, 归还备注 FROM 资产借还信息")),
                  QStringList{QStringLiteral("2026-03-05|李四|完好")});
    }
}

// Returns add up exactly on both backends (SQLite keeps REAL values): any
// quantity within the limit closes its loan once all of it is back, and a
// ten-thousandth more than is out is refused.
TEST(AssetReturnProcedure, ReturnsAddUpExactlyToTheLoan)
{
    database::RegisterAssetReturnProcedure();
    struct Return {
        const char *quantity;
        // 0 is booked, 1 is refused, 2 is a loan that was already fully returned.
        int answer;
    };
    struct Case {
        const char *name;
        const char *lent;
        // Applied in this order to one loan, so each answer depends on the returns before it.
        std::vector<Return> returns;
        const char *state; // 已还数量|是否归还 afterwards
    };
    // The large values have 15 significant digits, about all a double can hold, so a plain sum
    // could miss the lent quantity by a tiny amount. In the third case 12345678901.2344 leaves
    // 0.0001 out: 0.0002 is refused, 0.0001 closes the loan, and the next 0.0001 answers 2. Three
    // times 0.3333 gives 0.9999, a real ten-thousandth short of 1, so that loan must stay open,
    // while 0.3334 as the last part closes it.
    const Case cases[] = {
        {"the limit in two parts", "99999999999.9999", {{"99999999999.9998", 0}, {"0.0001", 0}},
         "99999999999.9999|1"},
        {"eleven digits in two parts", "12345678901.2345", {{"12345678900.0001", 0}, {"1.2344", 0}},
         "12345678901.2345|1"},
        {"a ten-thousandth too many", "12345678901.2345",
         {{"12345678901.2344", 0}, {"0.0002", 1}, {"0.0001", 0}, {"0.0001", 2}}, "12345678901.2345|1"},
        {"the limit at once", "99999999999.9999", {{"99999999999.9999", 0}}, "99999999999.9999|1"},
        {"thirds", "1", {{"0.3333", 0}, {"0.3333", 0}, {"0.3333", 0}}, "0.9999|0"},
        {"thirds and the rest", "1", {{"0.3333", 0}, {"0.3333", 0}, {"0.3334", 0}}, "1|1"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << Std(t.error());
        db::Connection &c = t.connection();
        // The cases share one database, so each gets its own loan, and return numbers are built
        // from it, such as L3-R2. A refused call uses up a number too.
        int loans = 0;
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            const QString loan = QStringLiteral("L%1").arg(++loans);
            AddLoan(c, loan, k.lent);
            int number = 0;
            for (const Return &r : k.returns) {
                SCOPED_TRACE(r.quantity);
                const QString returnNumber = loan + QStringLiteral("-R%1").arg(++number);
                EXPECT_EQ(CallReturn(c, {returnNumber, loan, QString::fromLatin1(r.quantity)}), r.answer);
            }
            EXPECT_EQ(Rows(c, QStringLiteral("SELECT 已还数量, 是否归还 FROM 资产借还信息 WHERE 编号 = '%1'").arg(loan)),
                      QStringList{QString::fromLatin1(k.state)});
        }
    }
}

TEST(AssetReturnProcedure, RefusesBadCallsAndWritesNothing)
{
    database::RegisterAssetReturnProcedure();
    struct Case {
        const char *name;
        const char *loan;
        QVariant quantity;
        const char *date;
    };
    // Apart from the unknown loan, each case names the open loan L1 with 3 out and spoils one
    // field, so that field alone must cause the refusal. 3.001 is just over what is out, and
    // 2026-02-30 is well formed but not a calendar day.
    const Case cases[] = {
        {"unknown loan", "L9", QStringLiteral("1"), "2026-03-05"},
        {"zero", "L1", QStringLiteral("0"), "2026-03-05"},
        {"below the tolerance", "L1", QStringLiteral("0.00000001"), "2026-03-05"},
        {"negative", "L1", QStringLiteral("-1"), "2026-03-05"},
        {"not a number", "L1", QStringLiteral("abc"), "2026-03-05"},
        {"empty quantity", "L1", QStringLiteral(""), "2026-03-05"},
        {"more than is out", "L1", QStringLiteral("3.001"), "2026-03-05"},
        {"no date", "L1", QStringLiteral("1"), ""},
        {"bad date", "L1", QStringLiteral("1"), "2026-02-30"},
    };
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << Std(t.error());
        db::Connection &c = t.connection();
        AddLoan(c, QStringLiteral("L1"), "3");
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            // R1 is used for every case, since a refused call must not take up its number.
            ReturnCall call{QStringLiteral("R1"), QString::fromUtf8(k.loan), k.quantity};
            call.date = QString::fromUtf8(k.date);
            EXPECT_EQ(CallReturn(c, call), 1);
        }
        // Checked once after all cases: a single booking among them would change the loan's state
        // or the log count.
        EXPECT_EQ(Rows(c, kLoanState), QStringList{QStringLiteral("0|0")});
        EXPECT_EQ(Rows(c, QStringLiteral("SELECT COUNT(*) FROM 归还日志")), QStringList{QStringLiteral("0")});
    }
}

TEST(AssetReturnProcedure, ALoanWithoutQuantityIsBackAtTheFirstReturn)
{
    database::RegisterAssetReturnProcedure();
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << Std(t.error());
        db::Connection &c = t.connection();
        // With a NULL quantity there is no amount to count up to, so the first return closes the
        // loan whatever it brings back.
        AddLoan(c, QStringLiteral("L1"), nullptr);
        ReturnCall call{QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("1")};
        // An empty returner and a remark of blanks are both expected to be stored as NULL, not as
        // empty text.
        call.returner.clear();
        call.remark = QStringLiteral("  ");
        EXPECT_EQ(CallReturn(c, call), 0);
        EXPECT_EQ(Rows(c, QStringLiteral("SELECT 已还数量, 是否归还, 归还人, 归还备注 FROM 资产借还信息")),
                  QStringList{QStringLiteral("1|1|NULL|NULL")});
        EXPECT_EQ(CallReturn(c, {QStringLiteral("R2"), QStringLiteral("L1"), QStringLiteral("1")}), 2);
    }
}

// Runs inside the caller's transaction: a rollback takes the booking back.
TEST(AssetReturnProcedure, RunsInTheCallersTransaction)
{
    database::RegisterAssetReturnProcedure();
    FOR_EACH_BACKEND(dialect)
    {
        testsupport::TestDatabase t(dialect);
        ASSERT_TRUE(t.ok()) << Std(t.error());
        db::Connection &c = t.connection();
        AddLoan(c, QStringLiteral("L1"), "2");
        ASSERT_TRUE(c.BeginTrans());
        // Without the rollback this would leave 2|1 and one log row. If the procedure committed on
        // its own, the checks below would find them.
        EXPECT_EQ(CallReturn(c, {QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("2")}), 0);
        ASSERT_TRUE(c.RollbackTrans());
        EXPECT_EQ(Rows(c, kLoanState), QStringList{QStringLiteral("0|0")});
        EXPECT_EQ(Rows(c, QStringLiteral("SELECT COUNT(*) FROM 归还日志")), QStringList{QStringLiteral("0")});
    }
}

// Two workstations on the server. The first books the rest and keeps its
// transaction open; the second, on its own thread, waits for the row and
// then finds the loan returned. Two halves both book.
TEST(AssetReturnProcedure, TwoWorkstationsReturningOneLoan)
{
    database::RegisterAssetReturnProcedure();
    for (db::Dialect dialect : testsupport::Backends()) {
        // Only the PostgreSQL pass runs the race; other backends are skipped.
        if (dialect != db::Dialect::PostgreSQL)
            continue;
        struct Race {
            const char *first;
            const char *second;
            int secondAnswer;
            const char *state;
        };
        // In the first race R1 takes both pieces, so the second call answers 2 and one log row
        // remains. In the second race R1 takes one, and the second call must see that 1 is still
        // out and book it, leaving two rows. Both end at 2|1.
        const Race races[] = {{"2", "2", 2, "2|1"}, {"1", "1", 0, "2|1"}};
        for (const Race &race : races) {
            SCOPED_TRACE(race.second);
            testsupport::TestDatabase t(dialect);
            ASSERT_TRUE(t.ok()) << Std(t.error());
            db::Connection &c = t.connection();
            AddLoan(c, QStringLiteral("L1"), "2");

            ASSERT_TRUE(c.BeginTrans());
            // Booked before the thread starts, so this transaction already holds the loan's row
            // when the second call arrives.
            ASSERT_EQ(CallReturn(c, {QStringLiteral("R1"), QStringLiteral("L1"), QString::fromLatin1(race.first)}), 0);
            // -9 is a value CallReturn is not expected to give, so it marks a second call that has
            // not answered yet.
            std::atomic<int> answer{-9};
            std::atomic<bool> committed{false};
            std::atomic<bool> done{false};
            // Taken before the thread starts; the thread opens its own connection from it and
            // leaves c to this one.
            const db::ConnectionTarget target = t.target();
            std::thread second([&] {
                db::Connection other;
                // If opening or beginning fails, answer stays -9 and committed stays false, so the
                // checks after the join report it.
                if (other.OpenTarget(target) && other.BeginTrans()) {
                    answer = CallReturn(other, {QStringLiteral("R2"), QStringLiteral("L1"),
                                                QString::fromLatin1(race.second)});
                    committed = other.CommitTrans();
                    other.Close();
                }
                // Set on the failure path too, so the wait below can tell that the thread has
                // ended.
                done = true;
            });
            EXPECT_TRUE(testsupport::WaitUntilBlocking(c, [&] { return done.load(); }))
                << "the second workstation did not wait for the row";
            // No answer may arrive while the first transaction is open, or the second call decided
            // without knowing its outcome.
            EXPECT_EQ(answer.load(), -9);
            // The commit has to come before the join: the second call waits for this transaction,
            // so joining first would never end.
            ASSERT_TRUE(c.CommitTrans());
            second.join();
            EXPECT_TRUE(committed.load());
            EXPECT_EQ(answer.load(), race.secondAnswer);
            EXPECT_EQ(Rows(c, kLoanState), QStringList{QString::fromLatin1(race.state)});
            // One row when the second call was turned away, two when both halves were booked.
            EXPECT_EQ(Rows(c, QStringLiteral("SELECT COUNT(*) FROM 归还日志")),
                      QStringList{race.secondAnswer == 0 ? QStringLiteral("2") : QStringLiteral("1")});
        }
    }
}
