/*
 * Turns the four settings into the bytes of the settings file and back. Reading goes from the file
 * through ClientDatPayload, which deciphers and checks the length, to DecodeClientDat, which
 * splits the text; writing runs the same steps the other way and puts the file in place last. Both
 * directions share one key and one size limit, so a change to the layout must be made on both
 * sides.
 */
#include "services/clientdat.h"

#include "services/gbk.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <openssl/des.h>

#include <cstring>

namespace services {

namespace {

uchar reverseBits(uchar b)
{
    // Bit i moves to bit 7 - i: 0x01 becomes 0x80, and 0x74 becomes 0x2E.
    uchar r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= uchar(0x80u >> i);
    return r;
}

} // namespace

QByteArray DesKeyFromText(const QByteArray &keyText)
{
    QByteArray key(8, '\0');
    // A text longer than 8 bytes wraps round, so its ninth byte is XORed into key byte 0; a
    // shorter one leaves the remaining bytes zero.
    for (qsizetype i = 0; i < keyText.size(); ++i)
        key[i % 8] = char(uchar(key.at(i % 8)) ^ uchar(keyText.at(i)));
    for (int i = 0; i < 8; ++i)
        key[i] = char(reverseBits(uchar(key.at(i))));
    return key;
}

QByteArray DesEcbWithKey(const QByteArray &data, const QByteArray &key, bool encrypt)
{
    // Empty data with a valid key also gives an empty result, so emptiness alone does not prove a
    // failure here.
    if (key.size() != 8 || data.size() % 8 != 0)
        return QByteArray();
    DES_cblock keyBlock;
    memcpy(keyBlock, key.constData(), 8);
    DES_key_schedule schedule;
    // Parity bits are not checked: the key is used as it is.
    DES_set_key_unchecked(&keyBlock, &schedule);

    QByteArray out(data.size(), '\0');
    for (qsizetype offset = 0; offset < data.size(); offset += 8) {
        DES_cblock in;
        DES_cblock result;
        memcpy(in, data.constData() + offset, 8);
        DES_ecb_encrypt(&in, &result, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
        memcpy(out.data() + offset, result, 8);
    }
    return out;
}

QByteArray DesEcb(const QByteArray &data, bool encrypt)
{
    static const QByteArray key = DesKeyFromText(QByteArray(kClientDatKeyText));
    return DesEcbWithKey(data, key, encrypt);
}

QByteArray ClientDatPayload(const QByteArray &enciphered)
{
    const qint64 n = enciphered.size();
    // From here on there are at least 8 bytes, which the 4-byte length read below relies on.
    if (n == 0 || n % 8 != 0 || n > kClientDatMaxSize)
        return QByteArray();
    const QByteArray block = DesEcb(enciphered, false);
    // Widened to 64 bits, so a huge length stays positive and fails the comparison with n - 4
    // instead of wrapping.
    const qint64 length = qFromLittleEndian<quint32>(block.constData());
    // The last condition allows at most 7 bytes of padding. With length 9, n = 16 passes (9 <= 12,
    // 16 < 21), while n = 24 is refused.
    if (length <= 0 || length > n - 4 || n >= length + 12)
        return QByteArray();
    return block.mid(4, length);
}

QStringList DecodeClientDat(const QByteArray &enciphered)
{
    const QByteArray payload = ClientDatPayload(enciphered);
    // Splitting an empty text would give one empty piece; returning here keeps the list empty for
    // an invalid block.
    if (payload.isEmpty())
        return QStringList();
    return FromGbk(payload).split(QLatin1String(kClientDatSeparator), Qt::KeepEmptyParts);
}

QByteArray EncodeClientDat(const QStringList &fourSettings, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    if (fourSettings.size() != 4)
        return fail(QStringLiteral("Client.dat holds exactly four settings, not %1")
                        .arg(fourSettings.size()));
    for (const QString &setting : fourSettings)
        if (setting.contains(QLatin1String(kClientDatSeparator)))
            return fail(QStringLiteral("a setting must not contain \"$A^$\""));
    // For example "ab$A^" followed by "x" joins to "ab$A^$A^$x", which splits into "ab" and
    // "A^$x".
    const QString joined = fourSettings.join(QLatin1String(kClientDatSeparator));
    // A setting that ends in "$A^" would split in another place when read
    // back; check the split itself rather than guessing the cases.
    if (joined.split(QLatin1String(kClientDatSeparator), Qt::KeepEmptyParts) != fourSettings)
        return fail(QStringLiteral("the settings cannot be told apart when read back "
                                   "(a setting touches the separator \"$A^$\")"));
    bool ok = false;
    const QByteArray payload = ToGbk(joined, &ok);
    if (!ok)
        return fail(QStringLiteral("a setting holds characters that GBK cannot write"));

    QByteArray block(4, '\0');
    // The length counts GBK bytes, not characters, so it can only be written after the conversion.
    qToLittleEndian<quint32>(quint32(payload.size()), block.data());
    block += payload;
    // A payload of 9 makes 13 bytes and gets 3 zeros. A block already on a multiple of 8 must get
    // none: 8 extra zeros would make ClientDatPayload refuse it.
    if (block.size() % 8 != 0)
        block.append(8 - block.size() % 8, '\0');
    if (block.size() > kClientDatMaxSize)
        return fail(QStringLiteral("the settings are too long for Client.dat (at most %1 bytes)")
                        .arg(kClientDatMaxSize));
    return DesEcb(block, true);
}

QStringList ReadClientDat(const QString &path)
{
    QFile file(path);
    // Refused before anything is read: a huge file would cost seconds and
    // memory before it proved invalid.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kClientDatMaxSize)
        return QStringList();
    return DecodeClientDat(file.read(kClientDatMaxSize));
}

bool WriteClientDat(const QString &path, const QStringList &fourSettings, QString *error)
{
    QString encodeError;
    const QByteArray bytes = EncodeClientDat(fourSettings, &encodeError);
    // Empty can only mean failure: even four empty settings encode to 16 bytes, 4 for the length
    // and 12 for the separators.
    if (bytes.isEmpty()) {
        if (error)
            *error = encodeError;
        return false;
    }
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(), so a failed open or a short write leaves the
    // previous file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace services
