// The web site through the toolbar: the pages a breeder gets for the breeds
// of the database, the fixed files beside them, and the boxes that tell.
#include <sys/resource.h>

#include <QDirIterator>
#include <csignal>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "exchange/site_pages.h"
#include "views/pedigree_page.h"
// The window fixture needs the pedigree page declared first.
#include "tests/exchange/qstring_print.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

// Fixture for building the site: each test opens a database, presses the site button and reads
// what was written under data + "html/". The files copied into `prog` here are the ones the later
// tests compare the site's fixed files against.
class SiteOf : public OpenDatabase {
 protected:
  // The base set-up runs first because `prog` and `data` are used right after it. Each file named
  // by SiteFixedFiles is copied from the staging folder into the program directory. QFile::copy
  // refuses a destination that already exists, so a failed copy ends the test here instead of
  // leaving the program directory half filled.
  void SetUp() override {
    OpenDatabase::SetUp();
    for (const QString& f : SiteFixedFiles())
      ASSERT_TRUE(QFile::copy(QStringLiteral(VDL_STAGE_DIR) + f, prog + f)) << f.toStdString();
    // The trailing slash matters: file names are appended straight to it, and crawl compares a
    // target's absolutePath() plus a slash against it to tell a page directly in the folder from
    // one elsewhere.
    site = data + "html/";
  }

  // Opens the breeds with no families, then fixes the start date and time so the "List updated"
  // lines can be compared as text, as the first test does with 13/12/2026 and 10:11:12.
  void openBreeds(const std::vector<Breed>& breeds) {
    open(breeds, {});
    StartDate = "13/12/2026";
    StartTime = "10:11:12";
  }

  // Presses the toolbar button, answering the boxes with `answers`; returns
  // the texts of the boxes shown.
  std::vector<seam::ShownMessage> generate(std::initializer_list<MsgButton> answers = {mbOK}) {
    // Answers are queued in the order the boxes will appear. A run that first asks about
    // overwriting needs two, as in ASecondRunAsksFirstAndKeepsTheFixedFiles.
    ScriptedDialogs d;
    for (MsgButton a : answers) d.answer(a);
    // The click runs the whole generation before it returns, so the files and the boxes collected
    // by `d` are complete when the tests read them.
    QTest::mouseClick(Form1->ToolButton16, Qt::LeftButton);
    return d.messages();
  }

