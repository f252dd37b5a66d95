#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Windows-1251: the single code page of every file the program reads or writes.
// The tables are taken once from Qt's own "windows-1251" decoder; nothing here is
// a hand-written code table.
namespace vedaris::cp1251 {

// Throws VedarisError when this Qt build cannot decode Windows-1251 at all.
void EnsureAvailable();

QString Decode(QByteArrayView bytes);
// The same into `text`, whose room is kept from one call to the next.
void DecodeInto(QString& text, QByteArrayView bytes);
// Every byte decodes to a character of its own, so distinct bytes are distinct texts.
bool DecodesOneToOne();
void AppendUtf8(QByteArray& out, QByteArrayView bytes);

// No character of Windows-1251 takes more than 3 bytes in UTF-8.
constexpr qsizetype MaxUtf8PerByte = 3;
// Writes the UTF-8 of `bytes` at `out` and returns the end of what it wrote.
// `out` must have room for MaxUtf8PerByte * bytes.size() + 1 bytes: every
// character is stored as a whole word of 4 bytes, of which only its own count.
char* WriteUtf8(char* out, QByteArrayView bytes);

// The byte of a character, or -1 when Windows-1251 cannot hold it.
int ByteOf(QChar c);
// Encodes text; returns the position of the first character Windows-1251 cannot
// hold, or -1 when the whole text was encoded.
qsizetype TryEncode(QStringView text, QByteArray& out);
// The character at `i` for a message: itself in quotes and its code, "\"😀\" (U+1F600)".
QString CharacterAt(QStringView text, qsizetype i);
// Whether Windows-1251 holds every character of the text.
bool Encodable(QStringView text);
// Encodes text or throws VedarisError naming `where` and the offending character.
QByteArray Encode(QStringView text, const QString& where);

// Case mapping by Windows-1251's own letters: a letter whose other case
// Windows-1251 lacks (µ, say) stays as it is.
unsigned char ToLower(unsigned char b);
unsigned char ToUpper(unsigned char b);
QByteArray Lower(QByteArrayView bytes);
// True when Lower would give the bytes back unchanged.
bool IsLower(QByteArrayView bytes);

// Whether the bytes are well-formed UTF-8. Windows-1251 Cyrillic almost never
// is by chance, so a file that is, and holds more than ASCII, was written as UTF-8.
bool IsUtf8(QByteArrayView bytes);

} // namespace vedaris::cp1251
