#pragma once
// The connection settings file "Client.dat".
//
// The file is one DES-ECB enciphered block (no IV, no chaining). Deciphered:
// a 4-byte little-endian payload length L, L bytes of GBK payload, zero
// padding up to a multiple of 8. The payload is the four settings joined by
// "$A^$": server, login name, password, database name.
//
// The DES key comes from the key text "t6wb3nqe": eight zero bytes, byte i of
// the text XORed into key byte i mod 8, then every key byte taken with its
// bits in reverse order (as the d3des key schedule reads a key).
//
// The program only reads the file; the database-creation tool writes it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace services {

inline constexpr const char *kClientDatKeyText = "t6wb3nqe";
inline constexpr const char *kClientDatSeparator = "$A^$";
inline constexpr const char *kClientDatFileName = "Client.dat";

// The 8-byte DES key (in standard DES byte order) made from a key text by the
// rule above.
QByteArray DesKeyFromText(const QByteArray &keyText);
// DES-ECB with a raw 8-byte key over whole 8-byte blocks. Returns an empty
// array when the key is not 8 bytes or the data is not a multiple of 8.
QByteArray DesEcbWithKey(const QByteArray &data, const QByteArray &key, bool encrypt);
// DES-ECB with the key of "Client.dat".
QByteArray DesEcb(const QByteArray &data, bool encrypt);

// The deciphered block to the payload bytes: empty unless n is a multiple of
// 8 and 0 < L <= n - 4 and n < L + 12.
QByteArray ClientDatPayload(const QByteArray &enciphered);
// The file's bytes to the settings pieces ("$A^$"-separated GBK text); empty
// when the block is not valid or larger than kClientDatMaxSize. The number of pieces is not checked here.
QStringList DecodeClientDat(const QByteArray &enciphered);
// Four settings to the file's bytes. Fails (empty result, *error set) unless
// there are exactly four settings, they split back into the same four (none
// holds "$A^$" or runs into it, like a setting ending in "$A^"), all are
// GBK text and the file stays within kClientDatMaxSize.
QByteArray EncodeClientDat(const QStringList &fourSettings, QString *error = nullptr);

// The largest settings file that is read: four settings take a few hundred
// bytes, so a larger file is refused before it is deciphered.
inline constexpr qint64 kClientDatMaxSize = 64 * 1024;

// Reads a settings file: its pieces, or an empty list when the file is
// missing, unreadable, larger than kClientDatMaxSize or not valid.
QStringList ReadClientDat(const QString &path);
// Writes a settings file (atomically). False with *error set on failure.
bool WriteClientDat(const QString &path, const QStringList &fourSettings, QString *error);

} // namespace services

// The main entry points are also reachable without the namespace, like the
// other services globals.
using services::DesEcb;
using services::ReadClientDat;
using services::WriteClientDat;