  // A page that cannot be opened reads as "(missing)", which holds none of the rows the helpers
  // below look for. A missing letter page therefore gives an empty list, which is why the first
  // test also checks the header and footer of the empty Letterb.htm.
  QByteArray page(const QString& name) {
    QFile f(site + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
  }
  // The lines of a letter page between its header and footer.
  QStringList letterLines(const QString& name) {
    // Pages hold one byte per character (Reinette.htm is searched for a single Latin-1 byte), so
    // Latin-1 decoding keeps each byte as one character.
    const QString text = QString::fromLatin1(page(name));
    QStringList lines;
    // The lazy .*? ends each match at the first </TD></TR>, which gives one row per match. Without
    // DotMatchesEverything, a row must sit on a single line.
    static const QRegularExpression row("<TR><TD><B>.*?</TD></TR>");
    for (auto it = row.globalMatch(text); it.hasNext();) lines << it.next().captured();
    return lines;
  }
  // The variety names of a designator page, in order.
  QStringList varieties(const QString& name) {
    const QString text = QString::fromLatin1(page(name));
    // The first cell, in the gold colour, holds the designator and the second the variety. Capture
    // 1 takes the variety, so a page with three breeds under "Cox" yields three names.
    static const QRegularExpression line(
        "<TR><TD><FONT COLOR='#CC9933'><H5>.*?<br></TD><TD><FONT COLOR='#804040'><H5>(.*?)<br>");
    QStringList out;
    for (auto it = line.globalMatch(text); it.hasNext();) out << it.next().captured(1);
    return out;
  }
  // Follows every link and frame from index.htm as a browser would; the
  // pages reached, and each link that leads to no file of the site.
  struct Crawl {
    QStringList pages;
    QStringList broken;
  };
  Crawl crawl() {
    // For any one match, only one of the three alternatives (single-quoted, double-quoted, bare)
    // captures and the other two capture empty. Joining the three captures therefore gives the
    // value.
    static const QRegularExpression link(
        R"re(\b(?:HREF|SRC)\s*=\s*(?:'([^']*)'|"([^"]*)"|([^\s>]+)))re",
        QRegularExpression::CaseInsensitiveOption);
    Crawl found;
    QStringList queue{"index.htm"};
    // index.htm is marked as seen from the start, so a link back to it does not queue it again. No
    // page is queued more than once.
    QSet<QString> seen{"index.htm"};
    while (!queue.isEmpty()) {
      const QString from = queue.takeFirst();
      found.pages << from;
      // Scripts hold no links, only code that looks like them.
      static const QRegularExpression script("<SCRIPT.*?</SCRIPT>",
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
      // Script blocks, even those spanning several lines, are cut out before links are searched.
      const QString text = QString::fromLatin1(page(from)).remove(script);
      for (auto it = link.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString href = m.captured(1) + m.captured(2) + m.captured(3);
        // Mail links and in-page anchors name no file and are not checked.
        if (href.startsWith("mailto:") || href.startsWith('#')) continue;
        // Links to designators outside the pages' character set are percent-encoded UTF-8, as
        // Others.htm shows in the previous test. Decoding them gives the file name as stored.
        const QString name = QUrl::fromPercentEncoding(href.toLatin1());
        const QFileInfo target(site + name);
        // A link is broken when its target is no regular file, or when the target resolves to a
        // folder other than the site itself, as "../x" would. A broken link is recorded and not
        // followed.
        if (!target.isFile() || target.absolutePath() + "/" != site) {
          found.broken << from + " -> " + href;
          continue;
        }
        // Only .htm targets are parsed in turn. Images and other files are checked above for
        // existence, but their contents are not searched.
        if (name.endsWith(".htm", Qt::CaseInsensitive) && !seen.contains(name)) {
          seen.insert(name);
          queue << name;
        }
      }
    }
    return found;
  }

  QStringList sitePages() {
    // QDir::Hidden is needed for pages whose names begin with a dot, such as "._.htm" made for the
    // designator ".". The list is sorted so it can be compared with a sorted expected list.
    QStringList names = QDir(site).entryList({"*.htm"}, QDir::Files | QDir::Hidden);
    names.sort();
    return names;
  }

  // The site folder, data + "html/", with its trailing slash.
  QString site;
};
using Site = OnBothKinds<SiteOf>;
// Each TEST_P of Site runs once for each value of BothKinds(), and KindName names each run.
INSTANTIATE_TEST_SUITE_P(Kinds, Site, BothKinds(), KindName);

// Builds the expected success text: the total, one line for each letter A to Z (0 for a letter
// absent from counts), then the Others line. For example, successText(7,
// {{'A',1},{'C',1},{'Z',1}}, 4) gives A 1, B 0, C 1, ..., Z 1, Others 4.
QString successText(int total, const std::map<char, int>& counts, int others) {
  QString t = "Html files written with success\n\n" + QString::number(total) +
              "  distinct designators found,\nbeginning with :\n";
  for (char c = 'A'; c <= 'Z'; ++c)
    t += QStringLiteral("\n%1\t=\t%2").arg(QChar(c)).arg(counts.count(c) ? counts.at(c) : 0);
  return t + "\nOthers\t=\t" + QString::number(others);
}

// Eleven breeds with eight distinct non-empty designators. Seven are listed: Apple, Cox and
// ZABERGAU on letter pages, plus four on Others. ZZZ is on no letter page, and Nameless has no
// designator. That gives the 7 in the box and 7 "Breed names" on the welcome page.
TEST_P(Site, DesignatorsOnTheirLetterPagesAndBreedsOnTheirOwnPages) {
  openBreeds({{1, "Golden", "Apple", "H"},
              {2, "Remus", "egremont", "H"},
              {3, "Early", "1-Apple", "S"},
              {7, "Orange Pippin", "Cox", "H"},
              {4, "Orange Pippin", "Cox", "P"},
              {5, "Cardinal", "Cox", "H"},
              {6, "Blush", "<Pearl>", "H"},
              {8, "Sleepy", "ZZZ", "H"},
              {9, "Tall", "ZABERGAU", "H"},
              {11, "Small", "Zabergau", "H"},
              {10, "Nameless", "", "H"}});
  const auto shown = generate();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Information);
  EXPECT_EQ(shown[0].buttons, MsgButtons(mbOK));
  EXPECT_EQ(shown[0].text, successText(7, {{'A', 1}, {'C', 1}, {'Z', 1}}, 4));

  // Letter pages are named with a lower-case letter. Each holds one row for each designator it
  // lists, linking to that designator's page.
  EXPECT_EQ(letterLines("Lettera.htm"),
            QStringList{"<TR><TD><B><A HREF='Apple.htm'>Apple</A></TD></TR>"});
  EXPECT_EQ(letterLines("Letterc.htm"),
            QStringList{"<TR><TD><B><A HREF='Cox.htm'>Cox</A></TD></TR>"});
  EXPECT_EQ(letterLines("Letterz.htm"),
            QStringList{"<TR><TD><B><A HREF='ZABERGAU.htm'>ZABERGAU</A></TD></TR>"});
  // Others lists the rest in byte order of the designators: "1" (0x31) before "<" (0x3C) before
  // "Z" before "e". The designator <Pearl> is shown as _Pearl_ and links to Pearl.htm, so its
  // angle brackets appear in neither the text nor the link.
  EXPECT_EQ(letterLines("Others.htm"),
            (QStringList{"<TR><TD><B><A HREF='1-Apple.htm'>1-Apple</A></TD></TR>",
                         "<TR><TD><B><A HREF='Pearl.htm'>_Pearl_</A></TD></TR>",
                         // Byte-wise, a small letter after the Z sorts after "ZZZ".
                         "<TR><TD><B><A HREF='Zabergau.htm'>Zabergau</A></TD></TR>",
                         "<TR><TD><B><A HREF='egremont.htm'>egremont</A></TD></TR>"}));
  // A letter with no designator still gets a whole page (header, update date and footer) with no
  // rows.
  EXPECT_TRUE(letterLines("Letterb.htm").isEmpty());
  const QByteArray empty = page("Letterb.htm");
  EXPECT_TRUE(empty.startsWith("<HTML><HEAD><TITLE>A</TITLE></HEAD><BODY TEXT=#004080 "));
  EXPECT_TRUE(empty.contains("<FONT COLOR='#FFFFFF'>List updated  13/12/2026</FONT>  </H5>"));
  EXPECT_TRUE(
      empty.endsWith("CHOOSE YOUR DESIGNATOR...</B></FONT></TD></TR></TABLE></BODY></HTML>"));

  // Ordered by variety name, then by id; "ZZZ" is on no letter page but has
  // its page; the empty designator has none.
  EXPECT_EQ(varieties("Cox.htm"), (QStringList{"Cardinal", "Orange Pippin", "Orange Pippin"}));
  // Two breeds with the same variety are listed by id, so the row of id 4, family P, comes before
  // that of id 7.
  EXPECT_TRUE(page("Cox.htm").contains(
      "<TR><TD><FONT COLOR='#CC9933'><H5>Cox<br></TD><TD><FONT COLOR='#804040'><H5>Orange "
      "Pippin<br></TD><TD><FONT COLOR='#804040'><H5>P<br></TD>"))
      << "id 4 before id 7";
  // Each of these pages lists one breed. ZZZ.htm exists even though ZZZ is on no letter page.
  for (const char* one : {"Apple.htm", "egremont.htm", "1-Apple.htm", "Pearl.htm", "ZZZ.htm"})
    EXPECT_EQ(varieties(one).size(), 1) << one;
  const QByteArray cox = page("Cox.htm");
  // Designator pages carry the update time as well as the date, unlike the letter pages.
  EXPECT_TRUE(cox.startsWith("<HTML><HEAD><TITLE>LIST ORDERED BY GIVEN NAME</TITLE>"));
  EXPECT_TRUE(cox.contains("<h6><I>List updated  13/12/2026  at  10:11:12</I></h6>"));
  EXPECT_TRUE(
      cox.endsWith("<br></TD></TABLE><BR><CENTER><IMG SRC='_www1.gif' BORDER='0' "
                   "ALT='Web site made with Verdanthelion'></CENTER><BR></BODY></HTML>"));

  // The full list of pages: the eight designator pages, Others, zorv98, zorv99, about, the fixed
  // .htm files and the 26 letter pages. Duplicates are removed in case a fixed file shares a name
  // with a generated page, and the list is sorted as sitePages() sorts.
  QStringList expected = {"1-Apple.htm", "Apple.htm",    "Cox.htm",      "Pearl.htm",
                          "ZZZ.htm",     "ZABERGAU.htm", "Zabergau.htm", "egremont.htm",
                          "Others.htm",  "zorv98.htm",   "zorv99.htm",   "about.htm"};
  expected << SiteFixedFiles().filter(".htm");
  for (char c = 'a'; c <= 'z'; ++c) expected << QStringLiteral("Letter%1.htm").arg(QChar(c));
  expected.removeDuplicates();
  expected.sort();
  EXPECT_EQ(sitePages(), expected);

  // The welcome page counts breeds, families and listed designators.
  EXPECT_TRUE(
      page("zorv99.htm")
          .endsWith(
              "<font size='2' color='#0000F0'>11</th></tr><tr><th><font size=3 "
              "color=#996600>Families"
              "</th><th><font size=2 color=#0000F0>0</th></tr><tr><th><font size=3 "
              "color=#996600>Breed "
              "names</th><th><font size=2 color=#0000F0>7</th></tr></table><BR></BODY></HTML>"));
}

// Two families with no parents and one breed, so the welcome page shows 2 families and 1 breed
// name. The database title appears in capitals on the banner page zorv98.htm.
TEST_P(Site, WelcomeHeadingBannerTitleAndTheFixedFiles) {
  open({{1, "Bramley's Seedling", "Bramley", "H"}}, {{1, 0, 0}, {2, 0, 0}});
  DatabaseTitle = "Old apples";
  // A fixed file the site lacks in the program directory is skipped.
  QFile::remove(prog + "icone02.gif");
  generate();
  EXPECT_TRUE(page("zorv98.htm")
                  .endsWith("<B>&nbsp;&nbsp;&nbsp;&nbsp;<font size='5' color='#FFFFFF'>OLD "
                            "APPLES</font></B></CENTER>"
                            "</BODY></HTML>"));
  EXPECT_TRUE(
      page("zorv98.htm")
          .startsWith(
              "<HTML><HEAD><TITLE>Verdanthelion : Main caption</TITLE></HEAD><BODY BGCOLOR=RED>"));
  const QByteArray welcome = page("zorv99.htm");
  // The heading is written one letter at a time, each letter in its own colour: W at #00FFFF, E at
  // #17FFFF, white near the middle, and the last E at #6AFFFF, all inside one underline.
  EXPECT_EQ(welcome.count("<FONT COLOR='#"), 57 + 1);  // the heading and "Today is"
  EXPECT_TRUE(welcome.contains("<U><FONT COLOR='#00FFFF'>W</FONT><FONT COLOR='#17FFFF'>E</FONT>"));
  EXPECT_TRUE(
      welcome.contains("<FONT COLOR='#FFEAFF'> </FONT><FONT COLOR='#FFFFFF'>&nbsp;</FONT>"
                       "<FONT COLOR='#FFFFFF'>W</FONT>"));
  EXPECT_TRUE(welcome.contains("<FONT COLOR='#6AFFFF'>E</FONT></U>"));
  EXPECT_TRUE(
      welcome.contains("color=#0000F0>2</th></tr><tr><th><font size=3 color=#996600>"
                       "Breed names</th><th><font size=2 color=#0000F0>1</th>"));
  // The apostrophe of the variety is written as &#39;.
  EXPECT_EQ(varieties("Bramley.htm"), QStringList{"Bramley&#39;s Seedling"});

  // Each other fixed file is copied byte for byte into the site. icone02.gif, removed from the
  // program directory above, is absent. zorv99.htm is left out of the comparison because the run
  // writes its own version with the counts.
  for (const QString& f : SiteFixedFiles()) {
    if (f == "icone02.gif") {
      EXPECT_FALSE(QFileInfo::exists(site + f));
    } else if (f != "zorv99.htm") {
      QFile a(prog + f), b(site + f);
      ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << f.toStdString();
      EXPECT_EQ(a.readAll(), b.readAll()) << f.toStdString();
    }
  }
  // The banner's lower-case link finds the about page.
  EXPECT_EQ(page("about.htm"), page("About.htm"));
}

// Each language starts from a new database in an emptied directory, so the second pass finds no
// site from the first and is not asked to overwrite it. The forms are destroyed before the
// directory is removed.
TEST_P(Site, NoDesignatorAtAllSaysSoInBothLanguages) {
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    destroyForms();
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    ASSERT_TRUE(dbs.make(data, "Orchard"));
    // Neither breed has a designator, so nothing can be listed.
    openBreeds({{1, "Nameless", "", "H"}, {2, "Unknown", "", "P"}});
    Language = language;
    const auto shown = generate();
    ASSERT_EQ(shown.size(), 1u);
    // One error box. The French text is given as UTF-8 for its accented letters.
    EXPECT_EQ(shown[0].kind, MsgKind::Error);
    EXPECT_EQ(
        shown[0].text,
        language == 'E'
            ? "There was a problem while trying produce the html files\n\n\"No designator found."
            : QString::fromUtf8("Problème lors de la création des fichiers html\n\n\"Aucun nom "
                                "trouvé."));
    // Each letter page has no rows. letterLines also gives an empty list for a page that does not
    // exist.
    for (int l = 0; l < kSiteLetterPages; ++l)
      EXPECT_TRUE(letterLines(LetterPageName(l)).isEmpty());
    // Pages left after removing the fixed pages, the letter pages, Others, zorv98 and about would
    // be designator pages, and there must be none.
    QStringList designatorPages = sitePages();
    for (const QString& known : SiteFixedFiles().filter(".htm")) designatorPages.removeAll(known);
    designatorPages.removeIf([](const QString& n) {
      return n.startsWith("Letter") || n == "Others.htm" || n == "zorv98.htm" || n == "about.htm";
    });
    EXPECT_TRUE(designatorPages.isEmpty()) << designatorPages.join(' ').toStdString();
  }
}

