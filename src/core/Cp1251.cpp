/*
 * Converts between Windows-1251 bytes and Unicode, and changes case directly on the bytes.
 * Everything reads one set of tables, built from Qt's decoder on first use. When the decoder is
 * missing the tables stay unfilled and only EnsureAvailable tests for that, so it has to succeed
 * before the other functions are relied on.
 */
#include "core/Cp1251.h"

#include "core/VedarisError.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace vedaris::cp1251 {
namespace {

struct Tables {
    bool Valid = false;
    std::array<char16_t, 256> ToUnicode{};
    std::array<std::array<char, 4>, 256> Utf8{}; // [0] = length, then the bytes
    std::array<unsigned char, 256> Lower{};
    std::array<unsigned char, 256> Upper{};
    QHash<char16_t, unsigned char> FromUnicode;
    // Direct lookup for the Latin and Cyrillic blocks, where almost every
    // character of a register lies; the rest (dashes, quotes, №) goes through the hash.
    std::array<qint16, 0x500> FromLow{};

    Tables()
    {
        QStringDecoder decoder("windows-1251");
        if (!decoder.isValid())
            return;
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            if (s.size() != 1)
                return;
            ToUnicode[b] = s.at(0).unicode();
            const QByteArray u8 = s.toUtf8();
            Utf8[b][0] = char(u8.size());
            // Three bytes are enough for a single UTF-16 unit and fill the slots after the length:
            // byte 0xC0 (U+0410) is stored as 2, 0xD0, 0x90.
            for (qsizetype k = 0; k < u8.size() && k < 3; ++k)
                Utf8[b][k + 1] = u8.at(k);
            FromUnicode.insert(ToUnicode[b], static_cast<unsigned char>(b));
        }
        // -1 marks characters without a byte; 0 could not, being the byte of U+0000. Hence qint16,
        // which holds -1 beside 0 to 255.
        FromLow.fill(-1);
        for (int b = 0; b < 256; ++b)
            if (ToUnicode[b] < FromLow.size())
                FromLow[ToUnicode[b]] = qint16(b);
        // Runs after FromUnicode is complete, since a letter's other case may have a higher byte.
        // A byte whose other case is not in the code page maps to itself: 0xB5 (µ) has its capital
        // at U+039C, so Upper keeps 0xB5.
        for (int b = 0; b < 256; ++b) {
            const QChar c(ToUnicode[b]);
            const auto lower = FromUnicode.constFind(c.toLower().unicode());
            const auto upper = FromUnicode.constFind(c.toUpper().unicode());
            Lower[b] = lower != FromUnicode.constEnd() ? *lower : static_cast<unsigned char>(b);
            Upper[b] = upper != FromUnicode.constEnd() ? *upper : static_cast<unsigned char>(b);
        }
        // Fewer than 256 keys would mean two bytes share a character, and encoding could not
        // restore the byte decoded.
        Valid = FromUnicode.size() == 256;
    }
};

const Tables& T()
{
    // Initialisation of a local static is thread-safe, so the first call may come from several
    // threads at once.
    static const Tables tables;
    return tables;
}

} // namespace

void EnsureAvailable()
{
    if (!T().Valid)
        throw VedarisError(QStringLiteral("Кодировка Windows-1251 недоступна в этой сборке Qt: работа невозможна."));
}

QString Decode(QByteArrayView bytes)
{
    const Tables& t = T();
    QString s(bytes.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(t.ToUnicode[static_cast<unsigned char>(bytes[i])]);
    return s;
}

void AppendUtf8(QByteArray& out, QByteArrayView bytes)
{
    const Tables& t = T();
    for (char c : bytes) {
        const auto& u = t.Utf8[static_cast<unsigned char>(c)];
        if (u[0] == 1)
            out.append(u[1]);
        else
            out.append(u.data() + 1, u[0]);
    }
}

int ByteOf(QChar c)
{
    const Tables& t = T();
    // Final for this range: a -1 here needs no look in the hash. U+0416 is answered here with
    // 0xC6, while U+2116 (№) goes on to the hash.
    if (c.unicode() < t.FromLow.size())
        return t.FromLow[c.unicode()];
    const auto it = t.FromUnicode.constFind(c.unicode());
    return it == t.FromUnicode.constEnd() ? -1 : int(*it);
}

// Returns the index of the first character that has no byte, or -1 when all were encoded. After a
// failure out has its full length, but only the bytes before that index are set.
qsizetype TryEncode(QStringView text, QByteArray& out)
{
    out.resize(text.size());
    char* p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) { // ASCII is the same in Windows-1251
            p[i] = char(u);
            continue;
        }
        const int b = ByteOf(text[i]);
        if (b < 0)
            return i;
        p[i] = char(b);
    }
    return -1;
}

QByteArray Encode(QStringView text, const QString& where)
{
    QByteArray out;
    const qsizetype bad = TryEncode(text, out);
    if (bad >= 0) {
        const QChar c = text[bad];
        // One arg call fills all three places, so a "%2" inside where is not taken for a
        // placeholder. The code is padded to four digits: é shows as U+00E9.
        throw VedarisError(QStringLiteral("%1: символ \"%2\" (U+%3) нельзя записать в кодировке Windows-1251.")
                               .arg(where, QString(c), QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
    }
    return out;
}

unsigned char ToLower(unsigned char b) { return T().Lower[b]; }
unsigned char ToUpper(unsigned char b) { return T().Upper[b]; }

QByteArray Lower(QByteArrayView bytes)
{
    const Tables& t = T();
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(t.Lower[static_cast<unsigned char>(bytes[i])]);
    return out;
}

} // namespace vedaris::cp1251
