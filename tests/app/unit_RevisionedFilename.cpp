// Revisions read from firmware file names.
#include <gtest/gtest.h>

#include "app/RevisionedFilename.h"

namespace {

// Sets the shared path, then checks the file name, stem and revision read back from it, for names
// with and without digits, prefix or extension.
TEST(RevisionedFilename, RevisionIsTheFirstRunOfDigitsAfterTheFamilyPrefix) {
    struct Case {
        const char* name;
        double revision;
        const char* stem;
    };
    // The stem ends at the first dot, so x.y2.hex gives x and revision 0; in hfpf12b34.hex the
    // second run, 34, is ignored.
    const Case cases[] = {
        {"hmcu452.hex", 452, "hmcu452"},
        {"hmcu452a.hex", 452, "hmcu452a"},
        {"tboot102.hex", 102, "tboot102"},
        {"hdsp0237.hex", 237, "hdsp0237"},
        {"hmcu.hex", 0, "hmcu"},
        {"452.hex", 0, "452"},
        {"", 0, ""},
        {"-", 0, "-"},
        {".hex", 0, ""},
        {"x.y2.hex", 0, "x"},
        {"hfpf12b34.hex", 12, "hfpf12b34"},
        {"dtbl7", 7, "dtbl7"},
    };
    for (const Case& c : cases) {
        RevisionedFilename::m_strpath = c.name;
        EXPECT_EQ(RevisionedFilename::GetFileName(), c.name);
        EXPECT_EQ(RevisionedFilename::GetFileNameWithoutExtension(), c.stem) << c.name;
        EXPECT_EQ(RevisionedFilename::GetRevision(), c.revision) << c.name;
    }
}

}  // namespace
