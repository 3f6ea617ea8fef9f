/*
 * Builds the pieces of the breeds' web site as text: fixed HTML fragments joined with database
 * text into letter pages, designator pages, a banner and a welcome page, plus the rules that
 * decide which letter page lists a designator and which file holds its own page. Text from the
 * database goes through HtmlEscaped before it enters a page, page names go through LinkEscaped
 * before they enter a link, and PageBytes turns a finished page into Windows-1252 bytes, writing
 * anything outside that code page as a numeric reference. LetterPageLine takes its link from
 * DesignatorPageName, so a link always names the file that function gives for the same designator.
 * The fixed-file list and the reserved-name set are built on first use and kept for the rest of
 * the run.
 */
#include "exchange/site_pages.h"

#include <QCryptographicHash>
#include <QSet>
#include <array>

#include "platform/text_case.h"

namespace vdl {

namespace {

// The fixed parts of the pages, as browsers of every age read them.
const char kLetterHeadBeforeDate[] =
    "<HTML><HEAD><TITLE>A</TITLE></HEAD><BODY TEXT=#004080 LINK=#CCFFFF ALINK=#FF0000 VLI"
    "NK=#0000FF  BGCOLOR=#000000><SCRIPT LANGUAGE='JavaScript'>\n<!--\nfunction ale(){  w"
    "indow.status='                                   *** CHOOSE A DESIGNATOR  ***';  }\n"
    "//-->\n</SCRIPT><br><P><CENTER>  <FONT COLOR='#FFFF00'><H2>DESIGNATORS ORDERED BY AL"
    "PHABETICAL ORDER</H2><H5>  <FONT COLOR='#FFFFFF'>List updated  ";
// LetterPageHeader puts the escaped start date between kLetterHeadBeforeDate and this fragment, so
// the two fragments together open the letter table.
const char kLetterHeadAfterDate[] =
    "</FONT>  </H5></FONT></CENTER></P><CENTER><TABLE BORDER='1' BGCOLOR='#993300'>  <TR>"
    "<TD BGCOLOR='#FFFFFF'><FONT COLOR='#000000' FACE='Times New Roman' SIZE='3'>  <B><CE"
    "NTER>CHOOSE YOUR DESIGNATOR...</B></FONT></TD></TR>";
// WelcomePage writes this fragment, then the coloured heading, then kWelcomeLast followed by the
// three counts.
const char kWelcomeFirst[] =
    "<HTML><HEAD><TITLE> Verdanthelion : Right home page </TITLE><SCRIPT language='JavaSc"
    "ript'>\n<!--\n  function change(col_ale) {document.bgColor=col_ale} \n// -->\n</SCRI"
    "PT>  <SCRIPT LANGUAGE='JavaScript'>\n<!--\n Mois=new Array(13); Mois[1]='January'; M"
    "ois[2]='February'; Mois[3]='March'; Mois[4]='April'; Mois[5]='May'; Mois[6]='June'; "
    "Mois[7]='July'; Mois[8]='August'; Mois[9]='September'; Mois[10]='October'; Mois[11]="
    "'November'; Mois[12]='December'; \n// -->\n  </SCRIPT></HEAD><BODY  BGCOLOR='#000000"
    "' TEXT='#FFFF00'  LINK='#FFFF00'  ALINK='#FF0000'  VLINK='#33FFFF'><SCRIPT LANGUAGE="
    "'JavaScript'>  <!-- function PasErr() {return true}; window.onerror=PasErr; // --></"
    "SCRIPT><div align=center><FONT SIZE=3 COLOR='#FFFF00'>  <BR><BR><BR><U>";
const char kWelcomeLast[] =
    "</U><BR><BR><BR><BR><BR><center><table><tr><td align=right><FONT SIZE=-1 FACE=helvet"
    "ica COLOR=#FFFFFF><div align=center><img src='_www1.gif' alt='Verdanthelion' BORDER="
    "0 ALIGN=bottom onMouseover=\"change('#99BBEE')\" onMouseout=\"change('#000000')\"><b"
    "r><br><br></div></font></B></td></tr></table></center><FONT COLOR='#FFFFFF'>Today is"
    "&nbsp;<SCRIPT LANGUAGE='JavaScript'>\n<!-- \nvar today=new Date(); m=Mois[today.getM"
    "onth()+1]; document.write(today.getDate(), ' ', m,  ' ', today.getFullYear(), '.'); "
    "\n// -->\n</SCRIPT><BR><BR><BR><BR><BR></div><P><table border='2' align=center bgcol"
    "or='#C0C0C0'><tr><th><font size='4' color='#996600'>IN THIS DATABASE : &nbsp;</th><t"
    "h><font size='2' color='#0000F0'>QUANTITY&nbsp;</font></th></tr><tr><th><font size='"
    "3' color='#996600'>Breeds</th><th><font size='2' color='#0000F0'>";
// DesignatorPageHeader puts the escaped date, "  at  " and the escaped time between this fragment
// and kDesignatorHeadAfterTime.
const char kDesignatorHeadBeforeDate[] =
    "<HTML><HEAD><TITLE>LIST ORDERED BY GIVEN NAME</TITLE></HEAD><BODY LINK='#FF7777' VLI"
    "NK='#80FFFF' ALINK='#FF0000' BGCOLOR='#000000'>  <P><CENTER><FONT COLOR='#FFFFFF'><B"
    ">LIST ORDERED BY GIVEN NAME</B><h6><I>List updated  ";
const char kDesignatorHeadAfterTime[] =
    "</I></h6></FONT></P><TABLE BORDER='1' BGCOLOR='#80FFFF'><TR><TD BGCOLOR='#FFFF80'><F"
    "ONT COLOR='#FF0000'   FACE='Times New Roman' SIZE='4'><B>SURNAME</B></FONT></TD><TD "
    "BGCOLOR='#FFFF80'><FONT COLOR='#FF0000' FACE='Times New Roman' SIZE='4'>  <B>GIVEN</"
    "B></FONT></TD><TD BGCOLOR='#FFFF80'><FONT COLOR='#FF0000' FACE='Times New Roman' SIZ"
    "E='4'><B>SEX</B>  </FONT></TD><TD BGCOLOR='#FFFF80'><FONT COLOR='#FF0000' FACE='Time"
    "s New Roman' SIZE='4'><B>BIRTH</B></FONT></TD>  <TD BGCOLOR='#FFFF80'><FONT COLOR='#"
    "FF0000' FACE='Times New Roman' SIZE='4'><B>BIRTH PLACE</B></FONT></TD><TD BGCOLOR='#"
    "FFFF80'>  <FONT COLOR='#FF0000' FACE='Times New Roman' SIZE='4'><B>DEATH</B></FONT><"
    "/TD><TD BGCOLOR='#FFFF80'>  <FONT COLOR='#FF0000' FACE='Times New Roman' SIZE='4'><B"
    ">DEATH PLACE</B></FONT></TD></TR>";
const char kDesignatorFoot[] =
    "</TABLE><BR><CENTER><IMG SRC='_www1.gif' BORDER='0' ALT='Web site made with Verdanth"
    "elion'></CENTER><BR></BODY></HTML>";
const char kBannerHead[] =
    "<HTML><HEAD><TITLE>Verdanthelion : Main caption</TITLE></HEAD><BODY BGCOLOR=RED><SCR"
    "IPT LANGUAGE='JavaScript'>  \n<!--\n function PasErr() {return true}; window.onerror"
    "=PasErr; \n// -->\n </SCRIPT><CENTER><A HREF='index2.htm' TARGET='FEN_BA'>  <IMG SRC"
    "='icone07.gif' BORDER=0 HSPACE=0 ALT='Back to welcome page.' VSPACE=0 ALIGN=left></A"
    ">  <A HREF='about.htm'  TARGET='FEN_BA'><IMG SRC='icone08.gif' BORDER=0   HSPACE=0  "
    " ALT='About this database' VSPACE=0 ALIGN=left></A>  <A HREF='mailto:?subject=Verdan"
    "thelion'><IMG SRC='icone02.gif' BORDER=0 HSPACE=0 ALT='Send e-mail ?' VSPACE=0 ALIGN"
    "=left></A>  <B>&nbsp;&nbsp;&nbsp;&nbsp;";
// One colour per character of kWelcomeHeading, matched by index; the static_assert below keeps the
// two the same length.
const char* const kWelcomeColours[] = {
    "#00FFFF", "#17FFFF", "#2EFFFF", "#46FFFF", "#5DFFFF", "#74FFFF", "#8BFFFF", "#A2FFFF",
    "#B9FFFF", "#D1FFFF", "#E8FFFF", "#FFFFFF", "#FFFFFF", "#FFFFE8", "#FFFFD1", "#FFFFB9",
    "#FFFFA2", "#FFFF8B", "#FFFF74", "#FFFF5D", "#FFFF46", "#FFFF2E", "#FFFF17", "#FFFF00",
    "#FFFF00", "#FFE817", "#FFD12E", "#FFB946", "#FFA25D", "#FF8B74", "#FF748B", "#FF5DA2",
    "#FF46B9", "#FF2ED1", "#FF17E8", "#FF00FF", "#FF00FF", "#FF15FF", "#FF2AFF", "#FF40FF",
    "#FF55FF", "#FF6AFF", "#FF80FF", "#FF95FF", "#FFAAFF", "#FFBFFF", "#FFD4FF", "#FFEAFF",
    "#FFFFFF", "#FFFFFF", "#EAFFFF", "#D4FFFF", "#BFFFFF", "#AAFFFF", "#95FFFF", "#80FFFF",
    "#6AFFFF"};

// The heading of the welcome page, one colour per character.
constexpr char kWelcomeHeading[] = "WELCOME  TO PEOPLE  INTERESTED BY THIS BREEDING  WEB SITE";
// Adding or removing a character in the heading without doing the same to the colours stops the
// build.
static_assert(sizeof(kWelcomeHeading) - 1 == std::size(kWelcomeColours));
// The one space of the heading written as a plain space: the first of the
// two after BREEDING.
constexpr int kPlainSpace = 47;
// Any edit to the heading that moves the two spaces after BREEDING away from index 47 stops the
// build, so kPlainSpace cannot silently land on another character.
static_assert(kWelcomeHeading[kPlainSpace] == ' ' && kWelcomeHeading[kPlainSpace + 1] == ' ' &&
              kWelcomeHeading[kPlainSpace - 1] == 'G');

// What a file name cannot hold on the systems the site is made on or served
// from.
const QString kNotInFileNames = QStringLiteral("\\/:*?\"<>|");

// Windows-1252 from 0x80 to 0x9F; 0 where the code page has no character.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a character in Windows-1252, or -1 when it has none.
int cp1252Byte(char32_t c) {
  // Below 0x80 and from 0xA0 to 0xFF, Windows-1252 and Unicode give a character the same number,
  // so the character is its own byte; for example é, U+00E9, becomes the byte 0xE9.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  // The remaining characters are looked up in the 32-entry table, and a match at index i gives the
  // byte 0x80 + i.
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] && kCp1252High[i] == c) return 0x80 + i;
  // With -1, PageBytes writes the character as a numeric character reference.
  return -1;
}

}  // namespace