// Three breeds with the designators Reine (twice) and reinette. The French box counts 2 distinct
// names: one under R, and reinette under Others. The run starts on the families tab, and the phase
// and counter are shown by Label7 and Edit13 of the pedigree page.
TEST_P(Site, FrenchCountsAndTheProgressShownOnThePedigreeTab) {
  openBreeds(
      {{1, "Belle", "Reine", "H"}, {2, "Grise", "reinette", "H"}, {3, "Jaune", "Reine", "P"}});
  Language = 'F';
  Form1->PageControl1->setCurrentWidget(Form1->_families);
  ScriptedDialogs d;
  d.answer(mbOK);
  bool hiddenAtTheEnd = false;
  // Runs when the closing box is shown. By then both the phase label and the counter must already
  // be hidden.
  d.state().onMessage = [&](const seam::ShownMessage&) {
    hiddenAtTheEnd =
        Form1->pedigreePage->Label7->isHidden() && Form1->pedigreePage->Edit13->isHidden();
  };
  // What the window shows each time the run lets it repaint: the phases
  // and the counter on the PEDIGREE tab.
  QStringList phaseShown;
  bool counterShown = false;
  QTimer watch;
  // A zero-interval timer fires whenever the event loop gets to run during the click. Each
  // distinct phase text seen is kept in order, along with whether the counter was ever visible.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QLabel* phase = Form1->pedigreePage->Label7;
    if (phase->isVisible() && !phaseShown.contains(phase->text())) phaseShown << phase->text();
    counterShown = counterShown || Form1->pedigreePage->Edit13->isVisible();
  });
  watch.start(0);
  QTest::mouseClick(Form1->ToolButton16, Qt::LeftButton);
  watch.stop();
  // The first phase is shown in French and the second in English, as the run writes them.
  EXPECT_EQ(phaseShown,
            (QStringList{QString::fromUtf8("Création des rubriques html"), "Creating htm files"}));
  EXPECT_TRUE(counterShown);
  ASSERT_EQ(d.messages().size(), 1u);
  QString expected = QString::fromUtf8(
      "Fichiers html écrits avec succès\n\n2  noms distincts trouvés,\ncommençant par :\n");
  for (char c = 'A'; c <= 'Z'; ++c)
    expected += QStringLiteral("\n%1\t=\t%2").arg(QChar(c)).arg(c == 'R' ? 1 : 0);
  expected += "\nAutres\t=\t1";
  EXPECT_EQ(d.messages()[0].text, expected);
  // The run leaves the pedigree tab as the current one.
  EXPECT_EQ(Form1->PageControl1->currentWidget(), Form1->_pedigree);
  EXPECT_TRUE(hiddenAtTheEnd);
  // The counter ends on the rows of the last pass.
  EXPECT_EQ(Form1->pedigreePage->Edit13->text(), "3");
  EXPECT_GT(d.state().pumps, 0);
}

