// "Client.dat": the DES key rule, the file format, the validity rules and the
// round trip.

#include "services/clientdat.h"
#include "services/gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A deciphered block with the length field L followed by `body` (no padding
// added), enciphered with the file's key.
QByteArray encipheredBlock(quint32 length, const QByteArray &body)
{
    QByteArray block(4, '\0');
    qToLittleEndian<quint32>(length, block.data());
    block += body;
    return services::DesEcb(block, true);
}

QByteArray writeAndReadBack(const QStringList &settings)
{
    QString error;
    return services::EncodeClientDat(settings, &error);
}

} // namespace

TEST(DesEcb, FipsVectorWithRawKey)
{
    // The classic worked example of DES (key 133457799BBCDFF1).
    const QByteArray out =
        services::DesEcbWithKey(hex("0123456789ABCDEF"), hex("133457799BBCDFF1"), true);
    EXPECT_EQ(out.toHex(), QByteArray("85e813540f0ab405"));
    EXPECT_EQ(services::DesEcbWithKey(out, hex("133457799BBCDFF1"), false).toHex(),
              QByteArray("0123456789abcdef"));
}

TEST(DesEcb, RejectsBadSizes)
{
    EXPECT_TRUE(services::DesEcbWithKey(QByteArray(7, 'x'), hex("133457799BBCDFF1"), true).isEmpty());
    EXPECT_TRUE(services::DesEcbWithKey(QByteArray(8, 'x'), hex("1334577999"), true).isEmpty());
    EXPECT_TRUE(services::DesEcb(QByteArray(12, 'x'), true).isEmpty());
}

TEST(DesEcb, KeyFromKeyText)
{
    // "t6wb3nqe" = 74 36 77 62 33 6e 71 65; each byte with its bits reversed
    // (computed with Python: int(format(b, '08b')[::-1], 2)).
    EXPECT_EQ(services::DesKeyFromText("t6wb3nqe").toHex(), QByteArray("2e6cee46cc768ea6"));
    // Longer key texts fold by XOR into key byte i mod 8 (Python, same rule).
    EXPECT_EQ(services::DesKeyFromText("abcdefghijKL").toHex(), QByteArray("10101414a666e616"));
    // Shorter ones leave zero bytes.
    EXPECT_EQ(services::DesKeyFromText("\x01").toHex(), QByteArray("8000000000000000"));
}

TEST(DesEcb, KnownAnswerWithClientDatKey)
{
    // Obtained once by hand with the OpenSSL command line:
    //   printf '0123456789ABCDEF' | xxd -r -p |
    //     openssl enc -des-ecb -K 2e6cee46cc768ea6 -nopad -provider legacy -provider default |
    //     xxd -p
    // where 2e6cee46cc768ea6 is "t6wb3nqe" with every byte's bits reversed.
    EXPECT_EQ(services::DesEcb(hex("0123456789ABCDEF"), true).toHex(), QByteArray("207895227befac01"));
    EXPECT_EQ(services::DesEcb(hex("207895227befac01"), false).toHex(), QByteArray("0123456789abcdef"));
    // ECB: equal blocks give equal cipher blocks, no chaining.
    EXPECT_EQ(services::DesEcb(hex("0123456789ABCDEF0123456789ABCDEF"), true).toHex(),
              QByteArray("207895227befac01207895227befac01"));
}

TEST(ClientDat, KnownFileBytes)
{
    // The whole file for ("(local)", "sa", "密码", "仓库数据"), made independently:
    // Python wrote the block (struct.pack('<I', len(p)) + p + zero padding,
    // p = "(local)$A^$sa$A^$密码$A^$仓库数据".encode("gbk")), then
    //   openssl enc -des-ecb -K 2e6cee46cc768ea6 -nopad -provider legacy -provider default
    // enciphered it.
    const QByteArray expectedPlain = hex("21000000286c6f63616c2924415e24736124415e24c3dcc2eb24415e24b2d6"
                                         "bfe2cafdbedd000000");
    const QByteArray expectedFile = hex("8bb0635a9a462a372ca35bb9cd202629ce5a07bc0b0a071d72df4f02c8"
                                        "7b076b3a6a11c2cc00fa84");
    const QStringList settings{QStringLiteral("(local)"), QStringLiteral("sa"),
                               QStringLiteral("密码"), QStringLiteral("仓库数据")};
    QString error;
    const QByteArray file = services::EncodeClientDat(settings, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(file.toHex(), expectedFile.toHex());
    EXPECT_EQ(services::DesEcb(expectedFile, false).toHex(), expectedPlain.toHex());
    EXPECT_EQ(services::DecodeClientDat(expectedFile), settings);
}

TEST(ClientDat, WriteThenReadRoundTripWithChineseTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Client.dat"));
    const QStringList settings{QStringLiteral("db.example.com,5432"), QStringLiteral("仓管员"),
                               QStringLiteral("口令 with spaces;'\"$A"),
                               QStringLiteral("固定资产数据库")};
    QString error;
    ASSERT_TRUE(services::WriteClientDat(path, settings, &error)) << error.toStdString();
    EXPECT_EQ(services::ReadClientDat(path), settings);
    // The un-namespaced entry points are the same functions.
    EXPECT_EQ(ReadClientDat(path), settings);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size() % 8, 0);
    // The payload is GBK, not UTF-8.
    const QByteArray payload = services::ClientDatPayload(bytes);
    EXPECT_TRUE(payload.contains(services::ToGbk(QStringLiteral("固定资产数据库"))));
    EXPECT_FALSE(payload.contains(QStringLiteral("固定资产数据库").toUtf8()));
}

