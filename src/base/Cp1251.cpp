/*
 * Converts between Windows-1251 bytes, UTF-16 text and UTF-8, and maps letter case on the bytes
 * themselves. The conversions share one set of lookup tables, built on first use by decoding each
 * of the 256 byte values and inverting the result. EnsureAvailable has to succeed before they are
 * relied on, since they read the tables without looking at Valid. Encoding goes back through an
 * array for low code points and a hash for the rest; TryEncode tells where it stopped, and Encode
 * turns that into an exception. IsUtf8 stands apart and asks Qt's own decoder.
 */
#include "base/Cp1251.h"

#include <QStringDecoder>

#include <algorithm>

#include "base/VedarisError.h"

#include <QHash>
#include <QStringDecoder>

#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace vedaris::cp1251 {
namespace {

struct Tables {
    // Stays false on each early return of the constructor, so a partly filled set is not taken for
    // a usable one.
    bool Valid = false;
    std::array<char16_t, 256> ToUnicode{};
    std::array<std::array<char, 4>, 256> Utf8{}; // the bytes, zero-padded
    std::array<unsigned char, 256> Utf8Length{};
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
            // Keeps the bound that WriteUtf8 and the buffer size in AppendUtf8 are built on.
            if (u8.size() > MaxUtf8PerByte)
                return;
            Utf8Length[b] = static_cast<unsigned char>(u8.size());
            for (qsizetype k = 0; k < u8.size(); ++k)
                Utf8[b][k] = u8.at(k);
            FromUnicode.insert(ToUnicode[b], static_cast<unsigned char>(b));
        }
        // -1 marks a character without a byte; 0 cannot, being the byte of U+0000. The entries are
        // qint16 to hold -1 beside 0 to 255.
        FromLow.fill(-1);
        for (int b = 0; b < 256; ++b)
            if (ToUnicode[b] < FromLow.size())
                FromLow[ToUnicode[b]] = qint16(b);
        // A second pass, because a letter's other case may have a higher byte: "А" is 0xC0 and its
        // lower case 0xE0, so the hash must be complete first.
        for (int b = 0; b < 256; ++b) {
            const QChar c(ToUnicode[b]);
            const auto lower = FromUnicode.constFind(c.toLower().unicode());
            const auto upper = FromUnicode.constFind(c.toUpper().unicode());
            Lower[b] = lower != FromUnicode.constEnd() ? *lower : static_cast<unsigned char>(b);
            Upper[b] = upper != FromUnicode.constEnd() ? *upper : static_cast<unsigned char>(b);
        }
        // The hash keeps one entry per character, so two bytes that decoded alike would leave it
        // below 256 and the set invalid.
        Valid = FromUnicode.size() == 256;
    }
};

const Tables& T()
{
    // Built on the first call, and only once even when several threads arrive together.
    static const Tables tables;
    return tables;
}

bool OneToOne()
{
    // A copy, since sorting brings equal characters side by side but loses which byte each belongs
    // to.
    std::array<char16_t, 256> sorted = T().ToUnicode;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

} // namespace

void EnsureAvailable()
{
    if (!T().Valid)
        throw VedarisError(u"Кодировка Windows-1251 недоступна в этой сборке Qt: работа невозможна."_s);
}

bool DecodesOneToOne()
{
    static const bool oneToOne = OneToOne();
    return oneToOne;
}

QString Decode(QByteArrayView bytes)
{
    const Tables& t = T();
    QString s(bytes.size(), Qt::Uninitialized);
    QChar* out = s.data();
    // char may be signed: without the cast, byte 0xE0 would become index -32.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(t.ToUnicode[static_cast<unsigned char>(bytes[i])]);
    return s;
}

void DecodeInto(QString& text, QByteArrayView bytes)
{
    const Tables& t = T();
    text.resize(bytes.size());
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(t.ToUnicode[static_cast<unsigned char>(bytes[i])]);
}

