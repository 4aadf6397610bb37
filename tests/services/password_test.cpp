// The password digest and the GBK text it is taken over.

#include "services/gbk.h"
#include "services/password.h"

#include <gtest/gtest.h>

// Expected digests computed with Python: hashlib.md5(text.encode("gbk")).hexdigest().
TEST(PasswordDigest, KnownValues)
{
    EXPECT_EQ(PasswordDigest(QStringLiteral("admin")),
              QStringLiteral("21232f297a57a5a743894a0e4a801fc3"));
    // A null and an empty text count as the same zero bytes and get a real digest, not an empty
    // result.
    EXPECT_EQ(PasswordDigest(QString()), QStringLiteral("d47674ac2c7e54972b55dccb0338e717"));
    EXPECT_EQ(PasswordDigest(QStringLiteral("")), QStringLiteral("d47674ac2c7e54972b55dccb0338e717"));
    // GBK b9dc c0ed d4b1 31 32 33; the UTF-8 bytes would give 90b7c537....
    EXPECT_EQ(services::PasswordDigest(QStringLiteral("管理员123")),
              QStringLiteral("82319127b7564366893f75d2be6902ac"));
    EXPECT_EQ(PasswordDigest(QStringLiteral("密码")), QStringLiteral("d2f0a637706a4ff67f6a21ed070aa25c"));
}

TEST(PasswordDigest, Form)
{
    const QString d = PasswordDigest(QStringLiteral("Ab1 汉字"));
    // MD5 gives 16 bytes, written as two hex digits each.
    EXPECT_EQ(d.size(), 32);
    EXPECT_EQ(d, d.toLower());
    EXPECT_NE(PasswordDigest(QStringLiteral("Admin")), PasswordDigest(QStringLiteral("admin")));
}

TEST(Gbk, Bytes)
{
    // The flag starts at the opposite of the expected value, so a conversion that does not set it
    // fails the test.
    bool ok = false;
    EXPECT_EQ(services::ToGbk(QStringLiteral("管理员123"), &ok).toHex(), QByteArray("b9dcc0edd4b1313233"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(services::FromGbk(QByteArray::fromHex("b9dcc0edd4b1313233"), &ok),
              QStringLiteral("管理员123"));
    EXPECT_TRUE(ok);
    // An empty result is no error when the input was empty.
    EXPECT_TRUE(services::ToGbk(QString(), &ok).isEmpty());
    EXPECT_TRUE(ok);
}

TEST(Gbk, UnwritableCharactersBecomeQuestionMarks)
{
    bool ok = true;
    // The character in the middle takes two QChar units, but must become one question mark: 61,
    // 3f, then the two bytes bfe2 for 库.
    const QString text = QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("库");
    EXPECT_EQ(services::ToGbk(text, &ok).toHex(), QByteArray("613fbfe2"));
    EXPECT_FALSE(ok);
    ok = true;
    // Called directly as well, because ToGbk may take the Qt path and leave this one untested.
    EXPECT_EQ(services::detail::ToGbkIconv(text, &ok).toHex(), QByteArray("613fbfe2"));
    EXPECT_FALSE(ok);
}

TEST(Gbk, QtAndIconvAgree)
{
    const QString text = QStringLiteral("仓库管理中心 固定资产 ABC-123 ￥ 《》 镕");
    QByteArray viaQt;
    bool ok = false;
    if (!services::detail::ToGbkQt(text, &viaQt, &ok))
        GTEST_SKIP() << "Qt has no GBK codec here; iconv is used";
    EXPECT_TRUE(ok);
    bool iconvOk = false;
    EXPECT_EQ(viaQt.toHex(), services::detail::ToGbkIconv(text, &iconvOk).toHex());
    EXPECT_TRUE(iconvOk);
    QString back;
    // Both decoders get the same bytes and must return the original text, so either can read what
    // the other wrote.
    ASSERT_TRUE(services::detail::FromGbkQt(viaQt, &back, &ok));
    EXPECT_EQ(back, text);
    EXPECT_EQ(services::detail::FromGbkIconv(viaQt, &iconvOk), text);
    EXPECT_TRUE(iconvOk);
}

TEST(Gbk, BrokenBytesDecodeWithReplacement)
{
    bool ok = true;
    // The byte b9 starts a two-byte character whose second byte is missing. The readable a before
    // it must survive.
    const QString t = services::detail::FromGbkIconv(QByteArray::fromHex("61b9"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(t.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(t.contains(QChar(QChar::ReplacementCharacter)));
}