// The list is built on the first call; every later call returns that same list.
const QStringList& SiteFixedFiles() {
  static const QStringList files = [] {
    QStringList f = {"_www1.bmp",     "_www1.gif",      "index.htm",        "index2.htm",
                     "index3.htm",    "index4.htm",     "index5.htm",       "zorv97.htm",
                     "zorv99.htm",    "About.htm",      "Backgr_pict3.gif", "fleched.gif",
                     "fleched_R.gif", "icone02.gif",    "icone07.gif",      "icone08.gif",
                     "_red_pin.gif",  "_green_pin.gif", "_blue_pin.gif",    "_yellow_pin.gif",
                     "___.jpg"};
    // Adds "__A.jpg" to "__Z.jpg" after the 21 named files, for 47 files in all.
    for (char c = 'A'; c <= 'Z'; ++c) f << QStringLiteral("__%1.jpg").arg(QChar(c));
    return f;
  }();
  return files;
}

// Page 0 gives "Lettera.htm" and page 25 gives "Letterz.htm"; kSiteOthersPage (26) gives
// "Others.htm".
QString LetterPageName(int page) {
  if (page == kSiteOthersPage) return QStringLiteral("Others.htm");
  return QStringLiteral("Letter%1.htm").arg(QChar(char16_t(u'a' + page)));
}

