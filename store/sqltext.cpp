/*
 * Splits SQL text into tokens and uses them to take a plain single-table SELECT apart. Each token
 * keeps its exact text, including whitespace and "--" comments as Space tokens, so joining the
 * token texts gives the statement back. tokenize() makes one left-to-right pass over the text, and
 * nextSignificant() skips over Space tokens. splitSimpleSelect() walks the tokens while tracking
 * parenthesis depth and a stage. It returns ok false for any shape it does not take apart:
 * aggregates, joins, several tables, a subquery in FROM, or a missing FROM.
 */
#include "store/sqltext.h"

#include <QSet>

namespace vdl {

// Strips the quotes from a quoted name and turns doubled quotes back into one, so "a""b" gives
// a"b; backquotes work the same way. Brackets are only stripped, since nothing inside them is
// doubled. Any other text, a single-quoted string included, comes back unchanged.
QString Token::unquoted() const {
  if (text.size() >= 2 && ((text.front() == '"' && text.back() == '"') ||
                           (text.front() == '`' && text.back() == '`'))) {
    const QString q = text.front();
    return text.mid(1, text.size() - 2).replace(q + q, q);
  }
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
    return text.mid(1, text.size() - 2);
  return text;
}

std::vector<Token> tokenize(const QString& sql) {
  std::vector<Token> out;
  const int n = sql.size();
  int i = 0;
  auto isIdent = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
  // Each branch starts at `start` and leaves i just past its token, so the tokens cover the text
  // without gaps. An unclosed string or quoted name runs to the end of the text.
  while (i < n) {
    const QChar c = sql[i];
    const int start = i;
    if (c.isSpace()) {
      while (i < n && sql[i].isSpace()) ++i;
      out.push_back({Token::Space, sql.mid(start, i - start)});
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      out.push_back({Token::Space, sql.mid(start, i - start)});
    } else if (c == '\'') {
      ++i;
      while (i < n) {
        if (sql[i] == '\'') {
          // A doubled quote is an escaped quote and stays inside the string, so 'it''s' is one
          // token.
          if (i + 1 < n && sql[i + 1] == '\'') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      out.push_back({Token::String, sql.mid(start, i - start)});
    } else if (c == '"' || c == '[' || c == '`') {
      const QChar close = c == '[' ? QChar(']') : c;
      ++i;
      while (i < n) {
        if (sql[i] == close) {
          // A doubled quote stands for itself inside the name.
          if (close != ']' && i + 1 < n && sql[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      out.push_back({Token::Identifier, sql.mid(start, i - start)});
    } else if ((c == ':' || c == '@' || c == '?') && i + 1 < n && isIdent(sql[i + 1])) {
      ++i;
      while (i < n && isIdent(sql[i])) ++i;
      out.push_back({Token::Parameter, sql.mid(start, i - start)});
    } else if (c.isDigit()) {
      while (i < n && (sql[i].isLetterOrNumber() || sql[i] == '.')) ++i;
      out.push_back({Token::Number, sql.mid(start, i - start)});
    } else if (isIdent(c)) {
      while (i < n && isIdent(sql[i])) ++i;
      out.push_back({Token::Identifier, sql.mid(start, i - start)});
    } else {
      ++i;
      // Two-character operators stay together.
      if (i < n && ((c == '<' && (sql[i] == '>' || sql[i] == '=')) ||
                    (c == '>' && sql[i] == '=') || (c == '!' && sql[i] == '=') ||
                    (c == '|' && sql[i] == '|')))
        ++i;
      out.push_back({Token::Punct, sql.mid(start, i - start)});
    }
  }
  return out;
}

// Returns the first non-Space token after index i (comments count as Space), or nullptr when none
// is left.
const Token* nextSignificant(const std::vector<Token>& tokens, size_t i) {
  for (size_t j = i + 1; j < tokens.size(); ++j)
    if (tokens[j].kind != Token::Space) return &tokens[j];
  return nullptr;
}

bool isClauseKeyword(const QString& word) {
  static const QSet<QString> kw = {
      "WHERE", "ORDER",  "GROUP", "HAVING", "LIMIT",  "JOIN",   "LEFT",   "INNER",
      "CROSS", "OUTER",  "NATURAL", "ON",   "USING",  "UNION",  "EXCEPT", "INTERSECT",
      "SET",   "VALUES", "SELECT", "DEFAULT", "RETURNING", "AS", "INDEXED", "NOT", "WINDOW"};
  // The word is compared upper-cased, so keywords match in any letter case.
  return kw.contains(word.toUpper());
}

// Example: "SELECT a, b FROM t WHERE x = 1 ORDER BY a" gives columns "a, b", from "t", rest "WHERE
// x = 1 ORDER BY a" and orderBy "a".
SimpleSelect splitSimpleSelect(const QString& sql) {
  SimpleSelect out;
  const auto tokens = tokenize(sql);
  static const QSet<QString> aggregates = {"MAX", "MIN", "COUNT", "SUM", "AVG", "TOTAL",
                                           "GROUP_CONCAT"};
  static const QSet<QString> refused = {"DISTINCT", "GROUP", "UNION", "EXCEPT", "INTERSECT",
                                        "LIMIT", "JOIN", "HAVING", "WITH"};
  int depth = 0;
  int stage = 0;  // 0 before SELECT, 1 select list, 2 from clause, 3 rest
  int tablesInFrom = 0;
  bool orderSeen = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const QString up = t.kind == Token::Identifier ? t.text.toUpper() : QString();
    if (t.text == "(") ++depth;
    if (t.text == ")") --depth;
    // A refused word anywhere in the statement, even in the WHERE clause, makes it not simple.
    // Quoted names keep their quotes in `up`, so they never match.
    if (t.kind == Token::Identifier && refused.contains(up)) return {};
    // An aggregate name only refuses the statement when "(" follows it, so a column named count is
    // kept.
    if (t.kind == Token::Identifier && aggregates.contains(up)) {
      const Token* next = nextSignificant(tokens, i);
      if (next && next->text == "(") return {};
    }
    // Any parenthesis opened between FROM and WHERE/ORDER means a subquery or table function.
    if (depth > 0 && stage == 2) return {};  // subquery in FROM
    if (stage == 0) {
      if (t.kind == Token::Space) continue;
      if (up != "SELECT") return {};
      stage = 1;
      continue;
    }
    if (stage == 1 && depth == 0 && up == "FROM") {
      stage = 2;
      continue;
    }
    // The stage changes on the keyword itself, so WHERE, ORDER or ";" lands in rest and not in
    // from.
    if (stage == 2 && depth == 0 &&
        (up == "WHERE" || up == "ORDER" || (t.kind == Token::Punct && t.text == ";"))) {
      stage = 3;
    }
    // A comma in FROM means several tables.
    if (stage == 2 && t.kind == Token::Punct && t.text == ",") return {};
    switch (stage) {
      case 1: out.columns += t.text; break;
      case 2:
        if (t.kind == Token::Identifier && tablesInFrom == 0) tablesInFrom = 1;
        out.from += t.text;
        break;
      case 3:
        out.rest += t.text;
        // This check comes before the test for BY, so BY itself stays out of orderBy.
        if (orderSeen) out.orderBy += t.text;
        if (depth == 0 && up == "BY" && !orderSeen) {
          // "ORDER BY": everything after belongs to the order clause.
          orderSeen = true;
        }
        break;
    }
  }
  // "SELECT 1" never reaches stage 2, and "SELECT a FROM" has no name after FROM; both come back
  // with ok false.
  if (stage < 2 || tablesInFrom == 0) return {};
  out.columns = out.columns.trimmed();
  out.from = out.from.trimmed();
  out.orderBy = out.orderBy.trimmed();
  out.ok = true;
  return out;
}

}  // namespace vdl
