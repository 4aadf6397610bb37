#pragma once
// The password digest: MD5 (RFC 1321) of the password text's
// GBK bytes, as 32 lower-case hexadecimal digits. The empty password has the
// digest of the empty text.

#include <QString>

namespace services {
QString PasswordDigest(const QString &password);
} // namespace services

using services::PasswordDigest;
