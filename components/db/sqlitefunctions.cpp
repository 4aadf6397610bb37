#include "components/db/sqlitefunctions.h"

// SQL functions that the translated statements call on SQLite:
//
//   datediff(unit, a, b)  SQL Server's DATEDIFF: the number of unit boundaries
//                         crossed from a to b (years: year(b) - year(a), and
//                         so on; weeks start on Sunday).
//   dateadd(unit, n, d)   SQL Server's DATEADD: d moved by n units (n cut to
//                         an integer; a month step keeps the day when it
//                         exists, else takes the month's last day), as
//                         'yyyy-MM-dd HH:mm:ss'.
//
// The unit is a text: year, quarter, month, dayofyear, day, week, weekday,
// hour, minute, second, or SQL Server's abbreviations of them (yyyy, mm, dd,
// ...). A date is ISO text ('yyyy-MM-dd', 'yyyy-MM-dd HH:mm[:ss[.fff]]', with
// "T", "/" or "." also accepted as separators), or 'yyyyMMdd'. NULL gives
// NULL; a text that is no date is an error, as on SQL Server.
//
// SQLite keeps NUMERIC(19,4) values as REAL, so arithmetic on quantities,
// prices and amounts is done exactly in base::Decimal (ten-thousandths)
// and the result handed back as the value nearest to it:
//
//   money(a)                   a as an exact number (a text read digit by digit)
//   money_add(a, b)            a + b
//   money_sub(a, b)            a - b
//   money_cmp(a, b)            -1, 0 or 1 as a is below, equal to or above b
//   money_average(qa, pa, qb, pb)
//                              (qa·pa + qb·pb) / (qa + qb) rounded once to 4
//                              decimals; pb when qa is 0 or less
//   money_take_back(q, p, qt, pt)
//                              the price of a batch of q at p once qt at pt
//                              leave it again: (q·p − qt·pt) / (q − qt)
//                              rounded once to 4 decimals; p itself, as it
//                              was handed over (NULL stays NULL), when nothing
//                              is left (q − qt is 0 or less), when the result is
//                              below 0, and when the result or what is left,
//                              (q − qt) × result, is beyond the limit
//
// A NULL argument counts 0; an argument that is no number is an error.

#include "components/base/decimal.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace db {