// A second run finds index.htm and asks before overwriting. Cancel leaves every page as it was; OK
// rewrites the generated pages. index3.htm, edited by hand in between, keeps its text.
TEST_P(Site, ASecondRunAsksFirstAndKeepsTheFixedFiles) {
  openBreeds({{1, "Golden", "Apple", "H"}});
  generate();
  ASSERT_TRUE(QFileInfo::exists(site + "index.htm"));
  // The breeder's own touch to a fixed page stays; a page of a designator
  // that no longer exists is not the run's business.
  writeAll(site + "index3.htm", "mine");
  {
    // A breed is added straight to Orchard_P, with id 2, designator Bramley and variety Seedling,
    // so a second run has something new to write.
    Table p("P");
    p.setDatabaseName(data);
    p.setTableName("Orchard_P");
    p.open();
    p.append();
    p.fieldByName("Person_id").setAsInteger(2);
    p.fieldByName("Surname").setAsString("Bramley");
    p.fieldByName("Given").setAsString("Seedling");
    p.post();
  }

  // Letterb.htm is saved before the cancelled run so its bytes can be compared afterwards.
  const QByteArray before = page("Letterb.htm");
  auto shown = generate({mbCancel});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Warning);
  EXPECT_EQ(shown[0].buttons, MsgButtons(mbOK | mbCancel));
  // The path in the question uses native separators.
  EXPECT_EQ(shown[0].text, "The file \n" + QDir::toNativeSeparators(data + "html") +
                               QDir::separator() +
                               "index.htm\nalready exist.\n\nDo you want to overwrite the html "
                               "files already existing in the html directory ?");
  EXPECT_EQ(page("Letterb.htm"), before);
  EXPECT_FALSE(QFileInfo::exists(site + "Bramley.htm"));

  // In French, the first OK answers the overwrite question and the second closes the success box.
  Language = 'F';
  shown = generate({mbOK, mbOK});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text,
            QString::fromUtf8("Le fichier : \n") + QDir::toNativeSeparators(data + "html") +
                QDir::separator() +
                QString::fromUtf8("index.htm\nexiste déja.\n\nVoulez vous écraser "
                                  "les fichiers du répertoire html déja existants ?"));
  EXPECT_EQ(letterLines("Letterb.htm"),
            QStringList{"<TR><TD><B><A HREF='Bramley.htm'>Bramley</A></TD></TR>"});
  EXPECT_EQ(varieties("Bramley.htm"), QStringList{"Seedling"});
  // The hand-edited fixed page keeps its text through the overwrite.
  EXPECT_EQ(page("index3.htm"), "mine");
}

