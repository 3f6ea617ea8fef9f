#include "exchange/site.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <array>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "exchange/site_pages.h"
#include "platform/settings.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "store/session.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vdl {

namespace {

[[noreturn]] void cannotWrite(const QString& path, const QString& reason) {
  const QString file = QDir::toNativeSeparators(path);
  throw std::runtime_error(L("Cannot write the html file\n" + file + "\n" + reason,
                             "Impossible d'écrire le fichier html\n" + file + "\n" + reason)
                               .toStdString());
}

// Gives `to` the file `from` holds: a second name where the file system
// allows it, a copy elsewhere.
bool carryFile(const QString& from, const QString& to) {
#ifdef Q_OS_UNIX
  if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
#endif
  return QFile::copy(from, to);
}

// Brings into the new site what the old one holds that the run does not
// write: the user's own files and the pages of designators gone since.
void carryOver(const QString& oldSite, const QString& newSite) {
  const QDir old(oldSite);
  for (const QFileInfo& e : old.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                              QDir::NoDotAndDotDot)) {
    const QString to = newSite + "/" + e.fileName();
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) continue;
    // Left inside the site by runs of earlier versions that were cut short.
    if (e.fileName() == QLatin1String(".pages-in-progress")) continue;
    bool ok;
    if (e.isSymLink()) {
      ok = QFile::link(e.symLinkTarget(), to);
    } else if (e.isDir()) {
      ok = QDir().mkdir(to);
      if (ok) carryOver(e.filePath(), to);
    } else {
      ok = carryFile(e.filePath(), to);
    }
    if (!ok) cannotWrite(to, QString());
  }
}

// Puts the new site in place of the old one in one step: a kill leaves
// either the old site or the new one, never a mix. The old one ends up
// under the new one's scratch name.
void swapSite(const QString& fresh, const QString& site) {
  const QByteArray from = QFile::encodeName(fresh), to = QFile::encodeName(site);
  if (!QFileInfo(site).isDir()) {
    if (::rename(from.constData(), to.constData()) != 0) cannotWrite(site, qt_error_string(errno));
    return;
  }
#ifdef Q_OS_LINUX
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) cannotWrite(site, qt_error_string(errno));
#endif
  // Without an exchange: the old site steps aside under a name the next
  // start puts back if the new one never came.
  const QString aside = fresh + QLatin1String(kSiteAsideSuffix);
  const QByteArray asideName = QFile::encodeName(aside);
  if (::rename(to.constData(), asideName.constData()) != 0) cannotWrite(site, qt_error_string(errno));
  if (::rename(from.constData(), to.constData()) != 0) {
    const int error = errno;
    ::rename(asideName.constData(), to.constData());
    cannotWrite(site, qt_error_string(error));
  }
  ::rename(asideName.constData(), from.constData());
}

// Writes a whole file; any failure stops the run. Page names are made to
// suit the file system, so a page that cannot be created is a real fault:
// a link to it would lead nowhere.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) cannotWrite(path, f.errorString());
  if (f.write(bytes) != bytes.size() || !f.flush()) cannotWrite(path, f.errorString());
  f.close();
}

// Adds breeds to a page written earlier in the run, before its footer: two
// designators that differ only by characters a file name cannot hold share
// one page, and every breed is still listed.
void appendToPage(const QString& path, const QByteArray& lines, const QByteArray& footer) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) cannotWrite(path, f.errorString());
  const qint64 end = f.size() - footer.size();
  if (end < 0 || !f.resize(end) || !f.seek(end) ||
      f.write(lines + footer) != lines.size() + footer.size() || !f.flush())
    cannotWrite(path, f.errorString());
  f.close();
}

// The key under which the file system knows a page name.
QString pageKey(const QString& name) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return name.toCaseFolded();
#else
  return name;
#endif
}

