#pragma once
// What every harness shares: a quiet user who answers nothing, the sample
// classifiers, and for the readers that only take paths (the exchange file's
// direct reader, the spreadsheet helper run as a process) the input written
// to a file of the right name; the others are handed the input's bytes.
#include "classifiers/ClassifierFiles.h"
#include "core/Classifiers.h"
#include "base/VedarisError.h"
#include "core/SchoolInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <new>

namespace fuzz {

using namespace vedaris;

class QuietInteraction : public SchoolInteraction {
public:
    void ShowMessage(const QString&) override {}
    bool AskYesNo(const QString&, bool defaultYes) override { return defaultYes; }
    std::optional<QString> InputText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    void ShowWait(const QString&) override {}
    void SetProgress(int) override {}
    void HideWait() override {}
    QString OpenFileName(const QString&, const QString&) override { return {}; }
    QStringList OpenFileNames(const QString&, const QString&) override { return {}; }
    void ShellOpen(const QString&, const QString&) override {}
    // A name the classifier lacks becomes its first institution, so that the
    // conversion after the question is reached too.
    std::optional<qint32> ReconcileSchool(const Classifiers& c, const QString&, const QString&, const QDate&) override
    {
        if (c.SchoolList.isEmpty())
            return std::nullopt;
        return c.SchoolList[0].Code;
    }
    bool EditSchoolAttributes(Classifiers&) override { return false; }
};

// The process-wide set-up, made on the first input: an application object,
// a scratch folder that is also the current one (reports are written there)
// and the sample classifiers.
struct World {
    World()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        App = new QCoreApplication(argc, argv);
        QDir::setCurrent(Scratch.path());
        ColumnVisibility columns;
        QuietInteraction ui;
        C = LoadClassifiers(QStringLiteral(VEDARIS_SOURCE_DIR "/Files/"), ui, columns);
    }
    QCoreApplication* App;
    QTemporaryDir Scratch;
    Classifiers C;

    // Writes the input to a file of that name in the scratch folder, for a reader that takes only a path.
    QString Input(const uint8_t* data, size_t size, const QString& name) const
    {
        const QString path = Scratch.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            abort();
        return path;
    }
};

inline World& TheWorld()
{
    static World world;
    return world;
}

// Runs a reader: a refusal is the reader's right answer to a broken file.
template <class F>
void Expect(F run)
{
    try {
        run();
    } catch (const VedarisError&) {
    }
}

} // namespace fuzz
