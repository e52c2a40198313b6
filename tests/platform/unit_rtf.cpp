// The RTF reader: formatting runs, special characters, damaged and non-RTF input.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <random>

#include "platform/Rtf.h"

namespace {

// Feeds RTF, plain text and random bytes to RtfToDocument, then checks the QTextDocument it fills
// and the bool that tells whether the input was RTF. runsOf flattens the document into TextRun
// values for the formatting test, while textOf gives the bare text for tests where formatting is
// of no interest. Both read the document as it stands, so the reader has to run first.
struct TextRun {
    std::string text;
    bool bold = false, italic = false, underline = false;
    int px = 12;
    QColor color;  // invalid: none set
    bool operator==(const TextRun& o) const {
        return text == o.text && bold == o.bold && italic == o.italic && underline == o.underline &&
               px == o.px && color == o.color;
    }
};

// Lets a failed comparison of runs print readable text; "-" stands for no colour.
std::ostream& operator<<(std::ostream& os, const TextRun& r) {
    return os << "{\"" << r.text << "\" b" << r.bold << " i" << r.italic << " u" << r.underline << " " << r.px
              << "px " << (r.color.isValid() ? r.color.name().toStdString() : "-") << "}";
}

// The document as runs of equal formatting; paragraphs end with "\n".
std::vector<TextRun> runsOf(const QTextDocument& doc) {
    std::vector<TextRun> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A block without text has no fragments and so adds no run of its own.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            TextRun r;
            r.text = f.text().toStdString();
            r.bold = cf.fontWeight() >= QFont::Bold;
            r.italic = cf.fontItalic();
            r.underline = cf.fontUnderline();
            // Read as a raw property: a fragment without a pixel size gives 0, which differs from
            // the default of 12 and so shows up in the comparison.
            r.px = cf.property(QTextFormat::FontPixelSize).toInt();
            // Without this check an unset colour would read as black, the colour of a default
            // brush.
            if (cf.hasProperty(QTextFormat::ForegroundBrush)) r.color = cf.foreground().color();
            runs.push_back(r);
        }
        // The line end joins the last run so far, as in " auto\n". The last block gets none, so a
        // "\n" at the very end means that an empty block follows.
        if (b.next().isValid()) {
            // An empty first paragraph has no run to carry its line end, so an empty one is added.
            if (runs.empty()) runs.push_back({});
            runs.back().text += "\n";
        }
    }
    return runs;
}

std::string textOf(const QTextDocument& doc) {
    // The raw text keeps no-break spaces, which toPlainText would turn into ordinary ones; the row
    // with \~ depends on that.
    QString s = doc.toRawText();
    s.replace(QChar::ParagraphSeparator, '\n');
    // '|' keeps a \line apart from a \par, which becomes "\n".
    s.replace(QChar::LineSeparator, '|');
    return s.toStdString();
}

TEST(RtfReader, FormattingRuns) {
    QTextDocument doc;
    // \fs counts half points: 24 gives 12 and 36 gives 18. One space after a control word only
    // ends it, so two are written where a space is to show. The colour table starts with an empty
    // entry, so \cf1 is red, \cf2 navy and \cf0 means no colour.
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1 Times;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
        "\\f0\\fs24 Plain {\\b bold} {\\i italic\\i0} \\ul under\\ulnone  "
        "\\fs36 big\\fs24  \\cf1 red\\cf2 navy\\cf0  auto\\par"
        "\\b Second\\b0  line\\par}";
    EXPECT_TRUE(platform::RtfToDocument(rtf, doc));
    const QColor red(255, 0, 0), navy(0, 0, 128);
    std::vector<TextRun> want = {
        {"Plain ", false, false, false, 12, {}}, {"bold", true, false, false, 12, {}},
        {" ", false, false, false, 12, {}},      {"italic", false, true, false, 12, {}},
        {" ", false, false, false, 12, {}},      {"under", false, false, true, 12, {}},
        {" ", false, false, false, 12, {}},      {"big", false, false, false, 18, {}},
        {" ", false, false, false, 12, {}},      {"red", false, false, false, 12, red},
        {"navy", false, false, false, 12, navy}, {" auto\n", false, false, false, 12, {}},
        {"Second", true, false, false, 12, {}},  {" line\n", false, false, false, 12, {}},
    };
    EXPECT_EQ(runsOf(doc), want);
}