// Sixteen breeds with sixteen distinct designators, each awkward as a file name or in HTML: a
// path, quotes, markup, characters outside Latin-1, a lone dot, a colon, spaces with # and %, 300
// letters, and the names of the site's own pages.
TEST_P(Site, OutsideTextStaysTextAndEveryLinkFindsItsPageInsideTheFolder) {
  openBreeds({{1, "Escape", "../x", "H"},
              {2, "Quoted", "Say \"cheese\" it's", "H"},
              {3, "<script>alert(1)</script>", "Pearl", "H"},
              {4, "Raw", "<Pearl>", "H"},
              {5, "\xce\x9c\xce\xae\xce\xbb\xce\xbf", "Greek", "H"},
              {6, "\xe5\xaf\x8c\xe5\xa3\xab", "Fuji", "H"},
              {7, "Gris \xc3\xa9t\xc3\xa9", "Reinette", "H"},
              {8, "Dot", ".", "H"},
              {9, "First", "A:B", "H"},
              {10, "Second", "AB", "H"},
              {11, "Spaced", "Cox Orange #1 50%", "H"},
              {12, "Long", QString(300, 'L'), "H"},
              {13, "Normal", "Bramley", "H"},
              {14, "Frame", "index", "H"},
              {15, "Letter", "Others", "H"},
              {16, "Sweet", "\xce\x9c\xce\xae\xce\xbb\xce\xbf", "H"}});
  // A page left by a run of an earlier version that was cut short is not
  // taken into the site.
  QDir().mkpath(site + ".pages-in-progress");
  // The leftover folder must be gone after the run, and its page must not have been moved into the
  // site.
  writeAll(site + ".pages-in-progress/Stale.htm", "old");
  const auto shown = generate();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Information);
  EXPECT_FALSE(QFileInfo::exists(site + ".pages-in-progress"));
  EXPECT_FALSE(QFileInfo::exists(site + "Stale.htm"));

  // Nothing was written outside the site folder.
  QStringList outside;
  // Walks the whole temporary tree, hidden files included. Only .htm files outside both the site
  // and the program directory count.
  for (QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString f = it.next();
    if (f.endsWith(".htm") && !f.startsWith(site) && !f.startsWith(prog)) outside << f;
  }
  EXPECT_TRUE(outside.isEmpty()) << outside.join(' ').toStdString();

  // Every link of every letter page leads to a page in the folder.
  static const QRegularExpression href("HREF='([^']*)'");
  int links = 0;
  // Each single-quoted HREF of each letter page, once decoded, must name a regular file directly
  // in the site folder. There are 16 links, one per designator, even where two designators share a
  // page, as Pearl and <Pearl> or A:B and AB do.
  for (int l = 0; l < kSiteLetterPages; ++l) {
    const QString text = QString::fromLatin1(page(LetterPageName(l)));
    for (auto it = href.globalMatch(text); it.hasNext();) {
      const QString link = it.next().captured(1);
      const QFileInfo target(site + QUrl::fromPercentEncoding(link.toLatin1()));
      EXPECT_EQ(target.absolutePath() + "/", site) << link.toStdString();
      EXPECT_TRUE(target.isFile()) << link.toStdString();
      ++links;
    }
  }
  // Every listed designator has a link.
  EXPECT_EQ(links, 16);

  // The slash of "../x" is dropped from the file name, which keeps "..x.htm" inside the folder.
  // Double quotes are dropped from the file name and written as &quot; in the page; the apostrophe
  // becomes &#39;.
  EXPECT_EQ(varieties("..x.htm"), QStringList{"Escape"});
  EXPECT_EQ(varieties("Say cheese it's.htm"), QStringList{"Quoted"});
  EXPECT_TRUE(page("Say cheese it's.htm").contains("<H5>Say &quot;cheese&quot; it&#39;s<br>"));
  // The designators <Pearl> and Pearl share a page, in the order of the
  // designators.
  EXPECT_EQ(varieties("Pearl.htm"), (QStringList{"Raw", "&lt;script&gt;alert(1)&lt;/script&gt;"}));
  // Raw (designator <Pearl>) comes before the script breed (designator Pearl) because "<" sorts
  // before "P". The variety's markup is escaped, so no <script> reaches the page.
  EXPECT_FALSE(page("Pearl.htm").contains("<script>"));
  // Characters outside Latin-1 in a variety are written as decimal character references, one for
  // each character.
  EXPECT_EQ(varieties("Greek.htm"), QStringList{"&#924;&#942;&#955;&#959;"});
  // A designator beyond the pages' character set: its page under its own
  // name, its link in UTF-8 escapes.
  EXPECT_EQ(varieties(QString::fromUtf8("\xce\x9c\xce\xae\xce\xbb\xce\xbf.htm")),
            QStringList{"Sweet"});
  // Its link on Others is the UTF-8 bytes of the name, percent-encoded, which crawl and the loop
  // above decode back into the file name.
  EXPECT_TRUE(page("Others.htm")
                  .contains("<A HREF='%CE%9C%CE%AE%CE%BB%CE%BF.htm'>&#924;&#942;&#955;&#959;</A>"));
  EXPECT_EQ(varieties("Fuji.htm"), QStringList{"&#23500;&#22763;"});
  // Latin-1 letters of a variety stay single bytes rather than references, and the line appears
  // once.
  EXPECT_EQ(page("Reinette.htm").count("<H5>Gris \xe9t\xe9<br>"), 1);
  // Two designators that differ only by a character no file name holds
  // share their page, both breeds on it.
  EXPECT_EQ(varieties("AB.htm"), (QStringList{"First", "Second"}));
  // Spaces, # and % stay in the file name unchanged.
  EXPECT_EQ(varieties("Cox Orange #1 50%.htm"), QStringList{"Spaced"});
  // "." is no file name: its page takes the underscore.
  EXPECT_TRUE(letterLines("Others.htm").contains("<TR><TD><B><A HREF='._.htm'>.</A></TD></TR>"));
  EXPECT_EQ(varieties("._.htm"), QStringList{"Dot"});
  // Neither "..htm" nor ".htm" is written.
  EXPECT_FALSE(QFileInfo::exists(site + "..htm"));
  EXPECT_FALSE(QFileInfo::exists(site + ".htm"));
  EXPECT_EQ(varieties("Bramley.htm"), QStringList{"Normal"});
  // Designators named like the site's own pages do not replace them.
  EXPECT_EQ(varieties("index_.htm"), QStringList{"Frame"});
  EXPECT_EQ(varieties("Others_.htm"), QStringList{"Letter"});
  // index.htm still equals the program directory's copy, two levels up from the site folder.
  EXPECT_EQ(page("index.htm"), page("../../prog/index.htm"));
  // The links for "Others" and "index" point to the pages with the underscore suffix; "Others" is
  // listed on the O letter page.
  EXPECT_TRUE(page("Lettero.htm").contains("<A HREF='Others_.htm'>Others</A>"));
  EXPECT_TRUE(page("Others.htm").contains("<A HREF='index_.htm'>index</A>"));
}

