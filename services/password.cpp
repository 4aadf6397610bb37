/*
 * Hashes a password's GBK form; for Chinese characters, UTF-8 bytes would give a different digest.
 */
#include "services/password.h"

#include "services/gbk.h"

#include <QCryptographicHash>

namespace services {

QString PasswordDigest(const QString &password)
{
    const QByteArray bytes = ToGbk(password);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace services
