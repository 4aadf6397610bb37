/*
 * Reads the first worksheet of an .xlsx file into rows of QVariant. The file is loaded whole, its
 * zip members are unpacked into a hash by name, the shared strings are collected into a list, and
 * then the sheet's XML is walked and each value put where its cell reference points. A file that
 * cannot be opened or unpacked, or that has no sheet1, gives an empty result and, if the caller
 * passed a pointer, a text.
 */
#include "tests/components/report/xlsxreader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zlib.h>

namespace testsupport {

namespace {

// Built byte by byte, so it does not depend on the host's byte order or on alignment. The caller
// must have at + 4 within the array.
quint32 Le32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 Le16(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

// The zip's members by name, from its central directory.
QHash<QString, QByteArray> Unzip(const QByteArray &zip, QString *error)
{
    QHash<QString, QByteArray> files;
    qsizetype end = -1;
    // The end record takes 22 bytes and may be followed by a comment of up to 65535, so the search
    // runs backwards over that span: for 1000 bytes it starts at 978. Under 22 bytes the index is
    // negative and the loop does not run.
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 22 - 65535; --i) {
        if (Le32(zip, i) == 0x06054b50) {
            end = i;
            break;
        }
    }
    if (end < 0) {
        *error = QStringLiteral("no zip end record");
        return files;
    }
    const int count = Le16(zip, end + 10);
    qsizetype at = Le32(zip, end + 16);
    for (int n = 0; n < count; ++n) {
        if (at + 46 > zip.size() || Le32(zip, at) != 0x02014b50) {
            *error = QStringLiteral("broken central directory");
            return {};
        }
        const int method = Le16(zip, at + 10);
        const quint32 packed = Le32(zip, at + 20);
        const quint32 size = Le32(zip, at + 24);
        const int nameLength = Le16(zip, at + 28);
        const int extraLength = Le16(zip, at + 30);
        const int commentLength = Le16(zip, at + 32);
        const quint32 local = Le32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        // Moves to the next entry, past the fixed 46 bytes and the three variable parts; the name
        // must be read before this.
        at += 46 + nameLength + extraLength + commentLength;

        // The local header carries its own name and extra lengths, and the extra part may differ
        // from the directory's, so the start of the data is worked out from the local values.
        const qsizetype data = local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28);
        const QByteArray raw = zip.mid(data, packed);
        if (method == 0) {
            files.insert(name, raw);
            continue;
        }
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        z_stream s{};
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        s.avail_in = uInt(raw.size());
        s.next_out = reinterpret_cast<Bytef *>(out.data());
        s.avail_out = uInt(out.size());
        // Negative window bits mean raw deflate data; zip members have no zlib header.
        if (inflateInit2(&s, -MAX_WBITS) != Z_OK) {
            *error = QStringLiteral("inflate failed");
            return {};
        }
        const int rc = inflate(&s, Z_FINISH);
        inflateEnd(&s);
        if (rc != Z_STREAM_END) {
            *error = QStringLiteral("inflate of %1 failed").arg(name);
            return {};
        }
        files.insert(name, out);
    }
    return files;
}

// "C12" -> column 2, row 11 (0-based).
void CellPosition(const QString &ref, int &row, int &column)
{
    column = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        // Letters are digits 1 to 26 in base 26: AB gives 1 * 26 + 2 = 28, less 1 below for column
        // 27.
        column = column * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
    }
    column -= 1;
    row = ref.mid(i).toInt() - 1;
}

} // namespace

std::vector<std::vector<QVariant>> ReadXlsxSheet(const QString &path, QString *errorOut)
{
    QString error;
    std::vector<std::vector<QVariant>> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorOut)
            *errorOut = file.errorString();
        return rows;
    }
    const QHash<QString, QByteArray> files = Unzip(file.readAll(), &error);
    if (!error.isEmpty() || !files.contains(QStringLiteral("xl/worksheets/sheet1.xml"))) {
        if (errorOut)
            *errorOut = error.isEmpty() ? QStringLiteral("no sheet1") : error;
        return rows;
    }
    QStringList shared;
    {
        QXmlStreamReader xml(files.value(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("t") && inItem) {
                // One item may hold several t elements when its text has mixed formatting, so they
                // are joined until the item ends.
                current += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("si")) {
                shared.append(current);
                inItem = false;
            }
        }
    }
    QXmlStreamReader xml(files.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    int row = 0, column = 0;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            CellPosition(xml.attributes().value(QStringLiteral("r")).toString(), row, column);
            type = xml.attributes().value(QStringLiteral("t")).toString();
        } else if (xml.isStartElement()
                   && (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t"))) {
            const QString text = xml.readElementText();
            QVariant value;
            // Type s means that the number is an index into shared; one out of range gives an
            // empty string.
            if (type == QLatin1String("s"))
                value = shared.value(text.toInt());
            else if (type == QLatin1String("inlineStr") || type == QLatin1String("str"))
                value = text;
            else
                value = text.toDouble();
            if (row >= 0 && column >= 0) {
                // Grows on demand, so gaps left by absent cells stay invalid QVariants.
                if (int(rows.size()) <= row)
                    rows.resize(size_t(row) + 1);
                auto &cells = rows[size_t(row)];
                if (int(cells.size()) <= column)
                    cells.resize(size_t(column) + 1);
                cells[size_t(column)] = value;
            }
        }
    }
    return rows;
}

} // namespace testsupport