// Designators that are no file name, or too long for one: each gets a page
// of its own under a name the file system takes, and a breeder who follows
// the links from the index reaches every breed.
TEST_P(Site, EveryBreedIsReachedByFollowingTheLinksFromTheIndex) {
  // The literal is two UTF-8 bytes, so repeated 200 times it makes a designator of 400 bytes, over
  // the 255 a file name takes.
  const QString e = QString::fromUtf8("\xc3\xa9");
  const std::vector<Breed> breeds = {
      {1, "Dot", ".", "H"},
      {2, "Dots", "..", "H"},
      {3, "Slash", "/", "H"},
      {4, "Brackets", "<>|", "H"},
      {5, "Device", "con", "H"},
      {6, "Long", QString(300, 'L'), "H"},
      {7, "Longer", QString(300, 'L') + "x", "H"},
      {8, "Accents", e.repeated(200), "H"},
      {9, "Plain", "Cox", "H"},
      {10, "Tabbed", "Tab\tbed", "H"},
      {11, "Raw", "<Pearl>", "H"},
      {12, "Named", "Pearl", "H"},
      {13, "Frame", "index", "H"},
      {14, "Nameless", "", "H"},
  };
  // Thirteen of the fourteen breeds have a designator, hence "13  distinct" in the box.
  openBreeds(breeds);
  const auto shown = generate();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Information);
  EXPECT_TRUE(shown[0].text.startsWith("Html files written with success\n\n13  distinct"));

  // No link may lead out of the folder or to a file that is not there.
  const Crawl c = crawl();
  EXPECT_TRUE(c.broken.isEmpty()) << c.broken.join('\n').toStdString();
  QStringList reached;
  // Pages other than designator pages add nothing, since varieties matches only designator rows.
  // Sorting both sides turns the comparison into a check that each breed with a designator is
  // reached exactly once: a breed reached on two pages would appear twice.
  for (const QString& p : c.pages) reached << varieties(p);
  reached.sort();
  QStringList expected;
  for (const Breed& b : breeds)
    if (!b.surname.isEmpty()) expected << b.given;
  expected.sort();
  EXPECT_EQ(reached, expected) << "every breed with a designator, once";
  // Each file name, in the file system's encoding, fits in 255 bytes.
  for (const QString& name : QDir(site).entryList(QDir::Files | QDir::Hidden))
    EXPECT_LE(QFile::encodeName(name).size(), 255) << name.toStdString();
}

