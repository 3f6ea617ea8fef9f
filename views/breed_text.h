#pragma once
// How a breed is named in lists and in the breed windows, and the field
// labels of those windows.
#include <QString>
#include <array>

#include "platform/texts.h"

namespace vdl {

class FieldBound;

// Lower-case breed name + three spaces + upper-case designator (ASCII
// letters only change case) +
// "       (Breed id = " + id + ")".
QString BreedReferenceText(const QString& given, const QString& surname, int personId);

// The breed id named by a reference text (or by one of the "unknown parent"
// items): the characters from two places after the "=" up to the next ")".
// 0 when they are not a number. The marker is always at the end of the text,
// so the last "=" is the one read: a breed name holding "=" cannot mislead it.
int BreedIdOfReferenceText(const QString& text);

// Reference text of breed `personId` as stored in PERSONS, read through
// its own statement (no query moves); empty when the id is 0 or less or no such breed exists.
QString BreedReferenceTextOf(int personId);

// The warning that breed `personId` is no longer in the database.
QString BreedNotFoundText(int personId);

// The fields named by the captions Label1 to Label22 that the breed editing
// and details windows share.
const std::array<const char*, 22>& BreedWindowLabelFields();
// Binds the boxes of a breed window to the selected breed: `labelled` are
// the boxes of Label1 to Label22, `ids` those of the breed, its family and
// its pollen and seed parents.
void bindBreedWindowBoxes(const std::array<FieldBound*, 22>& labelled,
                          const std::array<FieldBound*, 4>& ids);
// Rows of a text table for those captions, Label1 first.
void addBreedWindowFieldLabels(TextTable& t);

}  // namespace vdl