TEST(RtfReader, TextOfSpecialInput) {
    struct Case {
        const char* name;
        // In the \bin3 row the next three braces are data; the fourth closes the picture's group,
        // and "b" is shown.
        std::string in;
        std::string text;
        bool rtf;
    } cases[] = {
        {"hex Windows-1252", "{\\rtf1\\ansi caf\\'e9 \\'80 \\'93q\\'94}",
         "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D", true},
        {"unicode with fallback", "{\\rtf1 \\u8364?5 and \\uc2\\u8364xx!}",
         "\xE2\x82\xAC"
         "5 and \xE2\x82\xAC!",
         true},
        {"negative unicode", "{\\rtf1 \\u-3913?}", "\xEF\x82\xB7", true},
        {"unicode fallback as hex", "{\\rtf1 \\u233\\'e9 x}", "\xC3\xA9 x", true},
        {"fallback skip ends with the group", "{\\rtf1 {\\uc3\\u233 a}b}",
         "\xC3\xA9"
         "b",
         true},
        {"line and tab", "{\\rtf1 a\\line b\\tab c}", "a|b\tc", true},
        {"escaped symbols", "{\\rtf1 \\{x\\} \\\\ a\\~b}",
         "{x} \\ a\xC2\xA0"
         "b",
         true},
        {"ignorable destination", "{\\rtf1 {\\*\\generator Writer 1.0;}{\\*\\unknown {nested} text}shown}",
         "shown", true},
        {"info and stylesheet", "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}body}", "body", true},
        {"field result shown", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link",
         true},
        {"raw line breaks ignored", "{\\rtf1 a\r\nb\nc}", "abc", true},
        {"binary data skipped", std::string("{\\rtf1 a{\\*\\pict\\bin3 }}}}b}"), "ab", true},
        {"unbalanced: missing closing braces", "{\\rtf1 {\\b bold {\\i more", "bold more", true},
        {"unbalanced: extra closing braces", "{\\rtf1 a}}}} b}", "a b", true},
        {"truncated in a control word", "{\\rtf1 text\\pa", "text", true},
        {"truncated in a hex escape", "{\\rtf1 text\\'e", "text", true},
        {"truncated after a backslash", "{\\rtf1 text\\", "text", true},
        {"huge parameters", "{\\rtf1\\fs99999999999999 a\\cf77777777777 b\\u99999999999 c}", "ab", true},
        {"empty file", "", "", false},
        {"plain text", "Just text\nSecond line", "Just text\nSecond line", false},
        {"plain Windows-1252 text", "caf\xE9", "caf\xC3\xA9", false},
        {"leading spaces before rtf", "  \r\n{\\rtf1 ok}", "ok", true},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        EXPECT_EQ(platform::RtfToDocument(c.in, doc), c.rtf) << c.name;
        EXPECT_EQ(textOf(doc), c.text) << c.name;
    }
}

TEST(RtfReader, ParagraphsBecomeBlocks) {
    QTextDocument doc;
    // Three \par make four blocks; the two in a row leave the third one empty.
    platform::RtfToDocument("{\\rtf1 one\\par two\\par\\par three}", doc);
    EXPECT_EQ(doc.blockCount(), 4);
    EXPECT_EQ(doc.toPlainText().toStdString(), "one\ntwo\n\nthree");
}

TEST(RtfReader, DeepNestingAndRandomBytesNeverFail) {
    QTextDocument doc;
    std::string deep = "{\\rtf1 ";
    // Deep enough to exhaust the stack of a reader that calls itself for each brace. " after"
    // appears only if the closing braces are matched as well.
    deep += std::string(100000, '{') + "\\b deep" + std::string(100000, '}') + " after}";
    EXPECT_TRUE(platform::RtfToDocument(deep, doc));
    EXPECT_EQ(textOf(doc), "deep after");

    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::string junk(size_t(rng() % 4000), '\0');
        for (auto& ch : junk) ch = char(rng() & 0xFF);
        if (round % 2) junk = "{\\rtf1 " + junk;  // also behind a valid start
        platform::RtfToDocument(junk, doc);
    }
    // Control-word soup.
    const char* parts[] = {"{",   "}",   "\\",    "\\'", "\\u",   "-", "9",
                           "\\b", "\\*", "\\bin", "x",   "\\par", ";", "\\colortbl"};
    for (int round = 0; round < 50; ++round) {
        std::string soup = "{\\rtf1";
        for (int i = 0; i < 300; ++i) soup += parts[rng() % std::size(parts)];
        platform::RtfToDocument(soup, doc);
    }
    // Getting here is the result: the junk has no expected text, and a crash or a hang would stop
    // the test earlier.
    SUCCEED();
}

TEST(RtfReader, ReplacesPreviousContents) {
    QTextDocument doc;
    platform::RtfToDocument("{\\rtf1 first}", doc);
    // The same document again: text that was appended would read "firstsecond".
    platform::RtfToDocument("{\\rtf1 second}", doc);
    EXPECT_EQ(textOf(doc), "second");
}

}  // namespace
