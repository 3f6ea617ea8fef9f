#pragma once
// Workbooks through programs nobody here wrote: Python's xlrd and xlwt of
// the system's Python, and Gnumeric's ssconvert when it is installed.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace vdl::test {

// Runs a Python program of the system's Python, where xlrd and xlwt live.
inline QByteArray python(const QString& program, const QStringList& args = {}) {
  QProcess p;
  p.start("/usr/bin/python3", QStringList{"-c", program} + args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "python failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

// Every sheet of a workbook as xlrd reads it: names and cells as text.
inline QJsonArray readWithXlrd(const QString& path) {
  const QByteArray out = python(
      "import sys, json, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1])\n"
      "print(json.dumps([{'name': s.name, 'rows': [[str(c.value) for c in s.row(r)]"
      " for r in range(s.nrows)]} for s in b.sheets()]))\n",
      {path});
  return QJsonDocument::fromJson(out).array();
}

// Writes a workbook with xlwt: sheets given as name and rows of cells;
// cells that read as numbers are written as numbers. A cell may also be an
// object: {"formula": text} for a formula, which xlwt writes without a
// result; {"date" | "datetime" | "time": ISO text, "format": code} or
// {"number": n, "format": code} for a value shown by a number format.
inline void writeWithXlwt(const QString& path, const QJsonArray& sheets, bool dates1904 = false) {
  python(
      "import sys, json, xlwt, datetime\n"
      "b = xlwt.Workbook(encoding='utf-8')\n"
      "b.dates_1904 = sys.argv[3] == '1'\n"
      "for s in json.loads(sys.argv[2]):\n"
      "  w = b.add_sheet(s['name'])\n"
      "  for r, row in enumerate(s['rows']):\n"
      "    for c, v in enumerate(row):\n"
      "      if v is None: continue\n"
      "      if not isinstance(v, dict):\n"
      "        w.write(r, c, v)\n"
      "      elif 'formula' in v:\n"
      "        w.write(r, c, xlwt.Formula(v['formula']))\n"
      "      else:\n"
      "        if 'date' in v: x = datetime.date.fromisoformat(v['date'])\n"
      "        elif 'datetime' in v: x = datetime.datetime.fromisoformat(v['datetime'])\n"
      "        elif 'time' in v: x = datetime.time.fromisoformat(v['time'])\n"
      "        else: x = v['number']\n"
      "        w.write(r, c, x, xlwt.easyxf(num_format_str=v['format']))\n"
      "b.save(sys.argv[1])\n",
      {path, QString::fromUtf8(QJsonDocument(sheets).toJson(QJsonDocument::Compact)),
       dates1904 ? "1" : "0"});
}

inline bool haveSsconvert() { return QFileInfo::exists("/usr/bin/ssconvert"); }

// Runs Gnumeric's converter; false when it failed.
inline bool ssconvert(const QStringList& args) {
  QProcess p;
  p.start("/usr/bin/ssconvert", args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "ssconvert failed: " << p.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

}  // namespace vdl::test
