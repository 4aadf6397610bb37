/*
 * Passes PostgreSQL traffic between clients and a server and cuts a client off at a chosen commit,
 * so that a test can see what happens when the answer to it is lost. A background thread works the
 * sockets with poll() and splits the byte streams into protocol messages, while the test's thread
 * steers it through atomic flags and one text guarded by a mutex. CutNextCommit arms a single cut,
 * which the next matching query uses up. The scope classes combine such a cut with callbacks for
 * the waiting code of the db layer and undo their settings when they end, so they must not outlive
 * the relay they refer to.
 */
#include "tests/support/pgrelay.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

// Codes of the untyped requests before the start-up packet.
constexpr quint32 kCancelRequest = 80877102;
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;

// The caller makes sure that four bytes are there from `at` on. The unsigned view matters: a byte
// such as 0x80 read as a signed char would spread its sign over the higher bits.
quint32 BigEndian32(const QByteArray &bytes, qsizetype at)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Messages go on as they come, not held back to be sent with the next.
void NoDelay(int fd)
{
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// What is sent from now on waits for the end of the stream, and goes with it.
void Cork(int fd)
{
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &yes, sizeof yes);
}

// send() may take just a part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
// into a false result instead of a SIGPIPE, which would end the whole test program.
bool SendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// The descriptor is set to -1 in the caller's variable, so closing twice does nothing. The relay
// also reads -1 as "this side is gone", and poll() ignores such an entry.
void CloseSocket(int &fd)
{
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    fd = -1;
}

// The caller owns the descriptor returned; -1 means failure. inet_pton reads numeric IPv4
// addresses and no names, so a host given as "localhost" fails here.
int ConnectTo(const QString &host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    const QByteArray name = (host.isEmpty() ? QStringLiteral("127.0.0.1") : host).toLatin1();
    if (::inet_pton(AF_INET, name.constData(), &address.sin_addr) != 1
        || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    NoDelay(fd);
    return fd;
}

// Takes the next whole typed message (type byte, int32 length) off `in`.
enum class Framing { Incomplete, Broken, Taken };
Framing TakeMessage(QByteArray &in, QByteArray &message)
{
    if (in.size() < 5)
        return Framing::Incomplete;
    // The length on the wire counts its own four bytes but not the type byte. A ReadyForQuery has
    // length 5 and so takes 6 bytes; a length below 4 cannot be right and breaks the stream.
    const qsizetype total = 1 + qsizetype(BigEndian32(in, 1));
    if (total < 5)
        return Framing::Broken;
    if (in.size() < total)
        return Framing::Incomplete;
    message = in.left(total);
    in.remove(0, total);
    return Framing::Taken;
}

// A simple query message (type 'Q') of `text`.
QByteArray SimpleQuery(const QByteArray &text)
{
    // Counts the length field, the text and the closing zero byte, but not the type: for "SET" it
    // is 4 + 3 + 1 = 8.
    const quint32 length = quint32(4 + text.size() + 1);
    QByteArray message(1, 'Q');
    for (int shift = 24; shift >= 0; shift -= 8)
        message.append(char((length >> shift) & 0xff));
    message.append(text);
    message.append('\0');
    return message;
}

// A simple query (type 'Q') whose text is a COMMIT, or holds `statement`
// when that is given.
bool IsCutPoint(const QByteArray &message, const QByteArray &statement)
{
    // Queries sent with the extended protocol (Parse, Bind, Execute) have other type bytes and
    // never match.
    if (message.isEmpty() || message.at(0) != 'Q')
        return false;
    QByteArray text = message.mid(5);
    if (text.endsWith('\0'))
        text.chop(1);
    // A given statement is looked for as it is written, case included, anywhere in the text.
    // Without one the whole text has to be a commit: "commit;" becomes "COMMIT" and matches, while
    // "COMMIT PREPARED 'x'" does not.
    if (!statement.isEmpty())
        return text.contains(statement);
    text = text.trimmed().toUpper();
    if (text.endsWith(';'))
        text.chop(1);
    return text == "COMMIT" || text == "COMMIT TRANSACTION" || text == "END";
}

} // namespace

