#pragma once
// Running a piece of a test with the rights of an ordinary user. The superuser passes every
// file permission check, so a test of a refusal would prove nothing when run as root.
#include <functional>
#include <string>

namespace testsupport {

// Runs `body` as an ordinary user and returns what it returned. Run by an ordinary user it
// runs here; run as root it runs in a forked child that has switched to the user "nobody"
// (no supplementary groups). In the child, gtest assertions would be lost, so `body` reports
// through its result only. When the child cannot switch or does not end normally, the result
// says so (and no test expecting a real outcome will pass).
std::string AsOrdinaryUser(const std::function<std::string()>& body);

}  // namespace testsupport
