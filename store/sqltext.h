#pragma once
// A small lexer for the statements the program builds, enough to find table
// names and the parts of a SELECT.
#include <QString>
#include <vector>

namespace vdl {

struct Token {
  enum Kind { Space, Identifier, String, Number, Parameter, Punct } kind;
  QString text;
  QString unquoted() const;
};

std::vector<Token> tokenize(const QString& sql);
const Token* nextSignificant(const std::vector<Token>& tokens, size_t i);
// Keywords that end a table reference or a FROM list.
bool isClauseKeyword(const QString& word);

// The parts of a plain single-table SELECT, when the statement is one.
struct SimpleSelect {
  bool ok = false;
  QString columns;   // the select list
  QString from;      // the FROM clause without the keyword
  QString rest;      // WHERE / ORDER BY ... after the FROM clause
  QString orderBy;   // the ORDER BY clause without the keywords, if any
};
// `sql` must already have its table names resolved.
SimpleSelect splitSimpleSelect(const QString& sql);

}  // namespace vdl
