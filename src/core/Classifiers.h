#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>


namespace vedaris {

// The literals of the program's texts, u"..."_s, in every file of the namespace.
using namespace Qt::StringLiterals;

// One institution name valid from a date. All names an institution has borne
// share one Group.
struct TSchoolInfo {
    qint32 Code = 0;
    qint32 Group = 0;
    QDate ValidFrom;
    QString Name;
};

// The institution classifier in file order. It is read once and never changed,
// so the lookups by code and group are indexed when it is built: a grid fill of
// a million records asks them for every record.
class SchoolTable {
public:
    SchoolTable() = default;
    explicit SchoolTable(QList<TSchoolInfo> entries);

    const QList<TSchoolInfo>& Entries() const { return List; }
    qsizetype size() const { return List.size(); }
    bool isEmpty() const { return List.isEmpty(); }
    const TSchoolInfo& operator[](qsizetype i) const { return List[i]; }
    auto begin() const { return List.cbegin(); }
    auto end() const { return List.cend(); }

    // The first entry with this code, or nullptr.
    const TSchoolInfo* FirstOfCode(qint32 code) const;
    // The entries of a group, in list order.
    const QList<qsizetype>& GroupMembers(qint32 group) const;
    // The code of the first entry whose name is exactly `name`, or -1.
    qint32 CodeOfName(const QString& name) const;

private:
    QList<TSchoolInfo> List;
    QHash<qint32, qsizetype> ByCode;
    QHash<qint32, QList<qsizetype>> ByGroup;
    QHash<QString, qint32> ByName;
};

// The reference data loaded at start-up; passed by reference to everyone who needs it.
struct Classifiers {
    QString FilesFolder; // with a closing '/'
    QStringList LevelNames;
    QStringList DocTypeNames;
    SchoolTable SchoolList;
    qint32 CurrentSchoolCode = 1;
    qint32 CurrentYear = 2007;

    QString PathOf(const QString& baseName) const; // FilesFolder + ClassifierPrefix + baseName
};

inline const QString ClassifierPrefix = u"MEKO"_s;

// Visibility of the 16 grid columns, in column-position order.
using ColumnVisibility = std::array<bool, 16>;
constexpr ColumnVisibility AllColumnsVisible() { ColumnVisibility v{}; v.fill(true); return v; }

// The name shown for an institution code that SchoolList lacks.
inline const QString NotInClassifierText = u"Нет в классификаторе."_s;

QString SchoolNameOf(const SchoolTable& schools, qint32 code);
qint32 SchoolCodeOf(const SchoolTable& schools, const QString& name);

int DocTypeIndex(const QStringList& docTypeNames, const QString& text);
QString DocTypeNameOf(const QStringList& docTypeNames, const QString& text);

// The entry of a code in a classifier array, or nullptr when the code is not an index of it.
const QString* NameAtCode(const QStringList& names, QByteArrayView codeText);

} // namespace vedaris