int DesignatorLetterPage(const QString& d) {
  // Plain comparison of character codes, as a byte-wise comparison of the
  // 8-bit texts gives it for these ASCII bounds.
  auto less = [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
  };
  static const QString zzz = QStringLiteral("ZZZ");
  // Only the exact text "ZZZ" is left off every page; a longer text such as "ZZZA" sorts above it
  // and goes to the Others page.
  if (d == zzz) return -1;
  // The comparison uses character codes, so a lowercase designator such as "apple" sorts above
  // "ZZZ" and goes to Others, as does one starting with a digit, which sorts below "A".
  if (less(d, QStringLiteral("A")) || less(zzz, d)) return kSiteOthersPage;
  // Each pass compares with the next capital letter. "Apple" is not below "A" but is below "B", so
  // it goes to page 0; "Zebra" is below none of "B" to "Z" and falls through to page 25.
  for (int i = 0; i < 25; ++i)
    if (less(d, QString(QChar(char16_t(u'A' + i + 1))))) return i;
  return 25;
}

QString DesignatorPageName(const QString& designator) {
  // The empty designator is listed nowhere and has no page.
  if (designator.isEmpty()) return QString();
  QString name;
  name.reserve(designator.size());
  // Drops the characters of kNotInFileNames and every control character below 0x20; for example
  // "A/B:C" becomes "ABC" and "***" becomes "".
  for (QChar c : designator)
    if (!kNotInFileNames.contains(c) && c.unicode() >= 0x20) name += c;
  // A name the site's own pages use ("index", "Others", "Lettera"...), here
  // or on a server that ignores letter case, one that is no file name ("",
  // "." or "..") and one a Windows disk keeps for a device: an underscore
  // after it makes it a page of its own.
  static const QSet<QString> kept = [] {
    // The set is built once. It holds case-folded names with ".htm" added, so that a match does
    // not depend on letter case.
    QSet<QString> names;
    for (const QString& f : SiteFixedFiles())
      if (f.endsWith(QLatin1String(".htm"))) names << f.toCaseFolded();
    for (int page = 0; page < kSiteLetterPages; ++page)
      names << LetterPageName(page).toCaseFolded();
    // ".htm", "..htm" and "...htm" are what the names "", "." and ".." become once ".htm" is
    // added.
    names << QStringLiteral("zorv98.htm") << QStringLiteral("about.htm") << QStringLiteral(".htm")
          << QStringLiteral("..htm") << QStringLiteral("...htm");
    for (const char* device : {"con", "prn", "aux", "nul"})
      names << QLatin1String(device) + QLatin1String(".htm");
    for (int n = 1; n <= 9; ++n)
      names << QStringLiteral("com%1.htm").arg(n) << QStringLiteral("lpt%1.htm").arg(n);
    return names;
  }();
  // For example, "Index" becomes "index.htm" once folded and matches a fixed page, so it is named
  // "Index_"; "***", cleaned to "", becomes "_".
  if (kept.contains((name + QLatin1String(".htm")).toCaseFolded())) name += u'_';
  // A file name holds 255 bytes: a longer name keeps its beginning and ends
  // with a mark of the whole name, so that two long designators never meet.
  const QByteArray bytes = name.toUtf8();
  // The length is counted in UTF-8 bytes, against kSitePageNameBytes (251), not in characters.
  if (bytes.size() > kSitePageNameBytes) {
    // The mark is "_" followed by the first 8 hex digits of the SHA-1 of the whole cleaned name, 9
    // characters in all. It is taken before the cut, so names that share their first 242 bytes
    // still get different marks.
    const QString mark = u'_' + QString::fromLatin1(
                                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)
                                        .toHex()
                                        .left(8));
    QString head;
    int used = 0;
    // The head grows one code point at a time and stops before the next one would pass 251 - 9 =
    // 242 bytes. A name of 300 ASCII letters keeps its first 242 letters and then the mark, giving
    // 251 bytes.
    for (qsizetype i = 0; i < name.size();) {
      // A surrogate pair moves as one step so it is never split; a high surrogate with nothing
      // after it moves alone.
      const qsizetype step = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
      const int size = int(name.mid(i, step).toUtf8().size());
      if (used + size > kSitePageNameBytes - int(mark.size())) break;
      head += name.mid(i, step);
      used += size;
      i += step;
    }
    name = head + mark;
  }
  return name;
}