// One client session and its own connection to the server, with the bytes of both directions that
// do not yet make a whole message. The relay's thread alone uses it, so it needs no lock. The
// client side may be closed while the server side lives on, which keeps the server's session open
// after a cut; the pair is dropped once both are -1.
struct PgRelay::Pair {
    int client = -1;
    int server = -1;
    QByteArray fromClient;
    QByteArray fromServer;
    bool started = false;       // the start-up packet has gone by
    int oneByteAnswers = 0;     // SSL/GSS requests whose one-byte answer is due
    bool holdingAnswer = false; // a COMMIT went on; its answer is kept back
    bool endAfterAnswer = false; // ... or passed on, and the session ends after it
    bool passingFirst = false;  // ... but for its first part (At::AfterFirstRow)
    int droppingAnswers = 0;    // answers to queries of the relay's own, kept from the client
};

// The session runs through the relay's thread, so the caller keeps the returned relay for as long
// as the connection is used. On failure the test is marked as failed and the result is null.
std::unique_ptr<PgRelay> OpenThroughRelay(db::Connection &connection, const db::ConnectionTarget &server)
{
    auto relay = std::make_unique<PgRelay>(server);
    if (!relay->ok()) {
        ADD_FAILURE() << "the relay does not listen";
        return nullptr;
    }
    if (!connection.OpenTarget(relay->Through(server))) {
        ADD_FAILURE() << "no session through the relay: " << connection.ErrorDescription().toStdString();
        return nullptr;
    }
    return relay;
}

LostAnswerWaitScope::LostAnswerWaitScope(int limitMs, std::function<bool(int pauses)> onPause)
    : m_oldLimit(db::LostAnswerLimit())
{
    // The old limit was saved in the initializer list, before this call replaces it. The callbacks
    // hold m_state and onPause by copy and do not refer to this object.
    db::SetLostAnswerLimit(limitMs);
    db::SetLostAnswerWait({[state = m_state, onPause](int pauseMs) {
                               state->Mark();
                               // Pauses are counted from 1, so onPause gets 1 at the first one.
                               // When it is given nothing sleeps, and a test of a long wait runs
                               // through at once. `since` starts again after the pause, so the
                               // pause itself is not part of the next measured stretch.
                               const int n = ++state->pauses;
                               bool goOn = true;
                               if (onPause)
                                   goOn = onPause(n);
                               else
                                   std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                               state->since.start();
                               return goOn;
                           },
                           [state = m_state] {
                               state->Mark();
                               state->since.invalidate();
                               ++state->ended;
                           },
                           [state = m_state](const std::optional<db::WriteAction> &action) {
                               state->action = action;
                               state->since.start();
                           }});
}

LostAnswerWaitScope::~LostAnswerWaitScope()
{
    // The limit goes back to its saved value, but the callbacks go back to the default ones, not
    // to those of an enclosing scope. Such scopes are therefore used one after another, not
    // nested.
    db::SetLostAnswerLimit(m_oldLimit);
    db::SetLostAnswerWait({});
}

const char *LostWayName(LostWay way)
{
    switch (way) {
    case LostWay::Committed:
        return "committed, its answer lost";
    case LostWay::NotCommitted:
        return "never committed";
    case LostWay::RefusedForAWhile:
        return "committed, new sessions refused for a while";
    case LostWay::NeverAllowed:
        return "committed, no new session";
    case LostWay::UserStops:
        return "committed, the user stops waiting";
    }
    return "";
}

LostWayScope::LostWayScope(PgRelay &relay, LostWay way, const QByteArray &statement, PgRelay::At at)
    : m_relay(relay), m_way(way)
{
    // In this case the client has to see a first row, so the server must run the statement, and
    // the commit can fail only afterwards. The trigger does that, and it has to exist before the
    // cut is armed below.
    if (way == LostWay::NotCommitted && at == PgRelay::At::AfterFirstRow)
        m_refusal = std::make_unique<RefusedCommitTrigger>(relay.Server());
    // Only a server that never comes back waits out the (short) limit.
    m_wait = std::make_unique<LostAnswerWaitScope>(way == LostWay::NeverAllowed ? 300 : 20000,
                                                   [this](int pauses) {
                                                       // The first pause returns true and the second false,
                                                       // so the wait is given up after two pauses.
                                                       if (m_way == LostWay::UserStops)
                                                           return pauses < 2;
                                                       // New sessions are refused during the first two
                                                       // pauses and let in from the third on, so the
                                                       // waiting code finds the server again after several
                                                       // failed tries.
                                                       if (m_way == LostWay::RefusedForAWhile && pauses == 3)
                                                           m_relay.AcceptAgain();
                                                       return true;
                                                   });
    // The later ways refuse new sessions from the cut on.
    relay.CutNextCommit(way == LostWay::NotCommitted ? PgRelay::Cut::NotCommitted
                        : way == LostWay::Committed  ? PgRelay::Cut::Committed
                                                     : PgRelay::Cut::Unknown,
                        statement, at);
}