// A site folder that is a link to another place: the pages go where it
// points, the link stays, and nothing there but the site's own files changes.
TEST_P(Site, ASiteFolderThatIsALinkIsWrittenWhereItPoints) {
  openBreeds({{1, "Golden", "Apple", "H"}});
  QTemporaryDir elsewhere;
  const QString target = elsewhere.path() + "/published";
  QDir().mkpath(target);
  writeAll(target + "/mine.txt", "the user's own file");
  // data + "html" is made a symbolic link to the target folder before the run.
  ASSERT_TRUE(QFile::link(target, data + "html"));
  const auto shown = generate();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Information);
  // The link itself survives, the page lands in the target, the user's file is untouched, and the
  // target's parent holds only the target, so nothing temporary is left beside it.
  EXPECT_TRUE(QFileInfo(data + "html").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(target + "/Apple.htm"));
  EXPECT_EQ(readAll(target + "/mine.txt"), "the user's own file");
  EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"published"});
}

TEST_P(Site, ASiteFolderThatCannotBeMadeStopsTheRun) {
  openBreeds({{1, "Golden", "Apple", "H"}});
  // A regular file occupies the site folder's path, so the folder cannot be created.
  writeAll(data + "html", "a file where the folder goes");
  const auto shown = generate();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Error);
  EXPECT_EQ(shown[0].text, "Cannot create HTML directory");
  EXPECT_TRUE(QFileInfo(data + "html").isFile());
  // The phase label is not left showing after the refusal.
  EXPECT_FALSE(Form1->pedigreePage->Label7->isVisible());
}