// Escapes five characters and passes every other one through; for example Tom & "Jerry" becomes
// Tom &amp; &quot;Jerry&quot;. The single quote is escaped because the pages quote their
// attributes with it.
QString HtmlEscaped(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    switch (c.unicode()) {
      case u'&':
        out += QLatin1String("&amp;");
        break;
      case u'<':
        out += QLatin1String("&lt;");
        break;
      case u'>':
        out += QLatin1String("&gt;");
        break;
      case u'"':
        out += QLatin1String("&quot;");
        break;
      case u'\'':
        out += QLatin1String("&#39;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString LinkEscaped(const QString& pageName) {
  // Characters that would end the attribute, start a fragment or a query,
  // or read as an escape, and everything beyond ASCII (as UTF-8, the way
  // browsers look such names up), are percent-encoded.
  static const QByteArray unsafe = QByteArrayLiteral(" \"#%&'<>?\\^`{|}");
  QString out;
  const QByteArray utf8 = pageName.toUtf8();
  // Works on UTF-8 bytes, so é (C3 A9) becomes "%C3%A9" and a space becomes "%20". Bytes from 0x21
  // to 0x7E that are not in `unsafe` stay as they are.
  for (char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    // rightJustified adds a leading 0 for bytes below 0x10; for example 0x0A gives "a", then "A",
    // then "%0A".
    if (b <= 0x20 || b >= 0x7F || unsafe.contains(ch))
      out += QLatin1Char('%') + QString::number(b, 16).toUpper().rightJustified(2, u'0');
    else
      out += QLatin1Char(ch);
  }
  return out;
}

QByteArray PageBytes(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text.at(i).unicode();
    // ASCII goes in byte for byte; only the characters above it need the code-page lookup or a
    // reference.
    if (c < 0x80) {
      out += char(c);
      continue;
    }
    // A surrogate pair is joined into one code point, so U+1F600 is written as the single
    // reference "&#128512;". An unpaired surrogate stays as it is and is turned into U+FFFD just
    // below.
    if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate())
      c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
    // C1 controls have no character here, and a reference to one would be
    // read as the Windows-1252 character of that number.
    if ((c >= 0x80 && c <= 0x9F) || QChar::isSurrogate(c)) c = 0xFFFD;
    // U+FFFD is not in Windows-1252, so a C1 control or a stray surrogate ends up as "&#65533;".
    const int b = cp1252Byte(c);
    if (b >= 0)
      out += char(b);
    else
      out += "&#" + QByteArray::number(quint32(c)) + ';';
  }
  return out;
}

