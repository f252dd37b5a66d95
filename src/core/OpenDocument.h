#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vedaris {

// The one open document file. Record lines are kept as their Windows-1251
// bytes: a million records fit in about the size of the file.
struct OpenDocument {
    QList<QByteArray> DiplomList;  // record lines in file order
    QList<QByteArray> DocKeys;     // duplicate-detection key of each record, parallel to DiplomList
    bool ListsCreated = false;
    QString CurrentFileName;       // empty while no file is open
    bool Modified = false;
    QString DisplayName;           // the name the caption shows

    bool IsOpen() const { return !CurrentFileName.isEmpty(); }
    // New, Open and the legacy import start with fresh empty lists.
    void CreateLists();
};

// "Ведарис" with no file open, "Ведарис - \"name\"" with one.
QString WindowCaption(const OpenDocument& doc);
// Status panel 0: "Записей: n", empty for an empty list.
QString RecordCountText(const OpenDocument& doc);

} // namespace vedaris
