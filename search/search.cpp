/*
 * Turns what was typed in the search boxes into a SQL condition with named parameters, and runs it
 * on the breed table. BuildSearchCondition walks the two ranges and kSearchArgumentTable in a
 * fixed order. For each range or argument that counts, it adds one condition and its bound values.
 * OpenSearch then gives a query the statement made from that condition and the order clause from
 * SearchOrderClause.
 */
#include "search/search.h"

#include "store/dataset.h"
#include "store/engine.h"
#include "store/session.h"

namespace vdl {

// One entry per argument, in the order of its edit box number. Each entry holds the box, the field
// searched, the LIKE condition with its named parameter and that parameter's name. It also holds
// the echo and caption labels the search page places for it.
const std::array<SearchArgument, kSearchArguments> kSearchArgumentTable = {{
    {"Edit_1", "Given", "given like :param1 ", "param1", "Label50", "Label1"},
    {"Edit_2", "Surname", "surname like :param2 ", "param2", "Label51", "Label2"},
    {"Edit_3", "Prefix", "prefix like :param3 ", "param3", "Label52", "Label8"},
    {"Edit_4", "Suffix", "suffix like :param4 ", "param4", "Label53", "Label9"},
    {"Edit_5", "Nickname", "nickname like :param5 ", "param5", "Label54", "Label10"},
    {"Edit_6", "Sex", "sex like :param6 ", "param6", "Label55", "Label11"},
    {"Edit_7", "Birth_date", "birth_date like :param7 ", "param7", "Label56", "Label12"},
    {"Edit_8", "Birth_place", "birth_place like :param8 ", "param8", "Label57", "Label13"},
    {"Edit_9", "Death_date", "death_date like :param9 ", "param9", "Label58", "Label14"},
    {"Edit_10", "Death_place", "death_place like :param10 ", "param10", "Label59", "Label16"},
    {"Edit_11", "Burial_date", "burial_date like :param11 ", "param11", "Label60", "Label17"},
    {"Edit_12", "Burial_place", "burial_place like :param12 ", "param12", "Label61", "Label18"},
    {"Edit_13", "Afn", "afn like :param13 ", "param13", "Label62", "Label19"},
    {"Edit_14", "Ssn", "ssn like :param14 ", "param14", "Label63", "Label20"},
    {"Edit_15", "Reference", "reference like :param15 ", "param15", "Label64", "Label21"},
    {"Edit_16", "Change_date", "change_date like :param16 ", "param16", "Label65", "Label22"},
    {"Edit_17", "Description", "description like :param17 ", "param17", "Label66", "Label23"},
    {"Edit_18", "Residence", "residence like :param18 ", "param18", "Label67", "Label24"},
    {"Edit_19", "Resid_date", "resid_date like :param19 ", "param19", "Label68", "Label46"},
    {"Edit_20", "Resid_place", "resid_place like :param20 ", "param20", "Label69", "Label47"},
    {"Edit_21", "Source", "source like :param21 ", "param21", "Label70", "Label48"},
    {"Edit_22", "File_objet", "file_objet like :param22", "param22", "Label71", "Label127"},
}};

// Example: "12" gives 12, while "" and "1a" give 0. "-5" gives -5, which makes
// BuildSearchCondition leave that range out.
int RangeValue(const QString& text) {
  bool ok = false;
  const int v = text.toInt(&ok, 10);
  return ok ? v : 0;
}

SearchCondition BuildSearchCondition(const SearchInput& input) {
  SearchCondition c;
  auto append = [&c](const QString& condition) {
    // The first condition opens with "where "; every later one is joined by "and ".
    c.text += (c.text.isEmpty() ? QStringLiteral("where ") : QStringLiteral("and ")) + condition;
  };
  auto range = [&](const QString& fromText, const QString& toText, const char* condition,
                   const char* fromParam, const char* toParam) {
    const int from = RangeValue(fromText), to = RangeValue(toText);
    // An emptied box reads as 0 and so still counts: "" to "999999" gives between 0 and 999999.
    if (from < 0 || to < 0) return;
    append(QLatin1String(condition));
    c.params.emplace_back(QLatin1String(fromParam), from);
    c.params.emplace_back(QLatin1String(toParam), to);
  };
  auto argument = [&](int i) {
    const SearchArgument& a = kSearchArgumentTable[i];
    if (input.texts[i].isEmpty()) return;
    append(QLatin1String(a.condition));
    // The typed text is bound unchanged, so the % and _ jokers the user types do the matching.
    c.params.emplace_back(QLatin1String(a.param), input.texts[i]);
  };
  range(input.breedFrom, input.breedTo, "Person_id between :param0_a and :param0_b ", "param0_a",
        "param0_b");
  for (int i = 0; i < 15; ++i) argument(i);
  range(input.familyFrom, input.familyTo, "famc between :param16_a and :param16_b ", "param16_a",
        "param16_b");
  for (int i = 15; i < kSearchArguments; ++i) argument(i);
  return c;
}

QString SearchOrderClause(const QString& field) {
  if (field.compare(QLatin1String("Person_id"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("order by Person_id");
  if (field.compare(QLatin1String("Surname"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("order by Surname, Given");
  if (field.compare(QLatin1String("Given"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("order by Given, Surname");
  // Example: "Sex" gives "order by Sex, Surname, Given". The field text goes into the statement as
  // it is.
  return QStringLiteral("order by ") + field + QStringLiteral(", Surname, Given");
}

void OpenSearch(Query* q, const SearchCondition& condition, const QString& orderField) {
  // The query is closed, and its statement and parameters cleared, before the new text goes in.
  // Values are bound after prepare and before open, so the rows opened are filtered by them.
  q->close();
  q->sql().clear();
  q->clearParams();
  q->sql() << "select * from " + sqlName(PersonsTableName) << condition.text
           << SearchOrderClause(orderField);
  q->prepare();
  for (const auto& [name, value] : condition.params) q->setParam(name, value);
  q->open();
}

}  // namespace vdl