namespace {

std::mutex g_installersMutex;

std::vector<SqliteFunctionInstaller> &Installers()
{
    static std::vector<SqliteFunctionInstaller> installers;
    return installers;
}

enum class DateUnit { None, Year, Quarter, Month, Day, Week, Hour, Minute, Second };

DateUnit ParseDateUnit(const char *text)
{
    if (!text)
        return DateUnit::None;
    const QByteArray u = QByteArray(text).trimmed().toLower();
    if (u == "year" || u == "yyyy" || u == "yy")
        return DateUnit::Year;
    if (u == "quarter" || u == "qq" || u == "q")
        return DateUnit::Quarter;
    if (u == "month" || u == "mm" || u == "m")
        return DateUnit::Month;
    if (u == "day" || u == "dd" || u == "d" || u == "dayofyear" || u == "dy" || u == "y"
        || u == "weekday" || u == "dw" || u == "w")
        return DateUnit::Day;
    if (u == "week" || u == "wk" || u == "ww")
        return DateUnit::Week;
    if (u == "hour" || u == "hh")
        return DateUnit::Hour;
    if (u == "minute" || u == "mi" || u == "n")
        return DateUnit::Minute;
    if (u == "second" || u == "ss" || u == "s")
        return DateUnit::Second;
    return DateUnit::None;
}

struct Moment {
    QDate date;
    int seconds = 0; // of the day
};

// Reads 1 to `max` digits at `p`.
bool Digits(const char *&p, int min, int max, int *value)
{
    int n = 0;
    int v = 0;
    while (n < max && *p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        ++p;
        ++n;
    }
    *value = v;
    return n >= min;
}

bool ParseMoment(const char *text, Moment *m)
{
    if (!text)
        return false;
    const char *p = text;
    while (*p == ' ')
        ++p;
    int year = 0, month = 0, day = 0;
    const char *start = p;
    if (!Digits(p, 4, 8, &year))
        return false;
    if (p - start == 8) { // yyyyMMdd
        day = year % 100;
        month = (year / 100) % 100;
        year /= 10000;
    } else {
        if (p - start != 4)
            return false;
        const char sep = *p;
        if (sep != '-' && sep != '/' && sep != '.')
            return false;
        ++p;
        if (!Digits(p, 1, 2, &month) || *p != sep)
            return false;
        ++p;
        if (!Digits(p, 1, 2, &day))
            return false;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    int hour = 0, minute = 0, second = 0;
    if (*p == ' ' || *p == 'T') {
        while (*p == ' ' || *p == 'T')
            ++p;
        if (*p) {
            if (!Digits(p, 1, 2, &hour) || *p != ':')
                return false;
            ++p;
            if (!Digits(p, 1, 2, &minute))
                return false;
            if (*p == ':') {
                ++p;
                if (!Digits(p, 1, 2, &second))
                    return false;
                if (*p == '.') {
                    ++p;
                    int fraction = 0;
                    if (!Digits(p, 1, 9, &fraction))
                        return false;
                }
            }
            if (hour > 23 || minute > 59 || second > 59)
                return false;
        }
    }
    while (*p == ' ')
        ++p;
    if (*p == 'Z')
        ++p;
    if (*p)
        return false;
    m->date = date;
    m->seconds = hour * 3600 + minute * 60 + second;
    return true;
}

// Reads argument `index` as a moment. Returns false after setting the
// result (NULL or an error) when there is none.
bool MomentArgument(sqlite3_context *context, sqlite3_value *value, const char *function,
                    Moment *m)
{
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return false;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    if (!ParseMoment(text, m)) {
        const QByteArray message =
            QByteArray(function) + ": not a date: '" + QByteArray(text ? text : "") + "'";
        sqlite3_result_error(context, message.constData(), int(message.size()));
        return false;
    }
    return true;
}

bool UnitArgument(sqlite3_context *context, sqlite3_value *value, const char *function, DateUnit *unit)
{
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    *unit = ParseDateUnit(text);
    if (*unit == DateUnit::None) {
        const QByteArray message =
            QByteArray(function) + ": unknown date part '" + QByteArray(text ? text : "") + "'";
        sqlite3_result_error(context, message.constData(), int(message.size()));
        return false;
    }
    return true;
}

// The Sunday that starts the week of `date`.
qint64 WeekStart(const QDate &date) { return date.toJulianDay() - date.dayOfWeek() % 7; }

void DateDiff(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 3)
        return sqlite3_result_error(context, "datediff: three arguments expected", -1);
    DateUnit unit;
    if (!UnitArgument(context, argv[0], "datediff", &unit))
        return;
    Moment a, b;
    if (!MomentArgument(context, argv[1], "datediff", &a)
        || !MomentArgument(context, argv[2], "datediff", &b))
        return;
    const qint64 days = a.date.daysTo(b.date);
    qint64 result = 0;
    switch (unit) {
    case DateUnit::Year: result = b.date.year() - a.date.year(); break;
    case DateUnit::Quarter:
        result = qint64(b.date.year() - a.date.year()) * 4 + (b.date.month() - 1) / 3
            - (a.date.month() - 1) / 3;
        break;
    case DateUnit::Month:
        result = qint64(b.date.year() - a.date.year()) * 12 + b.date.month() - a.date.month();
        break;
    case DateUnit::Day: result = days; break;
    case DateUnit::Week: result = (WeekStart(b.date) - WeekStart(a.date)) / 7; break;
    case DateUnit::Hour: result = days * 24 + b.seconds / 3600 - a.seconds / 3600; break;
    case DateUnit::Minute: result = days * 1440 + b.seconds / 60 - a.seconds / 60; break;
    case DateUnit::Second: result = days * 86400 + b.seconds - a.seconds; break;
    case DateUnit::None: break;
    }
    sqlite3_result_int64(context, result);
}

void DateAdd(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 3)
        return sqlite3_result_error(context, "dateadd: three arguments expected", -1);
    DateUnit unit;
    if (!UnitArgument(context, argv[0], "dateadd", &unit))
        return;
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const double number = sqlite3_value_double(argv[1]);
    if (!(number > -1e9 && number < 1e9))
        return sqlite3_result_error(context, "dateadd: number out of range", -1);
    const qint64 n = qint64(number); // cut towards zero, as SQL Server does
    Moment m;
    if (!MomentArgument(context, argv[2], "dateadd", &m))
        return;
    QDate date = m.date;
    qint64 seconds = m.seconds;
    switch (unit) {
    case DateUnit::Year: date = date.addYears(int(n)); break;
    case DateUnit::Quarter: date = date.addMonths(int(n * 3)); break;
    case DateUnit::Month: date = date.addMonths(int(n)); break;
    case DateUnit::Day: date = date.addDays(n); break;
    case DateUnit::Week: date = date.addDays(n * 7); break;
    case DateUnit::Hour: seconds += n * 3600; break;
    case DateUnit::Minute: seconds += n * 60; break;
    case DateUnit::Second: seconds += n; break;
    case DateUnit::None: break;
    }
    qint64 dayShift = seconds / 86400;
    seconds %= 86400;
    if (seconds < 0) {
        seconds += 86400;
        --dayShift;
    }
    date = date.addDays(dayShift);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return sqlite3_result_error(context, "dateadd: date out of range", -1);
    const QByteArray text = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                .arg(date.year(), 4, 10, QLatin1Char('0'))
                                .arg(date.month(), 2, 10, QLatin1Char('0'))
                                .arg(date.day(), 2, 10, QLatin1Char('0'))
                                .arg(int(seconds / 3600), 2, 10, QLatin1Char('0'))
                                .arg(int(seconds / 60 % 60), 2, 10, QLatin1Char('0'))
                                .arg(int(seconds % 60), 2, 10, QLatin1Char('0'))
                                .toLatin1();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// A quantity, price or amount argument exactly; false (with the error set)
// when it is no number.
bool DecimalArgument(sqlite3_context *context, sqlite3_value *value, const char *function, base::Decimal *out)
{
    std::optional<base::Decimal> read;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        read = base::Decimal();
        break;
    case SQLITE_INTEGER:
        read = base::Decimal::FromInteger(sqlite3_value_int64(value));
        break;
    case SQLITE_FLOAT:
        read = base::Decimal::FromDouble(sqlite3_value_double(value));
        break;
    default:
        read = base::Decimal::FromText(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value)));
        break;
    }
    if (!read) {
        const QByteArray message = QByteArray(function) + ": not a number";
        sqlite3_result_error(context, message.constData(), int(message.size()));
        return false;
    }
    *out = *read;
    return true;
}

