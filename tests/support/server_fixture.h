#pragma once
// The throwaway PostgreSQL cluster of the tests (tests/support/pg_cluster.sh,
// started by the CTest fixture pg_cluster). Several test programs, and
// several test runs, share it: each test works in schemas of its own.
#include <QFile>
#include <QUuid>
#include <stdexcept>

#include "store/server.h"

namespace vdl::test {

// The cluster's roles: a superuser, and two plain roles that get rights on a
// schema only when a test grants them.
inline const QString kClusterAdmin = QStringLiteral("vdl_admin");
inline const QString kClusterEditor = QStringLiteral("vdl_editor");
inline const QString kClusterReader = QStringLiteral("vdl_reader");

inline QString TestClusterDir() {
  const QString dir = qEnvironmentVariable("VDL_PG_CLUSTER_DIR");
  return dir.isEmpty() ? QStringLiteral(VDL_PG_CLUSTER_DIR) : dir + '/';
}

// Where the test cluster listens, connecting as `user` (the superuser
// unless told); no schema. Throws when the cluster is not running, rather
// than letting libpq try a server of the machine.
inline ServerPlace TestClusterPlace(const QString& user = {}) {
  QFile f(TestClusterDir() + QStringLiteral("place"));
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        "the test cluster is not running: run the test through ctest, or start it with "
        "tests/support/pg_cluster.sh start " + TestClusterDir().toStdString());
  ServerPlace p;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QString l = QString::fromUtf8(line);
    const QString key = l.section('=', 0, 0), value = l.section('=', 1);
    if (key == QLatin1String("host")) p.host = value;
    if (key == QLatin1String("port")) p.port = value;
    if (key == QLatin1String("dbname")) p.dbname = value;
    if (key == QLatin1String("user")) p.user = value;
  }
  if (!user.isEmpty()) p.user = user;
  return p;
}

// A schema name that no other test, in this run or another, uses.
inline QString UniqueSchemaName(const QString& stem) {
  return stem + '_' + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

}  // namespace vdl::test
