// The RTF reader of the document viewers. First byte even: the rest is any file; reading it
// must not fail. First byte odd: the rest drives a generator of well-formed RTF (text, escapes,
// formatting and unknown control words, groups, destinations that are not text) that knows
// the text it stands for; the document must hold exactly that text, so no control word, group
// brace or skipped destination is left in it.
#include <fuzzer/FuzzedDataProvider.h>

#include <QTextDocument>
#include <iterator>

#include "FuzzCheck.h"
#include "platform/Rtf.h"

namespace {

// Control words that change only the look, or that the reader does not know.
const char* const kLookWords[] = {
    "b",    "b0",     "i",         "i0",          "ul",          "ulnone", "plain", "fs20",    "fs48",
    "cf1",  "cf0",    "cf7",       "f0",          "f1",          "qc",     "ql",    "qj",      "pard",
    "li720", "ri-30", "sa120",     "sb0",         "ansi",        "deff0",  "lang1033", "fi-360", "uc1",
    "widowctrl", "nowidctlpar", "cf99999999999", "fs-4", "fs0",  "expndtw-1", "cbpat2", "highlight3"};

// Destinations whose contents are not document text.
const char* const kSkippedGroups[] = {
    "{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1 Times New Roman;}}",
    "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}",
    "{\\info{\\title Not text}{\\author Nobody}}",
    "{\\stylesheet{\\s0 Normal;}}",
    "{\\*\\generator Some writer 1.0;}",
    "{\\*\\unknowndest {nested {deeper} text} more\\par text\\'e9\\u8364?}",
    "{\\header \\pard header text\\par}",
    "{\\*\\bkmkstart mark}",
    "{\\pict\\pngblip 89504e470d0a1a0a}",
};

struct Named {
    const char* word;
    char16_t ch;
};
// Control words and symbols that stand for one character.
const Named kNamed[] = {{"line", QChar::LineSeparator},
                        {"tab", u'\t'},
                        {"emdash", 0x2014},
                        {"endash", 0x2013},
                        {"bullet", 0x2022},
                        {"lquote", 0x2018},
                        {"rquote", 0x2019},
                        {"ldblquote", 0x201C},
                        {"rdblquote", 0x201D},
                        {"\\", u'\\'},
                        {"{", u'{'},
                        {"}", u'}'},
                        {"~", 0x00A0},
                        {"_", 0x2011}};

struct Generator {
    explicit Generator(FuzzedDataProvider& input) : in(input) {}
    FuzzedDataProvider& in;
    std::string rtf = "{\\rtf1\\ansi ";
    QString text;
    int depth = 0;

    // A control word and its delimiting blank; a symbol needs none.
    void Control(const std::string& word) {
        rtf += "\\" + word;
        if (word.size() > 1 || (word[0] >= 'a' && word[0] <= 'z')) rtf += ' ';
    }

    void Step() {
        switch (in.ConsumeIntegralInRange<int>(0, 10)) {
            case 0:  // plain text; line breaks in the file are not text
                for (char c : in.ConsumeRandomLengthString(24)) {
                    if (c == '\n' || c == '\r') {
                        rtf += c;
                        continue;
                    }
                    if (c < 0x20 || c > 0x7E || c == '\\' || c == '{' || c == '}') continue;
                    rtf += c;
                    text += QChar(char16_t(c));
                }
                break;
            case 1:
                Control(kLookWords[in.ConsumeIntegralInRange<size_t>(0, std::size(kLookWords) - 1)]);
                break;
            case 2: {
                static const char* const kBreaks[] = {"par", "sect", "page", "\n"};
                Control(kBreaks[in.ConsumeIntegralInRange<size_t>(0, std::size(kBreaks) - 1)]);
                text += QChar(QChar::ParagraphSeparator);
                break;
            }
            case 3: {
                const Named& n = kNamed[in.ConsumeIntegralInRange<size_t>(0, std::size(kNamed) - 1)];
                Control(n.word);
                text += QChar(n.ch);
                break;
            }
            case 4: {  // a Latin-1 character as \'hh
                uint8_t b = in.ConsumeIntegral<uint8_t>();
                if (b < 0x20 || (b >= 0x7F && b < 0xA0)) b = uint8_t('A' + b % 26);
                static const char kHex[] = "0123456789abcdef0123456789ABCDEF";
                const int caseShift = in.ConsumeBool() ? 16 : 0;
                rtf += std::string("\\'") + kHex[caseShift + b / 16] + kHex[caseShift + b % 16];
                text += QChar(char16_t(b));
                break;
            }
            case 5: {  // \uN and its one fallback character
                int code = in.ConsumeIntegralInRange<int>(0x20, 0xD7FF);
                if (code >= 0x7F && code < 0xA0) code = 0x263A;
                const int written = code > 32767 ? code - 65536 : code;
                rtf += "\\u" + std::to_string(written) + (in.ConsumeBool() ? "?" : " ?");
                text += QChar(char16_t(code));
                break;
            }
            case 6:
                if (depth < 40) {
                    rtf += '{';
                    ++depth;
                }
                break;
            case 7:
                if (depth > 0) {
                    rtf += '}';
                    --depth;
                }
                break;
            case 8:
                rtf += kSkippedGroups[in.ConsumeIntegralInRange<size_t>(0, std::size(kSkippedGroups) - 1)];
                break;
            case 9:
                rtf += "\\-";  // an optional hyphen shows nothing
                break;
            default:
                rtf += "\r\n";
                break;
        }
    }

    void Run() {
        while (in.remaining_bytes() > 0 && rtf.size() < 20000) Step();
        rtf += std::string(size_t(depth), '}') + "}";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    QTextDocument doc;
    if (!(data[0] & 1)) {
        platform::RtfToDocument(fuzz::Bytes(data + 1, size - 1), doc);
        return 0;
    }
    FuzzedDataProvider in(data + 1, size - 1);
    Generator g(in);
    g.Run();
    FUZZ_CHECK(platform::RtfToDocument(g.rtf, doc), "well-formed RTF is read as RTF");
    if (doc.toRawText() != g.text) {
        std::fprintf(stderr, "RTF:  %s\nwant: %s\ngot:  %s\n", g.rtf.c_str(), g.text.toStdString().c_str(),
                     doc.toRawText().toStdString().c_str());
        FUZZ_CHECK(false, "the document holds exactly the text of well-formed RTF");
    }
    return 0;
}