LostWayScope::~LostWayScope()
{
    // The callbacks use this object, so they are taken out before its members go. Accepting again
    // afterwards leaves the relay usable for the next case, also when the refusal was never lifted
    // during the wait.
    m_wait.reset();
    m_relay.AcceptAgain();
}

RefusedCommitTrigger::RefusedCommitTrigger(const db::ConnectionTarget &database)
{
    // A deferred trigger on the token table runs at the commit, after the
    // statement's rows went out; it refuses the commit of a session that
    // was told so.
    const bool ready = m_connection.OpenTarget(database)
        && m_connection.ExecNative(QStringLiteral(
            "CREATE OR REPLACE FUNCTION vedarud_test_refuse_commit() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN IF current_setting('vedarud.refuse_commit', true) = 'on' THEN "
            "RAISE EXCEPTION 'the test refuses this commit'; END IF; RETURN NULL; END $$"))
        && m_connection.ExecNative(QStringLiteral("DROP TRIGGER IF EXISTS vedarud_test_refuse ON 提交令牌"))
        && m_connection.ExecNative(QStringLiteral(
            "CREATE CONSTRAINT TRIGGER vedarud_test_refuse AFTER INSERT ON 提交令牌 "
            "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION vedarud_test_refuse_commit()"));
    // The chain stops at the first failing step, so the description belongs to that step. Sessions
    // that never set vedarud.refuse_commit are not affected by the trigger: current_setting gives
    // NULL for them, and the IF is not taken.
    if (!ready)
        ADD_FAILURE() << "the refused commit cannot be set up: " << m_connection.ErrorDescription().toStdString();
}

RefusedCommitTrigger::~RefusedCommitTrigger()
{
    // The function stays behind, which does no harm to the next use, since it is made with CREATE
    // OR REPLACE.
    m_connection.ExecNative(QStringLiteral("DROP TRIGGER IF EXISTS vedarud_test_refuse ON 提交令牌"));
}

std::vector<LostPlace> LostPlaces()
{
    std::vector<LostPlace> places;
    for (const PgRelay::At at : {PgRelay::At::BeforeAnswer, PgRelay::At::AfterFirstRow})
        for (const LostWay way : kLostWays)
            places.push_back({way, at});
    return places;
}

std::string LostPlaceName(const LostPlace &place)
{
    return std::string(LostWayName(place.way))
        + (place.at == PgRelay::At::AfterFirstRow ? ", cut after the first row" : ", cut before the answer");
}

PgRelay::PgRelay(const db::ConnectionTarget &server) : m_server(server)
{
    // Each early return leaves the thread unstarted. The pipe comes first because the thread polls
    // it from its first round on, and the destructor needs it to wake the thread.
    if (::pipe(m_wake) != 0)
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays 0, so the kernel picks a free one at bind(); getsockname() then reads it back
    // into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    m_port = ntohs(address.sin_port);
    m_listener = fd;
    // Started last, because the thread reads m_listener and m_wake without a lock.
    m_thread = std::thread([this] { run(); });
}