// The value as SQLite keeps it: a whole number as an integer, any other as
// the REAL nearest to it.
void DecimalResult(sqlite3_context *context, const base::Decimal &value)
{
    if (value.units() % base::Decimal::kScale == 0)
        sqlite3_result_int64(context, value.units() / base::Decimal::kScale);
    else
        sqlite3_result_double(context, value.ToText().toDouble());
}

template <int Arguments>
bool DecimalArguments(sqlite3_context *context, sqlite3_value **argv, const char *function, base::Decimal *out)
{
    for (int i = 0; i < Arguments; ++i)
        if (!DecimalArgument(context, argv[i], function, &out[i]))
            return false;
    return true;
}

void DecimalValue(sqlite3_context *context, int, sqlite3_value **argv)
{
    base::Decimal a[1];
    if (DecimalArguments<1>(context, argv, "money", a))
        DecimalResult(context, a[0]);
}

void DecimalAdd(sqlite3_context *context, int, sqlite3_value **argv)
{
    base::Decimal a[2];
    if (DecimalArguments<2>(context, argv, "money_add", a))
        DecimalResult(context, a[0] + a[1]);
}

void DecimalSub(sqlite3_context *context, int, sqlite3_value **argv)
{
    base::Decimal a[2];
    if (DecimalArguments<2>(context, argv, "money_sub", a))
        DecimalResult(context, a[0] - a[1]);
}

void DecimalCmp(sqlite3_context *context, int, sqlite3_value **argv)
{
    base::Decimal a[2];
    if (DecimalArguments<2>(context, argv, "money_cmp", a))
        sqlite3_result_int(context, a[0] < a[1] ? -1 : (a[1] < a[0] ? 1 : 0));
}

void DecimalAverage(sqlite3_context *context, int, sqlite3_value **argv)
{
    base::Decimal a[4]; // qa, pa, qb, pb
    if (!DecimalArguments<4>(context, argv, "money_average", a))
        return;
    DecimalResult(context, base::ArrivalPrice(a[0], a[1], a[2], a[3]));
}

void DecimalTakeBack(sqlite3_context *context, int, sqlite3_value **argv)
{
    base::Decimal a[4]; // q, p, qt, pt
    if (!DecimalArguments<4>(context, argv, "money_take_back", a))
        return;
    if (const std::optional<base::Decimal> price = base::TakeBackPrice(a[0], a[1], a[2], a[3]))
        return DecimalResult(context, *price);
    sqlite3_result_value(context, argv[1]);
}

} // namespace

void InstallSqliteFunctions(sqlite3 *handle)
{
    if (!handle)
        return;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(handle, "datediff", 3, flags, nullptr, &DateDiff, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "dateadd", 3, flags, nullptr, &DateAdd, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "money", 1, flags, nullptr, &DecimalValue, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "money_add", 2, flags, nullptr, &DecimalAdd, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "money_sub", 2, flags, nullptr, &DecimalSub, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "money_cmp", 2, flags, nullptr, &DecimalCmp, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "money_average", 4, flags, nullptr, &DecimalAverage, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "money_take_back", 4, flags, nullptr, &DecimalTakeBack, nullptr, nullptr,
                               nullptr);
    std::vector<SqliteFunctionInstaller> installers;
    {
        std::lock_guard<std::mutex> lock(g_installersMutex);
        installers = Installers();
    }
    for (SqliteFunctionInstaller installer : installers)
        installer(handle);
}

void AddSqliteFunctionInstaller(SqliteFunctionInstaller installer)
{
    if (!installer)
        return;
    std::lock_guard<std::mutex> lock(g_installersMutex);
    auto &installers = Installers();
    if (std::find(installers.begin(), installers.end(), installer) == installers.end())
        installers.push_back(installer);
}

} // namespace db
