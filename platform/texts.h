#pragma once
// The fixed texts of a window as data: each row names a control of the
// window by its object name, what to set on it and the English and the
// French text. One routine sets a table on its window, so that every text
// is written once and a control that was renamed or removed is reported
// instead of keeping a stale text.
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

class QWidget;

namespace vdl {

enum class TextRole {
  Caption,      // label, button or group box text; a tab page's tab
  Hint,         // tooltip, also the description a screen reader speaks
  ColumnTitle,  // grid column title; key = the column's field
  Item,         // radio group item; key = its index
  Titles,       // title row of a string grid, comma-separated
  Buddy,        // the label names a box for a screen reader; key = the box
  Name,         // what a screen reader calls a box no single label can name
};

struct FixedText {
  const char* control;
  TextRole role;
  const char* english;  // UTF-8
  const char* french;   // UTF-8
  const char* key = nullptr;
};

using TextTable = std::vector<FixedText>;

// Controls whose texts go beyond caption and hint implement this.
class TextHolder {
 public:
  virtual ~TextHolder() = default;
  // False when the control has no such column or item.
  virtual bool setFixedText(TextRole role, const QString& key, const QString& text) = 0;
};

// Sets the texts of the current language on the controls of `window`
// (found by object name among its children, or the window itself). Rows
// are set in order, so a later row overrides an earlier one. Returns one
// line per row that could not be set; the same lines are kept in
// TextFaults() so that a test of the whole program sees them.
QStringList applyTexts(QWidget* window, const TextTable& table);

// Every fault of applyTexts since the list was last cleared.
QStringList& TextFaults();

// The toolkit's own texts (the buttons of the file and print dialogs, the
// edit boxes' context menus) in French or back in English. Returns false
// when French was asked for and the toolkit's translations are not
// installed; the dialogs then stay English.
bool useToolkitTranslations(bool french);

// Rows linking labels to the boxes they name: (label, box) pairs.
void addBuddies(TextTable& t, std::initializer_list<std::pair<const char*, const char*>> pairs);

}  // namespace vdl
