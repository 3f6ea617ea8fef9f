/*
 * Formats a breed as the one-line reference text the parent lists show, and reads the breed id
 * back out of such a text; BreedReferenceTextOf reads the breed first and then formats it. One
 * list of 22 field names drives both the binding of a breed window's boxes and its caption rows,
 * so index i always pairs Label(i+1), the i-th box and the i-th field.
 */
#include "views/breed_text.h"

#include <QLabel>

#include "dbcontrols/dbcontrols.h"
#include "platform/settings.h"
#include "platform/text_case.h"
#include "store/breeds.h"
#include "store/dm.h"
#include "store/schema.h"
#include "store/session.h"
#include "views/vocabulary.h"

namespace vdl {

QString BreedReferenceText(const QString& given, const QString& surname, int personId) {
  // Built in one buffer: the parent lists make one per breed they show.
  static const QLatin1String kMiddle("   "), kIdStart("       (Breed id = ");
  QString out;
  out.reserve(given.size() + surname.size() + 36);
  out += asciiLower(given);
  out += kMiddle;
  out += asciiUpper(surname);
  out += kIdStart;
  out += QString::number(personId);
  out += QLatin1Char(')');
  return out;
}

int BreedIdOfReferenceText(const QString& text) {
  const int eq = text.lastIndexOf(QLatin1Char('='));
  if (eq < 0) return 0;
  // Two places on skips the = and the space after it. In "(Breed id = 12)" the read starts at 1
  // and stops at ), which gives 12. With no ) the rest of the text is read. A text ending at =
  // fails the check below, and one ending in "= " leaves an empty string; both yield 0.
  const int start = eq + 2;
  if (start > text.size()) return 0;
  int end = text.indexOf(QLatin1Char(')'), start);
  if (end < 0) end = text.size();
  bool ok = false;
  const int id = text.mid(start, end - start).toInt(&ok);
  return ok ? id : 0;
}

QString BreedReferenceTextOf(int personId) {
  // No read is made for an id of 0 or less, or while there is no data module.
  if (personId <= 0 || !DM) return QString();
  const BreedSummary b = ReadBreed(*DM, personId);
  if (!b.found) return QString();
  return BreedReferenceText(b.given, b.surname, b.id);
}

const std::array<const char*, 22>& BreedWindowLabelFields() {
  static const std::array<const char*, 22> fields = {
      "Given",       "Surname",     "Prefix",      "Suffix",     "Nickname",    "Sex",
      "Birth_date",  "Birth_place", "Death_date",  "Death_place", "Burial_date", "Burial_place",
      "Afn",         "Ssn",         "Reference",   "Change_date", "Description", "Residence",
      "Resid_date",  "Resid_place", "Source",      "Note"};
  return fields;
}

void bindBreedWindowBoxes(const std::array<FieldBound*, 22>& labelled,
                          const std::array<FieldBound*, 4>& ids) {
  const auto& fields = BreedWindowLabelFields();
  // labelled must follow the order of BreedWindowLabelFields. Every box is bound to DataSource4,
  // so DM must exist.
  for (size_t i = 0; i < fields.size(); ++i)
    labelled[i]->bind(DM->DataSource4, QLatin1String(fields[i]));
  const char* const idFields[] = {"Person_id", "Famc", "Father_id", "Mother_id"};
  for (size_t i = 0; i < ids.size(); ++i) ids[i]->bind(DM->DataSource4, QLatin1String(idFields[i]));
}

void addBreedWindowFieldLabels(TextTable& t) {
  static const char* const names[22] = {
      "Label1",  "Label2",  "Label3",  "Label4",  "Label5",  "Label6",  "Label7",  "Label8",
      "Label9",  "Label10", "Label11", "Label12", "Label13", "Label14", "Label15", "Label16",
      "Label17", "Label18", "Label19", "Label20", "Label21", "Label22"};
  const auto& fields = BreedWindowLabelFields();
  // Label1 gets Given, and so on down to Label22, which gets Note.
  for (size_t i = 0; i < fields.size(); ++i) addFieldLabels(t, {{names[i], fields[i]}});
}

QString BreedNotFoundText(int personId) {
  return L(QStringLiteral("Person id  N°  %1 not found anymore in the database").arg(personId),
           QStringLiteral("La personne N°  %1 n'a pas été trouvée dans la base de données")
               .arg(personId));
}

}  // namespace vdl
