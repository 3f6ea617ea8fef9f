#include "views/breed_text.h"

#include <QLabel>

#include "platform/settings.h"
#include "store/dm.h"
#include "store/session.h"

namespace vdl {

QString AsciiLower(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  return out;
}

QString AsciiUpper(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - ('a' - 'A'));
  return out;
}

QString BreedReferenceText(const QString& given, const QString& surname, int personId) {
  // Built in one buffer: the parent lists make one per breed they show.
  static const QLatin1String kMiddle("   "), kIdStart("       (Breed id = ");
  QString out;
  out.reserve(given.size() + surname.size() + 36);
  for (QChar c : given)
    out += c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + ('a' - 'A')) : c;
  out += kMiddle;
  for (QChar c : surname)
    out += c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - ('a' - 'A')) : c;
  out += kIdStart;
  out += QString::number(personId);
  out += QLatin1Char(')');
  return out;
}

int BreedIdOfReferenceText(const QString& text) {
  const int eq = text.lastIndexOf(QLatin1Char('='));
  if (eq < 0) return 0;
  const int start = eq + 2;
  if (start > text.size()) return 0;
  int end = text.indexOf(QLatin1Char(')'), start);
  if (end < 0) end = text.size();
  bool ok = false;
  const int id = text.mid(start, end - start).toInt(&ok);
  return ok ? id : 0;
}

QString BreedReferenceTextOf(int personId) {
  if (personId <= 0 || !DM) return QString();
  Query* q = DM->Query1;
  q->close();
  q->sql().clear();
  q->clearParams();
  q->sql() << "select * from " + PersonsTableName << QStringLiteral("where Person_id=:param1");
  q->setParam(QStringLiteral("param1"), personId);
  q->prepare();
  q->open();
  if (q->isEmpty()) return QString();
  return BreedReferenceText(q->fieldByName(QStringLiteral("Given")).asString(),
                            q->fieldByName(QStringLiteral("Surname")).asString(),
                            q->fieldByName(QStringLiteral("Person_id")).asInteger());
}

QString PersonFieldLabel(const QString& field) {
  struct Caption {
    const char* field;
    const char* english;
    const char* french;
  };
  // The labels differ from the grid titles in French ("Date de naissance"
  // beside the title "Date naissance").
  static const Caption kLabels[] = {
      {"Surname", "Designator", "Nom"},
      {"Given", "Variety", "Prénom"},
      {"Prefix", "Species", "Préfixe"},
      {"Suffix", "Clone", "Suffixe"},
      {"Nickname", "Alias", "Surnom"},
      {"Sex", "Sex", "Sexe"},
      {"Birth_date", "Year", "Date de naissance"},
      {"Birth_place", "Country", "Lieu de naissance"},
      {"Death_date", "Growth habit", "Date de décés"},
      {"Death_place", "Fruit color", "Lieu de décés"},
      {"Burial_date", "Fruit size", "Date d'inhumation"},
      {"Burial_place", "Vigor", "Lieu d'inhumation"},
      {"Afn", "Season", "Afn"},
      {"Ssn", "Breeder", "Ssn"},
      {"Reference", "Bud break", "Référence"},
      {"Change_date", "Change date", "Date modification"},
      {"Description", "Description", "Description"},
      {"Residence", "Main uses", "Résidence"},
      {"Resid_date", "Hardiness", "Dates résidence"},
      {"Resid_place", "Comment", "Lieu de résidence"},
      {"Note", "Note", "Note"},
      {"Source", "Source", "Source"},
      {"File_objet", "File", "Fichier"},
  };
  for (const Caption& c : kLabels)
    if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
      return L(QString::fromUtf8(c.english), QString::fromUtf8(c.french));
  return field;
}

void SetBreedWindowFieldLabels(QWidget* window) {
  const char* const fields[] = {"Given",       "Surname",     "Prefix",      "Suffix",
                                "Nickname",    "Sex",         "Birth_date",  "Birth_place",
                                "Death_date",  "Death_place", "Burial_date", "Burial_place",
                                "Afn",         "Ssn",         "Reference",   "Change_date",
                                "Description", "Residence",   "Resid_date",  "Resid_place",
                                "Source",      "Note"};
  for (int i = 0; i < int(std::size(fields)); ++i)
    if (auto* label = window->findChild<QLabel*>(QStringLiteral("Label%1").arg(i + 1)))
      label->setText(PersonFieldLabel(QLatin1String(fields[i])));
}

}  // namespace vdl
