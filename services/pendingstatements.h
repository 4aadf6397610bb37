#pragma once
// Pending statements: SQL handed to a workstation in "Load.dat" beside the
// program, run once after the next sign-in and removed from the file.
//
// "Load.dat" is XML: a root of any name whose child elements each hold one
// statement as Base64 of its GBK bytes (line breaks and indentation allowed).
// The children run in document order.

#include <QByteArray>
#include <QString>

inline constexpr const char *kPendingStatementsFileName = "Load.dat";

// Base64 to bytes. Every whitespace character is ignored, so a text split
// over lines (CR LF or LF) or indented decodes like one line.
QByteArray Base64Decode(const QString &text);

// A copy of the bytes with each byte XORed with the low byte of `key`.
QByteArray XorBytes(int key, const QByteArray &bytes);

// Base64Decode, then XorBytes with `key`, then the GBK bytes as text.
QString Base64DecodeXor(const QString &text, int key);

// Runs the statements of "Load.dat" on MainConnection, each once, in document
// order. Each child is removed and the file saved after its statement ran, so
// a program that stops midway does not run the earlier ones again. A failing
// statement is removed like the others; nothing is shown. A missing file or
// one that is not XML is left alone.
void ApplyPendingSql();
