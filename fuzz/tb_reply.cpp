// The terminal's text-buffer reports as the radio sends them, in any pieces: an incomplete report
// waits whole for its rest, the text to show holds no ";" and no more than the reports and the
// pending text carry, and the echo matching only ever takes from the front of the pending text.
#include "FuzzCheck.h"
#include "terminal/Terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    // The first byte says where the serial event ends and the next begins.
    const std::string stream = fuzz::Bytes(data + 1, size - 1);
    const size_t cut = stream.empty() ? 0 : data[0] % (stream.size() + 1);
    const std::string pending = "cq de k1abc";
    Terminal::m_strInput = pending;
    Terminal::m_fTransmitAllowed = false;
    Terminal::m_TBdata.clear();
    size_t fed = 0;
    for (const std::string& part : {stream.substr(0, cut), stream.substr(cut)}) {
        fed += part.size();
        const std::string before = Terminal::m_strInput;
        Terminal::m_TBdata += part;
        Terminal::processTBdata();
        const std::string& tail = Terminal::m_TBdata;
        FUZZ_CHECK(tail.find(';') == std::string::npos, "only an incomplete report waits");
        FUZZ_CHECK(stream.compare(fed - tail.size(), tail.size(), tail) == 0,
                   "what waits is the stream's end");
        FUZZ_CHECK(Terminal::m_strOutput.find(';') == std::string::npos, "no ; is shown");
        FUZZ_CHECK(Terminal::m_strOutput.size() <= fed + before.size(), "nothing is invented");
        FUZZ_CHECK(Terminal::m_strInput == before, "parsing takes nothing from the pending text");
        Terminal::Match();
        FUZZ_CHECK(Terminal::m_strOutput.empty(), "matching shows everything");
        FUZZ_CHECK(before.compare(before.size() - Terminal::m_strInput.size(), std::string::npos,
                                  Terminal::m_strInput) == 0,
                   "matching takes from the front of the pending text only");
    }
    return 0;
}