// Copies aside the fixed files the site lacks (an existing file is the
// user's, and comes along with the rest of the old site).
void stageFixedFiles(const QString& site, const QString& aside) {
  QStringList files = SiteFixedFiles();
  // The banner asks for "about.htm": a server that tells letter cases apart
  // needs that name too.
  files << QStringLiteral("about.htm");
  for (const QString& name : files) {
    const QString source =
        ProgramDirectory +
        (name == QLatin1String("about.htm") ? QStringLiteral("About.htm") : name);
    if (!QFileInfo::exists(source) || QFileInfo::exists(site + "/" + name)) continue;
    if (!QFile::copy(source, aside + "/" + name)) cannotWrite(aside + "/" + name, QString());
  }
}

void openQuery(Query* q, const QStringList& lines) {
  q->close();
  q->sql().clear();
  q->sql() << lines;
  q->prepare();
  q->open();
  q->first();
}

void writeSite(const SiteRun& run, const QString& site, LongWork& work, SiteOutcome& out);

}  // namespace

QString SiteDirectory() { return DatabaseDirectory + QLatin1String(kSiteFolder); }

SiteOutcome GenerateSite(const SiteRun& run, LongWork& work) {
  SiteOutcome out;
  if (!DatabaseIsOpen || !DM) return cancelled(out);
  const QString site = SiteDirectory();
  if (!QFileInfo(site).isDir() && !QDir().mkpath(site))
    return failed(out, L("Cannot create HTML directory", "Impossible de créer le répertoire HTML"));

  const QString index = QDir::toNativeSeparators(site) + QDir::separator() + "index.htm";
  if (QFileInfo::exists(site + "/index.htm") && run.overwrite &&
      !run.overwrite(L("The file \n" + index +
                           "\nalready exist.\n\nDo you want to overwrite the html files already "
                           "existing in the html directory ?",
                       "Le fichier : \n" + index +
                           "\nexiste déja.\n\nVoulez vous écraser les fichiers du répertoire html déja "
                           "existants ?")))
    return cancelled(out);

  try {
    writeSite(run, site, work, out);
  } catch (const std::exception& e) {
    return failed(out, QString::fromUtf8(e.what()));
  }

  if (out.total < 1)
    return failed(out, L("There was a problem while trying produce the html files\n\n\"No designator found.",
                  "Problème lors de la création des fichiers html\n\n\"Aucun nom trouvé."));
  QString english = "Html files written with success\n\n" + QString::number(out.total) +
                    "  distinct designators found,\nbeginning with :\n";
  QString french = "Fichiers html écrits avec succès\n\n" + QString::number(out.total) +
                   "  noms distincts trouvés,\ncommençant par :\n";
  for (int l = 0; l < kSiteLetterPages; ++l) {
    const QString count = QString::number(out.counts[l]);
    if (l == kSiteOthersPage) {
      english += "\nOthers\t=\t" + count;
      french += "\nAutres\t=\t" + count;
    } else {
      const QString line = QStringLiteral("\n%1\t=\t").arg(QChar(char16_t(u'A' + l))) + count;
      english += line;
      french += line;
    }
  }
  out.message = L(english, french);
  return out;
}

