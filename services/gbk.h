#pragma once
// GBK text, as the system's files and digests use it ("Client.dat", password
// digests, pinyin initials).
//
// Qt's ICU-backed codec is used when it exists (QStringDecoder("GBK")), glibc
// iconv otherwise.

#include <QByteArray>
#include <QString>

namespace services {

// The GBK bytes of a text. A character that GBK cannot write becomes '?'
// and makes *ok false.
QByteArray ToGbk(const QString &text, bool *ok = nullptr);
// The text of GBK bytes. Bytes that are not GBK become U+FFFD and make *ok false.
QString FromGbk(const QByteArray &bytes, bool *ok = nullptr);

} // namespace services

namespace services::detail {
// The two ways behind ToGbk / FromGbk, open for the tests. The Qt way
// returns false when Qt has no GBK codec.
bool ToGbkQt(const QString &text, QByteArray *bytes, bool *ok);
bool FromGbkQt(const QByteArray &bytes, QString *text, bool *ok);
QByteArray ToGbkIconv(const QString &text, bool *ok);
QString FromGbkIconv(const QByteArray &bytes, bool *ok);
} // namespace services::detail
