// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/profile_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/failure.h"
#include "support/failure_text.h"
#include "support/station_dir.h"

namespace qsl {
namespace {

using test::FailureOf;
using test::StationDir;
using namespace std::string_literals;

// Checks that a station profile goes to its file and back unchanged, that hand-edited files are
// read by fixed rules, and that a failed load or save does no damage. Helpers build a default and
// a filled-in profile and flatten one into its eleven values in file order, so that whole profiles
// compare at once. Tests that touch the disk first create a StationDir, because files are then
// opened by bare name inside it. Failures are compared by message, and directory listings show
// that a save leaves no extra file behind. A fake disk breaks off saves at chosen points.
std::vector<std::string> Values(const StationProfile& p) {
    return {p.firstName,     p.ownCall,         p.rigInfo,     p.antennaInfo, p.pleasePhrase, p.thanksPhrase,
            p.confirmPhrase, p.contactOnPhrase, p.mhzOfPhrase, p.atPhrase,    p.reportPhrase};
}

// The phrases are set and the four personal fields stay empty, which is why the formatted text
// opens with four empty quoted fields.
StationProfile DefaultProfile() {
    StationProfile profile;
    SetDefaultPhrases(profile);
    return profile;
}

// Every field is filled, so this differs from the default profile in the first four values and a
// mix-up of old and new content shows.
StationProfile SampleProfile() {
    StationProfile profile = DefaultProfile();
    profile.firstName = "Tom";
    profile.ownCall = "Q9ABC";
    profile.rigInfo = "100 W transceiver";
    profile.antennaInfo = "3-element beam";
    return profile;
}

std::vector<std::string> DirectoryEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    // Iteration order is unspecified, so callers compare only a listing of one name or its size.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

TEST(ProfileFormat, DefaultProfileIsTheKnown168Bytes) {
    const std::string expected =
        "\"\",\"\",\"\",\"\",\"Please QSL - Thanks and 73! de \",\"Thanks for the QSL!  73 de \","
        "\"Confirming our two way \",\" contact on \",\" MHz. of\",\" at \","
        "\" UTC.  Your signals were RST \"\r\n";
    // Checks the literal itself first, so that a slip in typing it is not taken for a formatting
    // fault.
    ASSERT_EQ(expected.size(), 168u);
    EXPECT_EQ(FormatProfile(DefaultProfile()), expected);

    StationDir dir;
    SaveProfile(DefaultProfile());
    EXPECT_EQ(dir.Read("INFO.DTA"), expected);
}

TEST(ProfileFile, SavedValuesReadBackExactly) {
    StationDir dir;
    StationProfile saved = SampleProfile();
    // A lone blank, an empty value, outer blanks and commas are lost or split if a field is
    // written without quotes.
    saved.firstName = " ";
    saved.ownCall = "";
    saved.rigInfo = "  IC-7300, 100 W  ";
    saved.antennaInfo = "DIPOLE, 40M";
    saved.atPhrase = " at ";
    // Last in the file, so a limit on line length or a cut-off read would lose its ending.
    saved.reportPhrase = std::string(3 * 1024 * 1024, 'x') + ", end ";  // a very long line
    SaveProfile(saved);

    // Starts without the default phrases, so each value has to come from the file.
    StationProfile loaded;
    LoadProfile(loaded);
    EXPECT_EQ(Values(loaded), Values(saved));
}

TEST(ProfileFile, SaveReplacesALongerFileWhole) {
    StationDir dir;
    // Longer than the new content: writing over it in place without cutting it would leave a tail
    // of z.
    dir.Write("INFO.DTA", std::string(5000, 'z'));
    SaveProfile(SampleProfile());
    EXPECT_EQ(dir.Read("INFO.DTA"), FormatProfile(SampleProfile()));
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"INFO.DTA"});
}