PgRelay::~PgRelay()
{
    // The flag is set before the byte is written, since poll() waits without a time limit and only
    // the byte wakes it. The sockets are closed after the join, when the thread no longer uses
    // them.
    m_stop.store(true);
    if (m_wake[1] >= 0) {
        const char byte = 0;
        (void)!::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    CloseSocket(m_listener);
    for (int &fd : m_wake)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

db::ConnectionTarget PgRelay::Through(const db::ConnectionTarget &server) const
{
    db::ConnectionTarget target = server;
    target.host = QStringLiteral("127.0.0.1");
    target.port = m_port;
    return target;
}

void PgRelay::CutNextCommit(Cut cut, const QByteArray &statement, At at)
{
    {
        const std::lock_guard<std::mutex> lock(m_statementLock);
        m_statement = statement;
    }
    m_afterFirstRow.store(at == At::AfterFirstRow);
    m_done.store(false);
    // Stored last: the relay's thread looks at m_cut first, so once it sees the cut armed, the
    // statement, the place and the cleared m_done are already there.
    m_cut.store(int(cut));
}

void PgRelay::run()
{
    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<int> swallowed; // taken, never answered

    // The client's bytes, message by message; false when the pair ends.
    const auto fromClient = [this](Pair &p) {
        for (;;) {
            QByteArray &in = p.fromClient;
            if (!p.started) {
                // Packets before the session starts have no type byte: an int32 length that counts
                // itself, then an int32 code. Eight bytes are needed to read both.
                if (in.size() < 8 || in.size() < qsizetype(BigEndian32(in, 0)))
                    return true;
                const quint32 length = BigEndian32(in, 0);
                const quint32 code = BigEndian32(in, 4);
                if (length < 8)
                    return false;
                // After an SSL or GSS request the client sends another untyped packet, so
                // `started` stays false and the next packet comes through this branch again.
                if (code == kSslRequest || code == kGssRequest)
                    ++p.oneByteAnswers;
                else if (code != kCancelRequest)
                    p.started = true;
                const QByteArray packet = in.left(length);
                in.remove(0, length);
                if (!SendAll(p.server, packet))
                    return false;
                continue;
            }
            QByteArray message;
            // An incomplete message keeps the pair waiting for more bytes; a broken one ends it.
            if (const Framing f = TakeMessage(in, message); f != Framing::Taken)
                return f == Framing::Incomplete;
            const auto cutHere = [&] {
                const std::lock_guard<std::mutex> lock(m_statementLock);
                return IsCutPoint(message, m_statement);
            };
            if (m_cut.load() != int(Cut::None) && cutHere()) {
                // The exchange disarms the cut while taking it, so one call of CutNextCommit cuts
                // one session even when several send a commit.
                const Cut cut = Cut(m_cut.exchange(int(Cut::None)));
                if (cut == Cut::NotCommitted && m_afterFirstRow.load()) {
                    // The statement goes on and its first rows come back,
                    // but the session is told first to have its commit
                    // refused (RefusedCommitTrigger); the client never
                    // hears of that.
                    if (!SendAll(p.server, SimpleQuery("SET vedarud.refuse_commit = 'on'")))
                        return false;
                    // The server answers in order, so the reply to the SET comes before the
                    // statement's. It is dropped up to and including its ReadyForQuery, and the
                    // holding of the answer begins with the statement itself.
                    ++p.droppingAnswers;
                    p.holdingAnswer = true;
                    p.passingFirst = true;
                    if (!SendAll(p.server, message))
                        return false;
                    continue;
                }
                if (cut == Cut::NotCommitted) {
                    // The COMMIT never reaches the server: its session
                    // stays inside the transaction.
                    m_done.store(true);
                    // m_done is set before the client can notice the closed socket, so a test that
                    // reacts to the lost session finds it true. The server side stays open, with
                    // the transaction and its locks still in place.
                    CloseSocket(p.client);
                    in.clear();
                    return true;
                }
                if (cut == Cut::EndedAfterAnswer) {
                    p.endAfterAnswer = true;
                } else {
                    p.holdingAnswer = true;
                    p.passingFirst = m_afterFirstRow.load();
                }
                // Refusing starts before the commit is sent on, so a client that reconnects right
                // after losing its session is already turned away.
                if (cut == Cut::Unknown || cut == Cut::EndedAfterAnswer)
                    m_refusing.store(true);
            }
            if (!SendAll(p.server, message))
                return false;
        }
    };
    // The server's bytes, message by message; false when the pair ends.
    const auto fromServer = [this](Pair &p) {
        for (;;) {
            QByteArray &in = p.fromServer;
            // The reply to an SSL or GSS request is a single byte without a length. TakeMessage
            // would wait for a header that never comes, so these bytes are taken off first.
            if (p.oneByteAnswers > 0) {
                if (in.isEmpty())
                    return true;
                const QByteArray answer = in.left(1);
                in.remove(0, 1);
                --p.oneByteAnswers;
                if (p.client >= 0 && !SendAll(p.client, answer))
                    return false;
                continue;
            }
            QByteArray message;
            if (const Framing f = TakeMessage(in, message); f != Framing::Taken)
                return f == Framing::Incomplete;
            if (p.droppingAnswers > 0) {
                if (message.at(0) == 'Z')
                    --p.droppingAnswers;
                continue;
            }
            if (p.holdingAnswer && p.passingFirst && message.at(0) != 'Z') {
                // The answer's first part: up to its first row, or the end
                // of its first statement.
                const char type = message.at(0);
                // 'D' is a row, 'C' the end of a statement, 'E' an error. For an answer T, D, D,
                // C, Z the client gets T and the first D; the second D and C are dropped, and Z
                // triggers the cut. Without rows it gets T and C.
                p.passingFirst = !(type == 'D' || type == 'C' || type == 'E');
                if (p.client >= 0 && !SendAll(p.client, message))
                    return false;
                continue;
            }
            if (p.holdingAnswer) {
                // The COMMIT's answer ends with ReadyForQuery: the client
                // is cut off without it.
                if (message.at(0) == 'Z') {
                    p.holdingAnswer = false;
                    // ReadyForQuery comes when the server has finished the query, so at this point
                    // the commit is decided and the test may look at its result from another
                    // session.
                    m_done.store(true);
                    CloseSocket(p.client);
                }
                continue;
            }
            if (p.endAfterAnswer && message.at(0) == 'Z') {
                // The answer's last message and the end of the stream reach
                // the client together (corked: one segment), as when the
                // server ends the session the moment it has answered.
                p.endAfterAnswer = false;
                Cork(p.client);
                SendAll(p.client, message);
                CloseSocket(p.client);
                m_done.store(true);
                // False makes the main loop close the server side as well, so the session ends on
                // both ends.
                return false;
            }
            // With the client gone the messages are still read and thrown away, so the server does
            // not block on a full socket.
            if (p.client >= 0 && !SendAll(p.client, message))
                return false;
        }
    };

    while (!m_stop.load()) {
        // Rebuilt in each round, because pairs come and go: entry 0 is the wake pipe, 1 the
        // listener, and pair i has its client at 2 + 2i and its server at 3 + 2i. The loop below
        // relies on these positions.
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listener, POLLIN, 0});
        for (const auto &p : pairs) {
            fds.push_back({p->client, POLLIN, 0}); // a negative descriptor is skipped
            fds.push_back({p->server, POLLIN, 0});
        }
        // A signal can interrupt poll(); the round is then repeated, with m_stop checked again.
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        // Only the pairs that were polled have events: a pair taken on
        // below waits for the next round (reading its socket now would
        // block the relay).
        const size_t polled = pairs.size();
        if (fds[1].revents & POLLIN) {
            int client = ::accept(m_listener, nullptr, nullptr);
            if (client >= 0) {
                // While swallowing, m_passOne lets one client through and is used up by that. The
                // client let through skips the refusal below too, because that branch applies only
                // when nothing is being swallowed.
                if (m_swallowing.load() && !m_passOne.exchange(false)) {
                    // Such a client has a working TCP connection but never gets an answer. Its
                    // socket is kept open until the thread ends and is not polled.
                    swallowed.push_back(client);
                    ++m_swallowed;
                } else if (m_refusing.load() && !m_swallowing.load()) {
                    CloseSocket(client);
                } else {
                    NoDelay(client);
                    auto p = std::make_unique<Pair>();
                    p->client = client;
                    p->server = ConnectTo(m_server.host, m_server.port);
                    if (p->server < 0)
                        CloseSocket(p->client);
                    else
                        pairs.push_back(std::move(p));
                }
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            Pair &p = *pairs[i];
            const short clientEvents = fds[2 + 2 * i].revents;
            const short serverEvents = fds[3 + 2 * i].revents;
            char buffer[65536];
            // Events other than incoming data, such as a hang-up, lead here too; recv() then
            // returns 0 or less and the pair is closed.
            if (p.client >= 0 && clientEvents) {
                const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    // The client went: so does its session.
                    CloseSocket(p.client);
                    CloseSocket(p.server);
                    continue;
                }
                p.fromClient.append(buffer, n);
                if (!fromClient(p)) {
                    CloseSocket(p.client);
                    CloseSocket(p.server);
                    continue;
                }
            }
            if (p.server >= 0 && serverEvents) {
                const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                // The comma operator appends the bytes before fromServer looks at them, and both
                // happen only when recv() brought some.
                if (n <= 0 || (p.fromServer.append(buffer, n), !fromServer(p))) {
                    CloseSocket(p.server);
                    CloseSocket(p.client);
                }
            }
        }
        // Done after the loop, since removing a pair earlier would shift the others away from
        // their poll entries. A pair cut on the client side alone stays until its server side
        // closes.
        std::erase_if(pairs, [](const std::unique_ptr<Pair> &p) { return p->client < 0 && p->server < 0; });
    }
    for (auto &p : pairs) {
        CloseSocket(p->client);
        CloseSocket(p->server);
    }
    for (int &fd : swallowed)
        CloseSocket(fd);
}

} // namespace testsupport
