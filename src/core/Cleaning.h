#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The cleaning of the text fields: the characters a register never holds go,
// blanks are tidied, and the specialty fields are capitalised.
namespace vedaris {

struct Classifiers;
struct FillReport;
class OpenDocument;
class UserInteraction;

QByteArray CleanText(QByteArrayView text, bool capitalise);
// True exactly when CleanText would change the text; it allocates nothing,
// so the error check of a million records cleans only the few that need it.
bool NeedsCleaning(QByteArrayView text, bool capitalise);

// Cleans the text fields of every record, then refills (logic of ErrorCheckClick).
FillReport ErrorCheck(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui);

} // namespace vedaris
