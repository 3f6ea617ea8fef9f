#pragma once
// The pages of the web site of the breeds: their fixed parts, the rules that
// place a designator on a letter page and name its own page, and the 8-bit
// text the pages are written in.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vdl {

// The files delivered with the program that the site is built on, in the
// order they are copied into it.
const QStringList& SiteFixedFiles();

// The 27 letter pages, "Lettera.htm" to "Letterz.htm", then "Others.htm".
inline constexpr int kSiteLetterPages = 27;
inline constexpr int kSiteOthersPage = 26;
QString LetterPageName(int page);

// The letter page of a designator by plain comparison of its characters:
// 0 to 25 for A to Z, kSiteOthersPage for the rest, -1 for "ZZZ", which no
// page lists.
int DesignatorLetterPage(const QString& designator);

// The name (without ".htm") of a designator's own page: the designator
// without the characters a file name cannot hold (\ / : * ? " < > | and the
// control characters). A name the site's own pages use, or that is no file
// name once those are gone ("", "." or ".."), gets an underscore after it; a
// name longer than kSitePageNameBytes of UTF-8 is cut and ends with a mark of
// the whole. Empty only for the empty designator, which has no page.
inline constexpr int kSitePageNameBytes = 255 - 4;  // the file system's 255, less ".htm"
QString DesignatorPageName(const QString& designator);

// Text made safe inside a page or an attribute.
QString HtmlEscaped(const QString& text);
// A page name made safe as a relative address inside a quoted attribute.
QString LinkEscaped(const QString& pageName);

// The page bytes: Windows-1252, any character outside it as a numeric
// character reference.
QByteArray PageBytes(const QString& text);

// Fixed parts and lines of the generated pages.
QString LetterPageHeader(const QString& startDate);
QString LetterPageLine(const QString& designator, bool othersPage);
QString LetterPageFooter();
QString BannerPage(const QString& databaseTitle);
QString WelcomePage(int breeds, int families, int designators);
QString DesignatorPageHeader(const QString& startDate, const QString& startTime);
struct SiteBreed {
  QString surname, given, sex, birthDate, birthPlace, deathDate, deathPlace;
};
QString DesignatorPageLine(const SiteBreed& b);
QString DesignatorPageFooter();

}  // namespace vdl
