#pragma once
// Finding breeds by LIKE arguments on their fields and two numeric ranges:
// the condition built from what the user typed, and the statement that
// lists the hits in the order of a column.
#include <QString>
#include <QVariant>
#include <array>
#include <utility>
#include <vector>

namespace vdl {

class Query;

// One text argument: its edit box, the field it searches, the condition it
// adds and the label that echoes a clicked hit's value.
struct SearchArgument {
  const char* edit;
  const char* field;
  const char* condition;
  const char* param;
  const char* echo;
  const char* caption;
};

inline constexpr int kSearchArguments = 22;
extern const std::array<SearchArgument, kSearchArguments> kSearchArgumentTable;

// What the boxes held when the search was launched.
struct SearchInput {
  QString breedFrom, breedTo, familyFrom, familyTo;
  std::array<QString, kSearchArguments> texts;
};

// The condition text and the values bound to its parameters.
struct SearchCondition {
  QString text;  // empty, or "where " followed by the conditions
  std::vector<std::pair<QString, QVariant>> params;
};

// A range box read as a decimal whole number; anything else reads as 0.
int RangeValue(const QString& text);

// Conditions in their fixed order: the breed id range, arguments 1 to 15,
// the family id range, arguments 16 to 22. A range counts when both bounds
// are 0 or more; an argument when its text is not empty. Every value goes
// into a parameter exactly as typed.
SearchCondition BuildSearchCondition(const SearchInput& input);

// The order clause for a result column's field.
QString SearchOrderClause(const QString& field);

// Gives `q` the search statement on the breed table with `condition` and
// the order of `orderField`, binds the values and opens it. The rows are
// read as they are shown.
void OpenSearch(Query* q, const SearchCondition& condition, const QString& orderField);

}  // namespace vdl
