/*
 * Converts between QString and GBK bytes, with Qt's codec first and iconv as the fallback. ToGbk
 * and FromGbk try the Qt function, whose return value says only whether the codec exists; bad
 * characters are reported through ok. Where a whole text cannot be encoded in one go,
 * encodeByCodePoint repeats the work piece by piece, so that one bad character costs one '?' and
 * the rest survives.
 */
#include "services/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <iconv.h>

namespace services::detail {

namespace {

// Encodes one code point (one or two UTF-16 units) alone.
template <typename Encode>
QByteArray encodeByCodePoint(const QString &text, Encode encodeOne, bool *ok)
{
    QByteArray out;
    bool good = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        // A surrogate pair must reach the encoder whole, as its halves mean nothing alone. An
        // unpaired half stays a piece of length 1.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        QByteArray piece;
        if (encodeOne(QStringView(text).mid(i, len), &piece)) {
            out += piece;
        } else {
            out += '?';
            good = false;
        }
        // The loop header adds the other 1, so a pair advances i by 2 in total.
        i += len - 1;
    }
    if (ok)
        *ok = good;
    return out;
}

// Converts in one go and stops at the first bad or cut-off sequence, returning what was converted
// until then with ok false. Both callers pass one character at a time and drop the bytes when ok
// is false. Empty input gives empty output and ok true.
QByteArray iconvRun(const char *to, const char *from, const QByteArray &in, bool *ok)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        if (ok)
            *ok = false;
        return QByteArray();
    }
    // A first guess that the E2BIG branch corrects: a two-byte GBK character gets 2 * 2 + 16 = 20
    // bytes.
    QByteArray out(in.size() * 2 + 16, Qt::Uninitialized);
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    bool good = true;
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1))
            continue;
        // iconv has already moved its pointers past what it converted, so the loop goes on from
        // there. resize may move the buffer, which is why outPtr is rebuilt from its offset.
        if (errno == E2BIG) {
            const qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = size_t(out.size() - used);
            continue;
        }
        good = false;
        break;
    }
    out.resize(outPtr - out.data());
    iconv_close(cd);
    if (ok)
        *ok = good;
    return out;
}

} // namespace

// False means that Qt has no GBK codec, and then bytes and ok are left untouched for the fallback
// to fill. A text with characters outside GBK still returns true.
bool ToGbkQt(const QString &text, QByteArray *bytes, bool *ok)
{
    QStringEncoder probe("GBK", QStringConverter::Flag::Stateless);
    if (!probe.isValid())
        return false;
    // encode() converts only when its result is turned into a QByteArray, so this must be stored
    // before hasError() is asked.
    QByteArray whole = probe.encode(text);
    if (!probe.hasError()) {
        *bytes = whole;
        if (ok)
            *ok = true;
        return true;
    }
    *bytes = encodeByCodePoint(
        text,
        [](QStringView piece, QByteArray *out) {
            // A new encoder for each piece, so that hasError() speaks of this piece alone and not
            // of an earlier one.
            QStringEncoder one("GBK", QStringConverter::Flag::Stateless);
            *out = one.encode(piece);
            return !one.hasError();
        },
        ok);
    return true;
}

bool FromGbkQt(const QByteArray &bytes, QString *text, bool *ok)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    *text = decoder.decode(bytes);
    if (ok)
        *ok = !decoder.hasError();
    return true;
}

QByteArray ToGbkIconv(const QString &text, bool *ok)
{
    return encodeByCodePoint(
        text,
        [](QStringView piece, QByteArray *out) {
            bool good = false;
            *out = iconvRun("GBK", "UTF-8", piece.toUtf8(), &good);
            return good;
        },
        ok);
}

QString FromGbkIconv(const QByteArray &bytes, bool *ok)
{
    // Decode byte by byte groups: a lead byte 0x81..0xFE takes the next byte.
    QString out;
    bool good = true;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar c = uchar(bytes.at(i));
        // The bytes D6 D0 41 are taken as a pair and then a single byte. A lead byte at the very
        // end stays alone, fails in iconv and becomes U+FFFD; an invalid pair becomes one U+FFFD
        // for both bytes.
        const qsizetype len = (c >= 0x81 && c <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
        bool pieceOk = false;
        const QByteArray utf8 = iconvRun("UTF-8", "GBK", bytes.mid(i, len), &pieceOk);
        if (pieceOk) {
            out += QString::fromUtf8(utf8);
        } else {
            out += QChar(QChar::ReplacementCharacter);
            good = false;
        }
        i += len;
    }
    if (ok)
        *ok = good;
    return out;
}

} // namespace services::detail

namespace services {

QByteArray ToGbk(const QString &text, bool *ok)
{
    QByteArray bytes;
    if (detail::ToGbkQt(text, &bytes, ok))
        return bytes;
    return detail::ToGbkIconv(text, ok);
}

QString FromGbk(const QByteArray &bytes, bool *ok)
{
    QString text;
    if (detail::FromGbkQt(bytes, &text, ok))
        return text;
    return detail::FromGbkIconv(bytes, ok);
}

} // namespace services