QString LetterPageHeader(const QString& startDate) {
  return QLatin1String(kLetterHeadBeforeDate) + HtmlEscaped(startDate) +
         QLatin1String(kLetterHeadAfterDate);
}

// On the Others page, < and > in the label become underscores before escaping, so they show as "_"
// and not as "&lt;" or "&gt;". The link still comes from the unchanged designator.
QString LetterPageLine(const QString& designator, bool othersPage) {
  QString label = designator;
  if (othersPage) {
    label.replace(u'<', u'_');
    label.replace(u'>', u'_');
  }
  label = HtmlEscaped(label);
  // The link is built from the same DesignatorPageName that names the written file, followed by
  // ".htm", so the link and the file agree.
  const QString page = DesignatorPageName(designator);
  // A designator without a page of its own is listed without a link.
  if (page.isEmpty()) return "<TR><TD><B>" + label + "</TD></TR>";
  return "<TR><TD><B><A HREF='" + LinkEscaped(page) + ".htm'>" + label + "</A></TD></TR>";
}

QString LetterPageFooter() { return QStringLiteral("</TABLE></BODY></HTML>"); }

QString BannerPage(const QString& databaseTitle) {
  // The database title is passed through asciiUpper before it is escaped.
  return QLatin1String(kBannerHead) + "<font size='5' color='#FFFFFF'>" +
         HtmlEscaped(asciiUpper(databaseTitle)) + "</font>" + "</B></CENTER></BODY></HTML>";
}