char* WriteUtf8(char* out, QByteArrayView bytes)
{
    const Tables& t = T();
    const auto put = [&](char c) {
        const auto b = static_cast<unsigned char>(c);
        // A fixed 4-byte copy avoids a loop over the length; the next character overwrites the
        // padding. For two 3-byte characters the second copy starts at 3 and ends at 7, which is
        // the one byte beyond 3 * 2 that the caller must provide.
        std::memcpy(out, t.Utf8[b].data(), 4);
        out += t.Utf8Length[b];
    };
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        // The mask tests the high bit of all eight bytes at once, so one non-ASCII byte sends the
        // whole group through the tables.
        if (!(word & 0x8080808080808080ULL)) { // ASCII is the same in UTF-8
            std::memcpy(out, &word, 8);
            out += 8;
            continue;
        }
        for (int k = 0; k < 8; ++k)
            put(p[k]);
    }
    for (; p < end; ++p)
        put(*p);
    return out;
}

void AppendUtf8(QByteArray& out, QByteArrayView bytes)
{
    const qsizetype old = out.size();
    // Room for the worst case first, cut back below to what was written. `bytes` must not point
    // into `out`, whose storage may move here.
    out.resize(old + MaxUtf8PerByte * bytes.size() + 1);
    char* const begin = out.data();
    out.truncate(WriteUtf8(begin + old, bytes) - begin);
}

int ByteOf(QChar c)
{
    const Tables& t = T();
    if (c.unicode() < t.FromLow.size())
        return t.FromLow[c.unicode()];
    const auto it = t.FromUnicode.constFind(c.unicode());
    return it == t.FromUnicode.constEnd() ? -1 : int(*it);
}

// One UTF-16 unit gives one byte, so `out` gets its final size at once. On failure it keeps that
// size, but only the bytes before the returned position are set, and the caller must not use the
// rest.
qsizetype TryEncode(QStringView text, QByteArray& out)
{
    const Tables& t = T();
    out.resize(text.size());
    char* p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) { // ASCII is the same in Windows-1251
            p[i] = char(u);
            continue;
        }
        const int b = u < t.FromLow.size() ? t.FromLow[u] : ByteOf(text[i]);
        if (b < 0)
            return i;
        p[i] = char(b);
    }
    return -1;
}

bool Encodable(QStringView text)
{
    const Tables& t = T();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && (u < t.FromLow.size() ? t.FromLow[u] : ByteOf(c)) < 0)
            return false;
    }
    return true;
}

QByteArray Encode(QStringView text, const QString& where)
{
    QByteArray out;
    const qsizetype bad = TryEncode(text, out);
    // Position 0 is a failure too; only -1 means success. Both values go into one arg call, so a
    // "%2" inside `where` is not replaced.
    if (bad >= 0)
        throw VedarisError(u"%1: символ %2 нельзя записать в кодировке Windows-1251."_s
                               .arg(where, CharacterAt(text, bad)));
    return out;
}

// `i` must lie inside the text. The code is padded to four hex digits: "µ" shows as U+00B5.
QString CharacterAt(QStringView text, qsizetype i)
{
    // A character beyond the Basic Multilingual Plane is a surrogate pair: shown whole.
    char32_t code = text[i].unicode();
    qsizetype length = 1;
    // TryEncode stops at the first half of a pair, which is the half expected here: D83D followed
    // by DE00 gives 1F600. A lone half is shown by its own code.
    if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text[i], text[i + 1]);
        length = 2;
    }
    return u"\"%1\" (U+%2)"_s
        .arg(text.sliced(i, length).toString(), QString::number(code, 16).toUpper().rightJustified(4, u'0'));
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

bool IsLower(QByteArrayView bytes)
{
    const Tables& t = T();
    for (char c : bytes)
        if (t.Lower[static_cast<unsigned char>(c)] != static_cast<unsigned char>(c))
            return false;
    return true;
}

bool IsUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a QString, so this unused text is what
    // makes hasError() meaningful.
    const QString text = utf8.decode(bytes);
    (void)text;
    return !utf8.hasError();
}

} // namespace vedaris::cp1251