struct HandEdited {
    const char* name;
    // A std::string rather than a C string, because one case holds NUL bytes in the middle.
    std::string bytes;
    std::optional<std::vector<std::string>> values;  // none: "Input past end of file"
};

// Names the case in test listings.
void PrintTo(const HandEdited& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kAtoK = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};

class HandEditedFile : public testing::TestWithParam<HandEdited> {};

TEST_P(HandEditedFile, ReadsByTheFileRules) {
    const HandEdited& c = GetParam();
    // Starts from a filled profile, so a parse that stores some fields before it fails is caught
    // below.
    StationProfile profile = SampleProfile();
    const std::string failure = FailureOf([&] { ParseProfile(profile, c.bytes); });
    if (c.values) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(Values(profile), *c.values);
    } else {
        EXPECT_EQ(failure, "Input past end of file");
        EXPECT_EQ(profile, SampleProfile()) << "a failed read keeps the profile";
    }
}

// Eleven fields are needed and later ones are ignored. A field splits when text follows a closing
// quote: "ab"cd gives ab and cd, which makes twelve fields, so k drops off. A tab before a quote
// makes the field unquoted: the quote goes, the comma ends the field at q, and the next one keeps
// its inner quote. Byte 1A ends the input, so it fails the read after five fields but not after
// eleven.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandEditedFile,
    testing::Values(
        HandEdited{"UnquotedWithBlanksAroundCommas", "  Tom  ,\tQ9ABC , 100 W rig ,ant,e,f,g,h,i,j,k  \r\n",
                   std::vector<std::string>{"Tom", "Q9ABC", "100 W rig", "ant", "e", "f", "g", "h", "i", "j", "k"}},
        HandEdited{
            "OneQuotedFieldALine",
            "\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"e\"\r\n\"f\"\r\n\"g\"\r\n\"h\"\r\n\"i\"\r\n\"j\"\r\n\"k\"\r\n",
            kAtoK},
        HandEdited{"EmptyLinesAndDoubleCommasAreEmptyFields", "\r\n,,\"c\"\r\ne,f,g,h,i,j,k",
                   std::vector<std::string>{"", "", "", "c", "e", "f", "g", "h", "i", "j", "k"}},
        HandEdited{"TwelveFieldsUseTheFirstEleven", "a,b,c,d,e,f,g,h,i,j,k,l\r\n", kAtoK},
        HandEdited{"TenFields", "a,b,c,d,e,f,g,h,i,j\r\n", std::nullopt}, HandEdited{"EmptyFile", "", std::nullopt},
        HandEdited{"BlanksOnly", "     ", std::nullopt},
        HandEdited{"EndOfFileByteInTheMiddle", "a,b,c,d,e\x1A,f,g,h,i,j,k\r\n", std::nullopt},
        HandEdited{"EndOfFileByteAfterTheEleventh", "a,b,c,d,e,f,g,h,i,j,k\x1A\"ignored", kAtoK},
        HandEdited{"NulBytesAreDropped", "\"T\0om\",\0b,c,d,e,f,g,h,i,j,k\r\n"s,
                   std::vector<std::string>{"Tom", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
        HandEdited{"OneLineEndedByLfAlone", "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\",\"k\"\n",
                   kAtoK},
        // An LF does not end an unquoted field, so fields one a line with
        // LF alone run together.
        HandEdited{"FieldsOneALineWithLfAlone",
                   "\"a\"\n\"b\"\n\"c\"\n\"d\"\n\"e\"\n\"f\"\n\"g\"\n\"h\"\n\"i\"\n\"j\"\n\"k\"\n", std::nullopt},
        HandEdited{"UnquotedFieldJoinsAcrossLfCr", "a\n\rz,b,c,d,e,f,g,h,i,j,k",
                   std::vector<std::string>{"az", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
        HandEdited{"TextAfterClosingQuoteStartsTheNextField", "\"ab\"cd,b,c,d,e,f,g,h,i,j,k",
                   std::vector<std::string>{"ab", "cd", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
        HandEdited{"QuotedFieldKeepsCommasAndLineBreaks", "\"x, \r\ny\"   ,b,c,d,e,f,g,h,i,j,\"k",
                   std::vector<std::string>{"x, \r\ny", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
        HandEdited{"QuoteAfterTabsInsideAnUnquotedField", "\t\"q, r\" tail,b,c,d,e,f,g,h,i,j,k",
                   std::vector<std::string>{"q", "r\" tail", "b", "c", "d", "e", "f", "g", "h", "i", "j"}}),
    [](const testing::TestParamInfo<HandEdited>& info) { return std::string(info.param.name); });

TEST(ProfileFile, LoadFailuresNameTheCause) {
    StationDir dir;
    StationProfile profile;
    // Must come before the directory is created, while nothing has that name.
    EXPECT_EQ(FailureOf([&] { LoadProfile(profile); }), "File not found");
    std::filesystem::create_directory(dir.path() / "INFO.DTA");
    EXPECT_EQ(FailureOf([&] { LoadProfile(profile); }), "Path/File access error");
    // Opening a pipe for reading normally waits for a writer, so a load that did not refuse it
    // would hang the test here.
    ASSERT_EQ(::mkfifo("PIPE.DTA", 0600), 0);
    // Only a plain file is read: a pipe or a device there would never end.
    EXPECT_EQ(FailureOf([&] { LoadProfile(profile, "PIPE.DTA"); }), "Bad file mode");
    // Reached through a link, so the check has to look at what the link points to, not at the
    // link.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "ZERO.DTA");
    EXPECT_EQ(FailureOf([&] { LoadProfile(profile, "ZERO.DTA"); }), "Bad file mode");
}

// A hand-edited unquoted field may hold a double quote; the next save must
// not shift the fields after it.
TEST(ProfileFile, AValueWithADoubleQuoteSurvivesASave) {
    StationDir dir;
    dir.Write("INFO.DTA", "Jo\"e,K1ABC,rig,ant,p,t,c,o,m,a,r\"x\r\n");
    StationProfile profile;
    LoadProfile(profile);
    ASSERT_EQ(profile.firstName, "Jo\"e");
    ASSERT_EQ(profile.reportPhrase, "r\"x");
    SaveProfile(profile);
    // A quoted field has no way to hold a quote: "Jo"e" would read back as Jo and then e", moving
    // every later value by one. The two values with a quote are therefore written bare, the others
    // quoted.
    EXPECT_EQ(dir.Read("INFO.DTA"), "Jo\"e,\"K1ABC\",\"rig\",\"ant\",\"p\",\"t\",\"c\",\"o\",\"m\",\"a\",r\"x\r\n");
    StationProfile again;
    LoadProfile(again);
    EXPECT_EQ(Values(again), Values(profile));
}

TEST(ProfileFile, SaveThroughALinkReplacesTheFileItNames) {
    StationDir dir;
    std::filesystem::create_directory(dir.path() / "keep");
    dir.Write("keep/INFO.DTA", "old\r\n");
    // The target is relative to the link's own directory, not to the caller's.
    std::filesystem::create_symlink("keep/INFO.DTA", dir.path() / "INFO.DTA");
    SaveProfile(SampleProfile());
    // Replacing the link itself with a new file would leave the old content in keep and cut the
    // two apart.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "INFO.DTA"));
    EXPECT_EQ(dir.Read("keep/INFO.DTA"), FormatProfile(SampleProfile()));
    // The real file's directory must be free of leftovers too.
    EXPECT_EQ(DirectoryEntries(dir.path() / "keep").size(), 1u);
}

TEST(ProfileFile, ReadOnlyFileStaysAsItWas) {
    StationDir dir;
    dir.Write("INFO.DTA", "old content\r\n");
    ASSERT_EQ(::chmod("INFO.DTA", 0444), 0);
    // Renaming a new file over a read-only one needs write permission on the directory only, so
    // the save has to refuse because of the file's own mode.
    EXPECT_EQ(FailureOf([] { SaveProfile(SampleProfile()); }), "Path/File access error");
    EXPECT_EQ(dir.Read("INFO.DTA"), "old content\r\n");
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"INFO.DTA"});
}

TEST(ProfileFile, SaveKeepsThePermissionsOfTheOldFile) {
    StationDir dir;
    ::umask(022);
    // No earlier file exists, so the mode comes from the umask: 0666 without 022 is 0644.
    SaveProfile(SampleProfile(), "NEW.DTA");
    dir.Write("INFO.DTA", "old");
    ASSERT_EQ(::chmod("INFO.DTA", 0640), 0);
    SaveProfile(SampleProfile());

    struct stat created {
    }, replaced{};
    ASSERT_EQ(::stat("NEW.DTA", &created), 0);
    ASSERT_EQ(::stat("INFO.DTA", &replaced), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(created.st_mode & 07777, 0644u);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
}

// A disk that fails at a chosen step: after `writeLimit` bytes, or at fsync.
class FailingDisk : public FileOutput {
public:
    FailingDisk(long writeLimit, bool failSync, int error) : left_(writeLimit), failSync_(failSync), error_(error) {}

    long Write(int fd, const char* data, std::size_t size) override {
        // The limit counts bytes over all calls. Once it is used up, each write fails with the
        // chosen errno.
        if (left_ == 0) {
            errno = error_;
            return -1;
        }
        // Gives a short write when the limit falls inside the data: with 40 left and 207 bytes
        // offered, 40 reach the file and the next call fails. A caller has to go on after a short
        // write to meet the error.
        const long taken = std::min(left_, static_cast<long>(size));
        left_ -= taken;
        return FileOutput::Write(fd, data, static_cast<std::size_t>(taken));
    }
    int Sync(int fd) override {
        if (!failSync_) return FileOutput::Sync(fd);
        // Set right before returning, with no call between that could change errno.
        errno = error_;
        return -1;
    }

private:
    // Bytes that will still be accepted; it only goes down and never below 0.
    long left_;
    bool failSync_;
    int error_;
};

struct DiskFault {
    const char* name;
    long writeLimit;
    bool failSync;
    int error;
    const char* message;
};

// Names the case in test listings.
void PrintTo(const DiskFault& c, std::ostream* out) { *out << c.name; }

class SaveOnFailingDisk : public testing::TestWithParam<DiskFault> {};

TEST_P(SaveOnFailingDisk, LeavesTheOldFileWholeAndNoTemporary) {
    const DiskFault& c = GetParam();
    StationDir dir;
    // Saved through the ordinary output, so a whole old file exists before the fault.
    SaveProfile(DefaultProfile());
    const std::string old = dir.Read("INFO.DTA");

    FailingDisk disk(c.writeLimit, c.failSync, c.error);
    EXPECT_EQ(FailureOf([&] { SaveProfile(SampleProfile(), "INFO.DTA", disk); }), c.message);
    EXPECT_EQ(dir.Read("INFO.DTA"), old);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"INFO.DTA"});
}

// The filled-in profile takes 207 bytes, so limits of 0, 10 and 40 stop the writing, while 1000
// lets it finish and the fault comes at the sync. A full disk and a used-up quota share one
// message; EIO has its own.
INSTANTIATE_TEST_SUITE_P(Cases, SaveOnFailingDisk,
                         testing::Values(DiskFault{"FullAtFirstByte", 0, false, ENOSPC, "Disk full"},
                                         DiskFault{"FullHalfWay", 40, false, ENOSPC, "Disk full"},
                                         DiskFault{"QuotaAtSync", 1000, true, EDQUOT, "Disk full"},
                                         DiskFault{"DeviceError", 10, false, EIO, "Device I/O error"}),
                         [](const testing::TestParamInfo<DiskFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qsl