TEST(ClientDat, RoundTripOfEmptySettingsAndEveryPaddingLength)
{
    for (int extra = 0; extra < 10; ++extra) {
        const QStringList settings{QString(extra, QLatin1Char('s')), QString(), QString(),
                                   QStringLiteral("库")};
        const QByteArray file = writeAndReadBack(settings);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(file.size() % 8, 0);
        EXPECT_EQ(services::DecodeClientDat(file), settings) << extra;
    }
}

// A settings file is at most 64 KiB: a larger one is refused before it is
// deciphered (also when its contents would be valid), and none is written.
TEST(ClientDat, LargerThan64KiBIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Client.dat"));
    // 4 length bytes + the joined settings (N + 3 separators + GBK 库).
    const auto settings = [](int n) {
        return QStringList{QString(n, QLatin1Char('s')), QString(), QString(), QStringLiteral("库")};
    };
    const QByteArray largest = services::EncodeClientDat(settings(65536 - 18));
    ASSERT_EQ(largest.size(), 65536);
    EXPECT_EQ(services::DecodeClientDat(largest), settings(65536 - 18));

    QString error;
    EXPECT_FALSE(services::WriteClientDat(path, settings(65536 - 17), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    // The same valid block with one more block of payload, written by hand.
    QByteArray block(4, '\0');
    const QByteArray payload = services::ToGbk(settings(65536 - 17).join(QLatin1String(services::kClientDatSeparator)));
    qToLittleEndian<quint32>(quint32(payload.size()), block.data());
    block += payload;
    block.append(8 - block.size() % 8, '\0');
    const QByteArray tooLarge = services::DesEcb(block, true);
    ASSERT_EQ(tooLarge.size(), 65544);
    EXPECT_TRUE(services::DecodeClientDat(tooLarge).isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(tooLarge), tooLarge.size());
    file.close();
    EXPECT_TRUE(services::ReadClientDat(path).isEmpty());

    // A huge file is not read at all (sparse: it takes no room).
    ASSERT_TRUE(file.resize(64LL * 1024 * 1024));
    EXPECT_TRUE(services::ReadClientDat(path).isEmpty());
}

TEST(ClientDat, WriteRefusesWhatCannotBeReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Client.dat"));
    QString error;
    EXPECT_FALSE(services::WriteClientDat(path, {"a", "b", "c"}, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(services::WriteClientDat(path, {"a", "b", "c", "d", "e"}, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(services::WriteClientDat(path, {"a", "b$A^$c", "d", "e"}, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // These hold no separator, but joined they would split in another place.
    EXPECT_FALSE(services::WriteClientDat(path, {"a", "pw$A^", "d", "e"}, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(services::WriteClientDat(path, {"a", "b", "c$A^", "e"}, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // U+1F600 has no GBK form.
    EXPECT_FALSE(services::WriteClientDat(path, {"a", QString::fromUtf8("\xF0\x9F\x98\x80"), "d", "e"},
                                      &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // A folder that does not exist.
    error.clear();
    EXPECT_FALSE(services::WriteClientDat(dir.filePath(QStringLiteral("no/such/Client.dat")),
                                      {"a", "b", "c", "d"}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The validity rules of the deciphered block: n a multiple of 8,
// 0 < L <= n - 4 and n < L + 12.
struct ValidityCase {
    const char *name;
    QByteArray file;
    bool valid;
};

TEST(ClientDat, ValidityRules)
{
    const QByteArray good = writeAndReadBack({"sv", "sa", "pw", "d"});
    ASSERT_EQ(good.size(), 24); // 4 + 19 bytes = 23 -> padded to 24

    const std::vector<ValidityCase> cases = {
        {"the valid file", good, true},
        {"empty file", QByteArray(), false},
        {"length not a multiple of 8 (one byte cut)", good.left(23), false},
        {"length not a multiple of 8 (one byte added)", good + 'x', false},
        {"L = 0", encipheredBlock(0, QByteArray(4, 'a')), false},
        {"L > n - 4 (n = 8, L = 5)", encipheredBlock(5, QByteArray(4, 'a')), false},
        {"L = n - 4 (n = 8, L = 4)", encipheredBlock(4, QByteArray(4, 'a')), true},
        {"L far too large", encipheredBlock(0xFFFFFFFFu, QByteArray(4, 'a')), false},
        {"n >= L + 12 (n = 16, L = 4)", encipheredBlock(4, QByteArray(12, 'a')), false},
        {"n < L + 12 (n = 16, L = 5)", encipheredBlock(5, QByteArray(12, 'a')), true},
        {"an extra valid block appended (n = L + 12 + 8)", good + good.left(8), false},
    };
    for (const ValidityCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!services::ClientDatPayload(c.file).isEmpty(), c.valid);
        EXPECT_EQ(!services::DecodeClientDat(c.file).isEmpty(), c.valid);
    }
    EXPECT_EQ(services::DecodeClientDat(encipheredBlock(5, QByteArray(12, 'a'))),
              QStringList{QStringLiteral("aaaaa")});
}

TEST(ClientDat, MissingFileReadsEmpty)
{
    QTemporaryDir dir;
    EXPECT_TRUE(services::ReadClientDat(dir.filePath(QStringLiteral("Client.dat"))).isEmpty());
}
