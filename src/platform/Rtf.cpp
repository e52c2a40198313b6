#include "platform/Rtf.h"

#include <QColor>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Windows-1252 characters 0x80-0x9F; the rest of the 8-bit range is Latin-1.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Needs an unsigned byte, since the table index is b - 0x80: 0x93 gives entry 19, the left double
// quote 0x201C. Bytes without a Windows-1252 character, such as 0x81, map to their own value.
QChar fromCp1252(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) return QChar(kCp1252High[b - 0x80]);
    return QChar(char16_t(b));
}

QString decodePlain(const std::string& bytes) {
    // Stateless takes the bytes as the whole text, so a sequence cut off at the end counts as an
    // error instead of being held for a later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    // The decoder converts lazily, so the error flag is meaningful only after the assignment to a
    // QString above. One bad sequence makes the whole text be read again as Windows-1252.
    if (utf8.hasError()) {
        s.clear();
        s.reserve(qsizetype(bytes.size()));
        for (unsigned char b : bytes) s += fromCp1252(b);
    }
    s.remove(QChar(0));
    return s;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class Dest { Text, Skip, ColorTable };

struct State {
    bool bold = false, italic = false, underline = false;
    int halfPoints = 24;
    int color = 0;
    int uc = 1;  // characters that follow \uN as its fallback
    Dest dest = Dest::Text;
};

// Destinations whose contents are not document text.
const char* const kSkipped[] = {"fonttbl",
                                "stylesheet",
                                "info",
                                "pict",
                                "object",
                                "header",
                                "headerl",
                                "headerr",
                                "headerf",
                                "footer",
                                "footerl",
                                "footerr",
                                "footerf",
                                "footnote",
                                "fldinst",
                                "listtable",
                                "listoverridetable",
                                "revtbl",
                                "rsidtbl",
                                "generator",
                                "xmlnstbl",
                                "themedata",
                                "colorschememapping",
                                "latentstyles",
                                "datastore",
                                "mmathPr",
                                "pgdsctbl",
                                "filetbl",
                                "annotation",
                                "atnid",
                                "atnauthor",
                                "private",
                                "userprops",
                                "docvar",
                                "background",
                                "shp",
                                "shpinst",
                                "nonshppict",
                                "author",
                                "operator",
                                "title",
                                "subject",
                                "keywords",
                                "comment",
                                "doccomm",
                                "company",
                                "listtext",
                                "pntext",
                                "pntxta",
                                "pntxtb",
                                "bkmkstart",
                                "bkmkend",
                                "xe",
                                "tc",
                                "txe",
                                "rxe",
                                "objdata",
                                "blipuid"};

constexpr size_t kMaxDepth = 2000;  // deeper groups share the innermost state

class Reader {
public:
    Reader(const std::string& in, size_t start, QTextDocument& doc) : in_(in), i_(start), cur_(&doc) {}

    void run() {
        const size_t n = in_.size();
        while (i_ < n) {
            const char c = in_[i_++];
            if (c == '{') {
                skip_ = 0;
                if (stack_.size() < kMaxDepth)
                    stack_.push_back(st_);
                else
                    ++overflow_;
                groupStart_ = true;
                continue;
            }
            if (c == '}') {
                skip_ = 0;
                endGroup();
                groupStart_ = false;
                continue;
            }
            if (c == '\\') {
                control();
            } else if (c == '\t') {
                put(QChar('\t'));
            } else if (c == '\r' || c == '\n' || c == '\0') {
                // Line breaks in the file carry no meaning.
            } else if (st_.dest == Dest::ColorTable) {
                if (c == ';') endColor();
            } else {
                put(fromCp1252(static_cast<unsigned char>(c)));
            }
            groupStart_ = false;
        }
        flush();
    }

private:
    const std::string& in_;
    size_t i_;
    QTextCursor cur_;
    State st_;
    std::vector<State> stack_;
    size_t overflow_ = 0;
    bool groupStart_ = false;
    int skip_ = 0;
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    QString run_;
    QTextCharFormat runFormat_;
    bool haveRun_ = false;

    void endGroup() {
        // Groups beyond kMaxDepth were counted, not saved, and are the innermost, so their closing
        // braces are used up first; otherwise each would restore the state of an outer group too
        // early.
        if (overflow_ > 0) {
            --overflow_;
        } else if (!stack_.empty()) {
            st_ = stack_.back();
            stack_.pop_back();
        }
        // An unmatched "}" is ignored.
    }

    // Each ";" closes one entry. In "\colortbl;\red255\green0\blue0;" the first entry names no
    // colour and is stored as an invalid QColor, meaning the default text colour, so \cf1 finds
    // red at index 1.
    void endColor() {
        colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
        red_ = green_ = blue_ = 0;
        colorSet_ = false;
    }

    QTextCharFormat format() const {
        QTextCharFormat f;
        f.setFontWeight(st_.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(st_.italic);
        f.setFontUnderline(st_.underline);
        // Half-points are rounded up to whole pixels: 24 gives 12, 25 gives 13.
        f.setProperty(QTextFormat::FontPixelSize, std::max(1, (st_.halfPoints + 1) / 2));
        if (st_.color >= 0 && size_t(st_.color) < colors_.size() && colors_[size_t(st_.color)].isValid())
            f.setForeground(colors_[size_t(st_.color)]);
        return f;
    }

    void flush() {
        if (!run_.isEmpty()) cur_.insertText(run_, runFormat_);
        run_.clear();
    }

    // Collects characters of equal format so that the document gets one insertion per run rather
    // than one per character. The old run must be flushed before runFormat_ changes, since flush()
    // inserts with it.
    void append(QChar ch) {
        const QTextCharFormat f = format();
        if (!haveRun_ || f != runFormat_) {
            flush();
            runFormat_ = f;
            haveRun_ = true;
        }
        run_ += ch;
    }

    // A document character, unless it is the fallback of a \uN character.
    void put(QChar ch) {
        if (st_.dest != Dest::Text) return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        append(ch);
    }

    void paragraph() {
        if (st_.dest != Dest::Text) return;
        // Pending text belongs to the paragraph that ends, so it goes in before the new block.
        // Setting the format gives an empty paragraph the current font too.
        flush();
        cur_.insertBlock();
        cur_.setCharFormat(format());
    }

    // Called with i_ just past the backslash; for a word it leaves i_ after the letters, the
    // number and one delimiting space. In "\fs28 Hi" the word is "fs", the number 28, and "Hi" is
    // left as text.
    void control() {
        const size_t n = in_.size();
        if (i_ >= n) return;  // a lone backslash at the end
        const char c = in_[i_];
        if (!isAlpha(c)) {
            ++i_;
            symbol(c);
            return;
        }
        const size_t start = i_;
        while (i_ < n && isAlpha(in_[i_])) ++i_;
        // Only the copy is limited; i_ is already past the whole word, and the words compared
        // later are all shorter than 32 letters.
        const std::string word = in_.substr(start, std::min<size_t>(i_ - start, 32));
        bool hasParam = false;
        long param = 0;
        bool negative = false;
        if (i_ + 1 < n && in_[i_] == '-' && isDigit(in_[i_ + 1])) {
            negative = true;
            ++i_;
        }
        while (i_ < n && isDigit(in_[i_])) {
            hasParam = true;
            // Further digits are read but not added once the value reaches 100000000, so it stays
            // below 1000000000 and fits a 32-bit long.
            if (param < 100000000) param = param * 10 + (in_[i_] - '0');
            ++i_;
        }
        if (negative) param = -param;
        if (i_ < n && in_[i_] == ' ') ++i_;  // the delimiter belongs to the word
        if (skip_ > 0) {
            // A control word counts as one fallback character of \uN.
            --skip_;
            return;
        }
        word_(word, hasParam, param);
    }

    void symbol(char c) {
        if (c == '\'') {
            const size_t n = in_.size();
            // Two hex digits; an escape cut short (damaged or truncated file) is dropped.
            int v = 0, digits = 0;
            while (digits < 2 && i_ < n && hexValue(in_[i_]) >= 0) {
                v = v * 16 + hexValue(in_[i_++]);
                ++digits;
            }
            if (digits == 2) {
                if (st_.dest == Dest::ColorTable) return;
                // put() counts the finished character as one fallback, which is why this branch
                // comes before the skip_ test below.
                put(fromCp1252(static_cast<unsigned char>(v)));
            }
            return;
        }
        if (c == '*') {
            st_.dest = Dest::Skip;  // {\* ...}: a destination we may not know
            return;
        }
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (c) {
            case '\\':
            case '{':
            case '}':
                put(QChar(c));
                break;
            case '~':
                put(QChar(0x00A0));
                break;
            case '_':
                put(QChar(0x2011));
                break;
            // A backslash before a line break means \par. With CR LF the CR makes the paragraph
            // and run() ignores the LF.
            case '\n':
            case '\r':
                paragraph();
                break;
            case '\t':
                put(QChar('\t'));
                break;
            default:
                break;  // \- (optional hyphen) and unknown symbols
        }
    }

    void word_(const std::string& w, bool has, long p) {
        if (w == "par" || w == "sect" || w == "page") {
            paragraph();
        } else if (w == "line") {
            put(QChar(QChar::LineSeparator));
        } else if (w == "tab") {
            put(QChar('\t'));
        } else if (w == "b") {
            st_.bold = !has || p != 0;
        } else if (w == "i") {
            st_.italic = !has || p != 0;
        } else if (w == "ul") {
            st_.underline = !has || p != 0;
        } else if (w == "ulnone") {
            st_.underline = false;
        } else if (w == "plain") {
            st_.bold = st_.italic = st_.underline = false;
            st_.halfPoints = 24;
            st_.color = 0;
        } else if (w == "fs") {
            if (has && p > 0) st_.halfPoints = int(std::min<long>(p, 1000));
        } else if (w == "cf") {
            st_.color = has ? int(std::clamp<long>(p, 0, 10000)) : 0;
        } else if (w == "u") {
            if (!has || st_.dest != Dest::Text) return;
            long code = p;
            if (code < 0) code += 65536;
            if (code >= 0 && code <= 0xFFFF && code != 0) append(QChar(char16_t(code)));
            skip_ = st_.uc;
        } else if (w == "uc") {
            if (has) st_.uc = int(std::clamp<long>(p, 0, 16));
        } else if (w == "bin") {
            // Raw binary data of the given length.
            if (has && p > 0) i_ += std::min<size_t>(size_t(p), in_.size() - i_);
        } else if (w == "colortbl") {
            st_.dest = Dest::ColorTable;
            colors_.clear();
            red_ = green_ = blue_ = 0;
            colorSet_ = false;
        } else if (w == "red" || w == "green" || w == "blue") {
            if (st_.dest != Dest::ColorTable) return;
            const int v = int(std::clamp<long>(p, 0, 255));
            (w == "red" ? red_ : w == "green" ? green_ : blue_) = v;
            colorSet_ = true;
        } else if (w == "emdash") {
            put(QChar(0x2014));
        } else if (w == "endash") {
            put(QChar(0x2013));
        } else if (w == "bullet") {
            put(QChar(0x2022));
        } else if (w == "lquote") {
            put(QChar(0x2018));
        } else if (w == "rquote") {
            put(QChar(0x2019));
        } else if (w == "ldblquote") {
            put(QChar(0x201C));
        } else if (w == "rdblquote") {
            put(QChar(0x201D));
        } else {
            // Comes last, so a word handled above never gets here. The rest of the group is
            // skipped until its "}" restores the destination.
            for (const char* s : kSkipped) {
                if (w == s) {
                    st_.dest = Dest::Skip;
                    return;
                }
            }
            // Anything else (paragraph layout, fonts, page settings) is not shown.
        }
    }
};

}  // namespace

bool RtfToDocument(const std::string& rtfBytes, QTextDocument& doc) {
    doc.clear();
    size_t start = 0;
    // A UTF-8 byte order mark may come first; compare() limits itself to the string's length, so
    // short or empty input is just unequal.
    if (rtfBytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    while (start < rtfBytes.size() && (rtfBytes[start] == ' ' || rtfBytes[start] == '\t' ||
                                       rtfBytes[start] == '\r' || rtfBytes[start] == '\n'))
        ++start;
    if (rtfBytes.compare(start, 5, "{\\rtf") != 0) {
        // Takes the whole input, not the part from start, so leading spaces and line breaks are
        // kept.
        doc.setPlainText(decodePlain(rtfBytes));
        return false;
    }
    Reader r(rtfBytes, start, doc);
    r.run();
    return true;
}

}  // namespace platform