QString WelcomePage(int breeds, int families, int designators) {
  QString page = QLatin1String(kWelcomeFirst);
  // Each heading character is wrapped in a FONT tag with the colour of the same index. Spaces are
  // written as &nbsp;, except the one at kPlainSpace, which stays a plain space.
  for (int i = 0; kWelcomeHeading[i]; ++i) {
    const char c = kWelcomeHeading[i];
    page +=
        QLatin1String("<FONT COLOR='") + QLatin1String(kWelcomeColours[i]) + QLatin1String("'>");
    if (c != ' ')
      page += QLatin1Char(c);
    else
      page += i == kPlainSpace ? QStringLiteral(" ") : QStringLiteral("&nbsp;");
    page += QLatin1String("</FONT>");
  }
  // The counts follow in a fixed order: breeds, then families, then designators.
  page += QLatin1String(kWelcomeLast) + QString::number(breeds) +
          "</th></tr><tr><th><font size=3 color=#996600>Families</th><th><font size=2 "
          "color=#0000F0>" +
          QString::number(families) +
          "</th></tr><tr><th><font size=3 color=#996600>Breed names</th><th><font size=2 "
          "color=#0000F0>" +
          QString::number(designators) + "</th></tr></table><BR></BODY></HTML>";
  return page;
}

QString DesignatorPageHeader(const QString& startDate, const QString& startTime) {
  return QLatin1String(kDesignatorHeadBeforeDate) + HtmlEscaped(startDate) + "  at  " +
         HtmlEscaped(startTime) + QLatin1String(kDesignatorHeadAfterTime);
}

// All seven fields are escaped and separated by the same closing-and-opening cell markup held in
// `cell`.
QString DesignatorPageLine(const SiteBreed& b) {
  const QString cell = QStringLiteral("<br></TD><TD><FONT COLOR='#804040'><H5>");
  return "<TR><TD><FONT COLOR='#CC9933'><H5>" + HtmlEscaped(b.surname) + cell +
         HtmlEscaped(b.given) + cell + HtmlEscaped(b.sex) + cell + HtmlEscaped(b.birthDate) + cell +
         HtmlEscaped(b.birthPlace) + cell + HtmlEscaped(b.deathDate) + cell +
         HtmlEscaped(b.deathPlace) + "<br></TD>";
}

QString DesignatorPageFooter() { return QLatin1String(kDesignatorFoot); }

}  // namespace vdl
