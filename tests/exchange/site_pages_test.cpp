// The rules of the site's pages on their own: which letter page lists a
// designator, how its page is named and linked, and the bytes a page holds.
#include "exchange/site_pages.h"

#include <QSet>

#include <gtest/gtest.h>

#include "tests/exchange/qstring_print.h"

namespace vdl {
namespace {

// Designators are compared as plain strings. From "A" to "Z…" a designator gets page 0 to 25, and
// most others get 26. Lowercase letters sort after uppercase, so "Zabergau" goes to 26 while
// "ZABERGAU" goes to 25. "[" is above "Z", so "ZZ[" goes to 26. Leading digits, spaces, "@" and
// the empty string sort below "A" and also go to 26. The exact string "ZZZ" is expected to give
// -1.
TEST(SitePages, LetterOfADesignatorByPlainComparison) {
  const std::pair<const char*, int> cases[] = {{"A", 0},
                                               {"Apple", 0},
                                               {"Azur", 0},
                                               {"B", 1},
                                               {"Bramley", 1},
                                               {"Yz", 24},
                                               {"Z", 25},
                                               {"ZZ", 25},
                                               {"ZZY", 25},
                                               {"ZABERGAU", 25},
                                               {"Zabergau", 26},
                                               {"ZZZ", -1},
                                               {"ZZZ ", 26},
                                               {"ZZZa", 26},
                                               {"ZZ[", 26},
                                               {"Z[", 26},
                                               {"[", 26},
                                               {"egremont", 26},
                                               {"1-Apple", 26},
                                               {" Apple", 26},
                                               {"@", 26},
                                               {"\xc3\x89"
                                                "douard",
                                                26},
                                               {"<Pearl>", 26},
                                               {"", 26}};
  for (const auto& [designator, page] : cases)
    EXPECT_EQ(DesignatorLetterPage(QString::fromUtf8(designator)), page) << designator;
  // Letter pages are named by a lowercase letter, so page 25 is Letterz.htm.
  EXPECT_EQ(LetterPageName(0), "Lettera.htm");
  EXPECT_EQ(LetterPageName(25), "Letterz.htm");
  EXPECT_EQ(LetterPageName(kSiteOthersPage), "Others.htm");
}

TEST(SitePages, PageNamesStayInsideTheFolderAndLinksFindThem) {
  struct Case {
    const char* designator;
    const char* page;  // "" when the designator gets no page
    const char* link;
  };
  const Case cases[] = {
      {"Cox", "Cox", "Cox"},
      {"<Pearl>", "Pearl", "Pearl"},
      {"../x", "..x", "..x"},
      {"..\\..\\etc", "....etc", "....etc"},
      {"a/b:c*d?e\"f<g>h|i", "abcdefghi", "abcdefghi"},
      {"Cox Orange", "Cox Orange", "Cox%20Orange"},
      {"Granny's", "Granny's", "Granny%27s"},
      {"50% & #1", "50% & #1", "50%25%20%26%20%231"},
      {"P\xc3\xa9pin", "P\xc3\xa9pin", "P%C3%A9pin"},
      {"index", "index_", "index_"},
      {"OTHERS", "OTHERS_", "OTHERS_"},
      {"Lettera", "Lettera_", "Lettera_"},
      {"About", "About_", "About_"},
      {"zorv9:8", "zorv98_", "zorv98_"},
      {"index6", "index6", "index6"},
      {"con", "con_", "con_"},
      {"LPT1", "LPT1_", "LPT1_"},
      {"Line\nbreak\t", "Linebreak", "Linebreak"},
      // Nothing a file name can be is left: the underscore makes one.
      {".", "._", "._"},
      {"..", ".._", ".._"},
      {"/", "_", "_"},
      {"<>|", "_", "_"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.designator);
    const QString page = DesignatorPageName(QString::fromUtf8(c.designator));
    EXPECT_EQ(page, QString::fromUtf8(c.page));
    // An empty designator gets no page, so its link is not checked.
    if (!page.isEmpty()) {
      // Links percent-encode spaces, apostrophes, %, &, # and non-ASCII characters, which are
      // encoded as UTF-8 bytes. Dots and underscores are left as they are.
      EXPECT_EQ(LinkEscaped(page), QString::fromUtf8(c.link));
    }
  }
}

TEST(SitePages, LettersLinesEscapeTheLabelAndLinkThePage) {
  // The link uses the page name and the label uses the designator itself. "<b>x</b>" links to
  // bxb.htm because < > / are stripped from the name, while its label is HTML-escaped.
  EXPECT_EQ(LetterPageLine("Apple", false), "<TR><TD><B><A HREF='Apple.htm'>Apple</A></TD></TR>");
  // Others: < and > become underscores in the label, the link loses them.
  EXPECT_EQ(LetterPageLine("<Pearl>", true),
            "<TR><TD><B><A HREF='Pearl.htm'>_Pearl_</A></TD></TR>");
  EXPECT_EQ(LetterPageLine("Tom & \"Jerry\"", false),
            "<TR><TD><B><A HREF='Tom%20%26%20Jerry.htm'>Tom &amp; &quot;Jerry&quot;</A></TD></TR>");
  EXPECT_EQ(LetterPageLine("<b>x</b>", false),
            "<TR><TD><B><A HREF='bxb.htm'>&lt;b&gt;x&lt;/b&gt;</A></TD></TR>");
  // A designator that is no file name has a page under a safe name.
  EXPECT_EQ(LetterPageLine("..", true), "<TR><TD><B><A HREF='.._.htm'>..</A></TD></TR>");
}

// A page name stays within the 255 bytes of a file name with ".htm", whole
// characters, and two long designators keep two pages.
TEST(SitePages, LongDesignatorsGetNamesThatFitAndStayApart) {
  // e is 2 bytes in UTF-8 and apple is 4 bytes, and apple is a surrogate pair in QString. So
  // e.repeated(200) is 400 bytes and apple.repeated(100) is 400 bytes.
  const QString e = QString::fromUtf8("\xc3\xa9"), apple = QString::fromUtf8("\xf0\x9f\x8d\x8e");
  const QString cases[] = {QString(300, 'L'), QString(300, 'L') + "x", QString(299, 'L') + "y",
                           e.repeated(200), e.repeated(200) + "z", apple.repeated(100),
                           "L" + apple.repeated(100), QString(251, 'M'), QString(252, 'M')};
  QSet<QString> names;
  for (const QString& d : cases) {
    SCOPED_TRACE(d.left(10).toStdString() + "... of " + std::to_string(d.toUtf8().size()) + " bytes");
    const QString page = DesignatorPageName(d);
    // 251 bytes plus the 4 bytes of ".htm" is 255. QString(251, 'M') is kept whole, and
    // QString(252, 'M') is shortened.
    EXPECT_LE((page + ".htm").toUtf8().size(), 255);
    // Round-tripping through UTF-8 changes the name only if a surrogate pair or a multi-byte
    // character was cut.
    EXPECT_EQ(QString::fromUtf8(page.toUtf8()), page) << "a character cut in two";
    EXPECT_FALSE(names.contains(page));
    names.insert(page);
    if (d.toUtf8().size() <= 251)
      EXPECT_EQ(page, d);
    else
      EXPECT_TRUE(d.startsWith(page.left(page.lastIndexOf('_'))));
  }
  // The same designator always gets the same page.
  EXPECT_EQ(DesignatorPageName(QString(300, 'L')), DesignatorPageName(QString(300, 'L')));
}

// Characters that Windows-1252 can hold become their single byte, including the ones in the 0x80
// to 0x9F range. Any other character becomes &#N; with N its code point, so a surrogate pair gives
// one reference. The last case is expected to give &#65533;.
TEST(SitePages, PagesAreWindows1252WithReferencesForTheRest) {
  const std::pair<const char*, QByteArray> cases[] = {
      {"Cox's Orange", "Cox's Orange"},
      {"Reinette \xc3\xa9t\xc3\xa9", "Reinette \xe9t\xe9"},
      {"\xe2\x82\xac \xc5\x93 \xe2\x80\x94", "\x80 \x9c \x97"},
      {"\xce\xb1\xce\xb2", "&#945;&#946;"},
      {"\xe5\xaf\x8c\xe5\xa3\xab", "&#23500;&#22763;"},
      {"\xf0\x9f\x8d\x8e", "&#127822;"},
      {"\xc2\x81", "&#65533;"},
  };
  for (const auto& [text, bytes] : cases)
    EXPECT_EQ(PageBytes(QString::fromUtf8(text)), bytes) << text;
}

TEST(SitePages, FieldsAreTextInTheBreedLine) {
  // The first cell gets one font colour and the other six fields another. Each field is
  // HTML-escaped, so markup and & appear as text.
  const QString line = DesignatorPageLine(
      {"Cox", "<script>alert(1)</script>", "H", "1830", "England", "Spreading", "Red & gold"});
  EXPECT_EQ(line,
            "<TR><TD><FONT COLOR='#CC9933'><H5>Cox<br></TD><TD><FONT COLOR='#804040'><H5>"
            "&lt;script&gt;alert(1)&lt;/script&gt;<br></TD><TD><FONT COLOR='#804040'><H5>H<br>"
            "</TD><TD><FONT COLOR='#804040'><H5>1830<br></TD><TD><FONT COLOR='#804040'><H5>"
            "England<br></TD><TD><FONT COLOR='#804040'><H5>Spreading<br></TD><TD><FONT "
            "COLOR='#804040'><H5>Red &amp; gold<br></TD>");
}

}  // namespace
}  // namespace vdl
