// Which FTP settings may go to the server as they are: a host that is a plain host name or a
// bracketed IPv6 address, a user name and password without control characters.
#include <gtest/gtest.h>

#include "platform/FTPSession.h"

using platform::FTPSession;

namespace {

// Runs a table of host, user name and password through FTPSession::UnsafeSetting and compares the
// one verdict it returns with the expected one. A refused row has a single bad text, so the
// verdict must name that text and no other. FTP ends a command at CR LF, so a line break inside a
// text would make "MKD x" a command of its own.
TEST(FtpSettings, OnlyPlainHostsAndTextsWithoutControlCharactersAreSafe) {
    using Unsafe = FTPSession::Unsafe;
    // Bytes from 0x80 up pass in a password while 0x7f is refused, so a range check must not take
    // bytes that are negative in a signed char for control characters. In a host the same high
    // bytes are refused.
    struct Case {
        // Held as std::string so that a row can carry a NUL: the length 15 counts "me", the NUL
        // and the 12 characters after it. Without it the password would end at "me".
        std::string host, user, password;
        Unsafe expected;
    } cases[] = {
        {"ftp.norvail.com", "anonymous", "q7zadovuv@norvail.com", Unsafe::None},
        {"127.0.0.1", "anonymous", "", Unsafe::None},
        {"my_host-2.example", "anonymous", "a b!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\x80\xff", Unsafe::None},
        {"[::1]", "anonymous", "me@example.org", Unsafe::None},
        {"[fe80::1:2.3.4.5]", "anonymous", "me@example.org", Unsafe::None},
        {"", "anonymous", "me@example.org", Unsafe::Host},
        {"127.0.0.1:2121", "anonymous", "me@example.org", Unsafe::Host},
        {"127.0.0.1/x", "anonymous", "me@example.org", Unsafe::Host},
        {"127.0.0.1#", "anonymous", "me@example.org", Unsafe::Host},
        {"127.0.0.1?", "anonymous", "me@example.org", Unsafe::Host},
        {"me@127.0.0.1", "anonymous", "me@example.org", Unsafe::Host},
        {"127.0.0.1 ", "anonymous", "me@example.org", Unsafe::Host},
        {"127.0.0.1\\", "anonymous", "me@example.org", Unsafe::Host},
        {"127.0.0.1%20", "anonymous", "me@example.org", Unsafe::Host},
        {"127.0.0.1\r\nMKD x", "anonymous", "me@example.org", Unsafe::Host},
        {"[::1", "anonymous", "me@example.org", Unsafe::Host},
        {"[]", "anonymous", "me@example.org", Unsafe::Host},
        {"[::1]:21", "anonymous", "me@example.org", Unsafe::Host},
        {"[::1%eth0]", "anonymous", "me@example.org", Unsafe::Host},
        {"n\xc3\xa4me.example", "anonymous", "me@example.org", Unsafe::Host},
        {std::string(256, 'a'), "anonymous", "me@example.org", Unsafe::Host},
        {"127.0.0.1", "anonymous\r\nMKD x", "me@example.org", Unsafe::User},
        {"127.0.0.1", "anonymous", "me@example.org\r\nMKD x", Unsafe::Password},
        {"127.0.0.1", "anonymous", "me@example.org\n", Unsafe::Password},
        {"127.0.0.1", "anonymous", "\rme@example.org", Unsafe::Password},
        {"127.0.0.1", "anonymous", "me\t@example.org", Unsafe::Password},
        {"127.0.0.1", "anonymous", std::string("me\0@example.org", 15), Unsafe::Password},
        {"127.0.0.1", "anonymous", "me@example.org\x7f", Unsafe::Password},
        {"127.0.0.1", "anonymous", "me@example.org\x1b", Unsafe::Password},
    };
    for (const Case& c : cases) {
        // A new Settings for each row, so nothing carries over from the row before.
        FTPSession::Settings s;
        s.host = c.host;
        s.user = c.user;
        s.password = c.password;
        EXPECT_EQ(FTPSession::UnsafeSetting(s), c.expected) << c.host << " / " << c.user << " / " << c.password;
    }
}

}  // namespace