TEST_P(Site, ARunThatCannotWriteItsPagesLeavesTheSiteAsItWas) {
  openBreeds({{1, "Golden", "Apple", "H"}});
  generate();
  // The pages of the first run are kept to show that the failed run changed nothing.
  const QByteArray letters = page("Lettera.htm"), welcome = page("zorv99.htm");
  {
    // A new breed, Ashmead, is added so that a successful run would write Ashmead.htm.
    Table p("P");
    p.setDatabaseName(data);
    p.setTableName("Orchard_P");
    p.open();
    p.append();
    p.fieldByName("Person_id").setAsInteger(2);
    p.fieldByName("Surname").setAsString("Ashmead");
    p.post();
  }
  writeAll(site + "mine.txt", "the user's own file");
  // A disk that takes no whole page.
  rlimit old{};
  // The soft file-size limit drops to 64 bytes, below the size of any page. The hard limit is kept
  // so the old soft limit can be restored. SIGXFSZ is ignored so an oversized write fails with an
  // error instead of ending the process.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small{64, old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto shown = generate({mbOK, mbOK});
  // The limit and the signal are restored right after the run, before any assertion can end the
  // test with them still in place.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  // Two boxes: the overwrite question, then the error.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, MsgKind::Error);
  EXPECT_TRUE(shown[1].text.startsWith("Cannot write the html file\n"))
      << shown[1].text.toStdString();
  EXPECT_EQ(page("Lettera.htm"), letters);
  EXPECT_EQ(page("zorv99.htm"), welcome);
  EXPECT_FALSE(QFileInfo::exists(site + "Ashmead.htm"));
  EXPECT_EQ(page("mine.txt"), "the user's own file");
  // Nothing of the run is left beside the site.
  EXPECT_EQ(QDir(data).entryList({".html-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
  // After the failure, the phase label and the counter are hidden and the query is closed.
  EXPECT_TRUE(Form1->pedigreePage->Label7->isHidden());
  EXPECT_TRUE(Form1->pedigreePage->Edit13->isHidden());
  EXPECT_FALSE(DM->Query11->active());
}

}  // namespace
}  // namespace vdl::test