namespace {

void writeSite(const SiteRun& run, const QString& siteFolder, LongWork& work, SiteOutcome& out) {
  // A site folder that is a link is replaced where it points: the link
  // stays, and nothing is ever removed through it.
  const QFileInfo siteInfo(siteFolder);
  const QString site = siteInfo.isSymLink() ? siteInfo.canonicalFilePath() : siteFolder;
  // The new site is written beside the old one and takes its place whole.
  const FolderWork folderWork(DatabaseDirectory);
  const QString beside = withSeparator(QFileInfo(site).absolutePath());
  QTemporaryDir fresh(beside + QLatin1String(kSiteScratchPrefix) + QStringLiteral("XXXXXX"));
  if (!fresh.isValid()) cannotWrite(beside, fresh.errorString());
  const QString scratch = fresh.path();
  const auto restore = qScopeGuard([&] { DM->Query11->close(); });
  const QString rows = QLatin1String(kSiteRowsCounter);
  work.phase(L("Creating topics for html", "Création des rubriques html"));

  stageFixedFiles(site, scratch);
  auto page = [&](const QString& name) { return scratch + "/" + name; };

  // Letter pages: one line per distinct designator.
  Query* q = DM->Query11;
  std::array<QByteArray, kSiteLetterPages> letters;
  const QByteArray letterHeader = PageBytes(LetterPageHeader(run.startDate));
  for (QByteArray& l : letters) l = letterHeader;
  openQuery(q, {"select Person_id, Surname from " + sqlName(PersonsTableName), "order by Surname"});
  {
    Field& surname = q->fieldByName("Surname");
    QString previous;
    int i = 0;
    for (; i < q->recordCount() && !q->eof(); ++i) {
      const QString designator = surname.asString();
      if (designator != previous) {
        const int letter = DesignatorLetterPage(designator);
        if (letter >= 0) {
          letters[letter] += PageBytes(LetterPageLine(designator, letter == kSiteOthersPage));
          ++out.counts[letter];
          ++out.total;
        }
      }
      previous = designator;
      work.count(rows, i + 1);
      q->next();
    }
    work.count(rows, i, true);
  }
  const QByteArray letterFooter = PageBytes(LetterPageFooter());
  QStringList letterPages;
  for (int l = 0; l < kSiteLetterPages; ++l) {
    letterPages << LetterPageName(l);
    writeFile(page(letterPages.last()), letters[l] + letterFooter);
    letters[l].clear();
  }

  // The banner and the welcome page.
  const std::pair<QString, QString> fixedPages[] = {
      {"zorv98.htm", BannerPage(DatabaseTitle)},
      {"zorv99.htm", WelcomePage(DM->Table1->recordCount(), DM->Table2->recordCount(), out.total)}};
  for (const auto& [name, text] : fixedPages)
    writeFile(page(name), PageBytes(text));

  // One page per designator, its breeds by variety name.
  openQuery(q,
            {"select * from " + sqlName(PersonsTableName), "order by Surname, Given, Person_id"});
  work.phase(QStringLiteral("Creating htm files"));
  {
    Field* fields[] = {&q->fieldByName("Surname"),     &q->fieldByName("Given"),
                       &q->fieldByName("Sex"),         &q->fieldByName("Birth_date"),
                       &q->fieldByName("Birth_place"), &q->fieldByName("Death_date"),
                       &q->fieldByName("Death_place")};
    const QByteArray header = PageBytes(DesignatorPageHeader(run.startDate, run.startTime));
    const QByteArray footer = PageBytes(DesignatorPageFooter());
    QSet<QString> pagesWritten;
    QString current;
    QByteArray lines;
    auto finishPage = [&] {
      const QString name = DesignatorPageName(current);
      if (!name.isEmpty()) {
        const QString file = name + ".htm";
        const QString key = pageKey(file);
        if (pagesWritten.contains(key)) {
          appendToPage(page(file), lines, footer);
        } else {
          writeFile(page(file), header + lines + footer);
          pagesWritten.insert(key);
        }
      }
      lines.clear();
    };
    int i = 0;
    for (; i < q->recordCount() && !q->eof(); ++i) {
      const QString designator = fields[0]->asString();
      if (!designator.isEmpty()) {
        if (designator != current && !current.isEmpty()) finishPage();
        current = designator;
        lines += PageBytes(DesignatorPageLine(
            {designator, fields[1]->asString(), fields[2]->asString(), fields[3]->asString(),
             fields[4]->asString(), fields[5]->asString(), fields[6]->asString()}));
      }
      work.count(rows, i + 1);
      q->next();
    }
    if (!current.isEmpty()) finishPage();
    work.count(rows, i, true);
  }

  // Everything else of the old site comes along, then the new site takes
  // its place in one step; the old one goes with the scratch folder.
  carryOver(site, scratch);
  syncFolder(scratch);
  swapSite(scratch, site);
  syncFolder(beside);
}

}  // namespace

}  // namespace vdl
