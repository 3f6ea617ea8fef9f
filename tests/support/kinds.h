#pragma once
// The two kinds of database a test runs on: the file set, and a team
// database whose six tables live in a schema of the test cluster. The same
// assertions run on both; a test written for files says what it does
// behind the program's back in the tables' own names, and the team kind
// does it as another session on the server.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <memory>

#include "store/filesets.h"
#include "store/schema.h"
#include "store/server.h"
#include "store/server_schema.h"
#include "tests/support/fixtures.h"
#include "tests/support/server_fixture.h"

namespace vdl::test {

enum class Kind { File, Team };

inline const char* KindText(Kind kind) { return kind == Kind::File ? "File" : "Team"; }
inline void PrintTo(Kind kind, std::ostream* out) { *out << KindText(kind); }

inline auto BothKinds() { return ::testing::Values(Kind::File, Kind::Team); }
inline std::string KindName(const ::testing::TestParamInfo<Kind>& info) { return KindText(info.param); }

// A fixture run once on a file database and once on a team database:
// TEST_P on OnBothKinds<Fixture>, instantiated with BothKinds(). The
// fixture makes its databases of kind(), File unless told.
template <class Fixture>
class OnBothKinds : public Fixture, public ::testing::WithParamInterface<Kind> {
 protected:
  Kind kind() const override { return this->GetParam(); }
};

// SQL written for a table file, as PostgreSQL reads it on the server
// tables: the layouts' mixed-case names quoted, SQLite's rowid the row key.
// Literals are left as they are.
inline QString serverSql(const QString& sql) {
  static const QMap<QString, QString> names = [] {
    QMap<QString, QString> m;
    for (int t = 0; t < TableCount; ++t) {
      const TableLayout& l = layout(TableId(t));
      m[QString::fromLatin1(l.name).toLower()] = serverName(QLatin1String(l.name));
      for (const auto& f : l.fields)
        m[QString::fromLatin1(f.name).toLower()] = serverName(QLatin1String(f.name));
    }
    m[QStringLiteral("rowid")] = QString::fromLatin1(kRowKeyColumn);
    return m;
  }();
  static const QRegularExpression token(QStringLiteral("'(?:[^']|'')*'|[A-Za-z_][A-Za-z0-9_]*"));
  QString out;
  qsizetype at = 0;
  for (auto it = token.globalMatch(sql); it.hasNext();) {
    const auto m = it.next();
    out += sql.mid(at, m.capturedStart() - at);
    const QString word = m.captured();
    out += word.startsWith('\'') ? word : names.value(word.toLower(), word);
    at = m.capturedEnd();
  }
  return out + sql.mid(at);
}

// The databases a test makes, of one kind. Team databases get a fresh
// schema each, dropped when this goes.
class Databases {
 public:
  explicit Databases(Kind kind = Kind::File) : kind_(kind) {}
  ~Databases() {
    if (!admin_) return;
    // A schema left by a failed drop is the throwaway cluster's to lose.
    try {
      admin_->exec(QStringLiteral("SET lock_timeout = '10s'"));
    } catch (const ServerError&) {
    }
    for (const QString& s : schemas_) {
      try {
        DestroyServerSchema(*admin_, s);
      } catch (const ServerError&) {
      }
    }
  }
  Databases(const Databases&) = delete;
  Databases& operator=(const Databases&) = delete;

  Kind kind() const { return kind_; }
  void setKind(Kind kind) { kind_ = kind; }

  // Makes the empty database `name` in `dir`: the fifteen templates, or a
  // new schema and the marker naming it.
  bool make(const QString& dir, const QString& name) {
    if (kind_ == Kind::File) return makeDatabase(dir, name);
    ServerPlace place = TestClusterPlace();
    place.schema = UniqueSchemaName(name);
    CreateServerSchema(admin(), place.schema);
    schemas_ << place.schema;
    QFile marker(withSeparator(dir) + name + ".vdl");
    return marker.open(QIODevice::NewOnly) && marker.write(ServerMarkerText(place)) > 0;
  }

  // The file database `name` in `dir` becomes a team database of the same
  // name holding the same rows (the team kind only; a file database stays).
  bool takeToServer(const QString& dir, const QString& name) {
    if (kind_ == Kind::File) return true;
    const QString folder = withSeparator(dir);
    const QString team = QStringLiteral("vdl_to_server");
    if (!make(folder, team)) return false;
    {
      Engine& engine = Engine::instance();
      for (const auto& e : databaseFileSet()) {
        if (e.table < 0) continue;
        const QString suffix = QString::fromLatin1(e.suffix).chopped(3);  // the bound name's
        QStringList cols;
        for (const auto& f : layout(TableId(e.table)).fields) cols << sqlName(QLatin1String(f.name));
        const Engine::Resolved r = engine.resolve(
            QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2")
                .arg(team + suffix, name + suffix, cols.join(", ")),
            folder);
        Engine::Hold hold(engine, r);
        engine.transaction([&] { engine.exec(r.sql); });
      }
    }
    for (const auto& e : databaseFileSet()) QFile::remove(folder + name + e.suffix);
    return QFile::rename(folder + team + ".vdl", folder + name + ".vdl");
  }

  // Runs `sql`, written for the table file `table` of `dir` (a bound name
  // such as "Orchard_P"), as another copy of the program (file) or another
  // user's session (team) would, behind this program's back; the first
  // column of the first row.
  QString other(const QString& dir, const QString& table, const QString& sql) {
    if (kind_ == Kind::File)
      return sqlOn(withSeparator(dir) + table + ".db", sql.toUtf8().constData());
    const QString base = table.left(table.lastIndexOf('_'));
    const std::optional<ServerPlace> place = ReadServerMarker(withSeparator(dir) + base + ".vdl");
    if (!place) return {};
    ServerConnection& s = session();
    s.exec(QStringLiteral("SET search_path TO %1").arg(serverName(place->schema)));
    const ServerResult r = s.exec(serverSql(sql));
    return r.rows() > 0 && r.columns() > 0 ? r.text(0, 0) : QString();
  }

  // A second session on the test cluster, as another user's copy of the
  // program has.
  ServerConnection& session() {
    if (!other_) other_ = std::make_unique<ServerConnection>(TestClusterPlace());
    return *other_;
  }

 private:
  ServerConnection& admin() {
    if (!admin_) admin_ = std::make_unique<ServerConnection>(TestClusterPlace());
    return *admin_;
  }

  Kind kind_;
  QStringList schemas_;
  std::unique_ptr<ServerConnection> admin_, other_;
};

}  // namespace vdl::test
