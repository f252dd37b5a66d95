#pragma once

#include "base/UserInteraction.h"

#include <QDate>
#include <QString>

#include <optional>

namespace vedaris {

struct Classifiers;

// The person, also asked about the institutions of the register: what the
// reading of files from elsewhere and the start-up need besides the general
// questions. The desktop program, the command-line tool and the tests each
// answer these their own way.
class SchoolInteraction : public UserInteraction {
public:
    // An institution name the classifier lacks, met while reading a file from
    // elsewhere: the code of the name the user picks in its place, or nothing
    // when the user breaks off ("Прервать"). Offered are the names in force on
    // `issued`, or all names when it is no date.
    virtual std::optional<qint32> ReconcileSchool(const Classifiers& classifiers, const QString& name,
                                                  const QString& issueText, const QDate& issued) = 0;

    // The attributes dialog at start-up when the attributes file is missing.
    // Returns false when the user cancels; on true the attributes are stored.
    virtual bool EditSchoolAttributes(Classifiers& classifiers) = 0;
};

} // namespace vedaris
