// Default journal names (the UTC day and its running number), the creation
// of an empty journal that never touches an existing one, and the journal
// name of a journal file.

#include "journal/JournalNames.h"
#include "tests/journal/JournalTestSupport.h"
#include "tests/support/faults/CardFaults.h"

using namespace qtest;

namespace {

class JournalNaming : public JournalScreenTest {
protected:
    // Writes the file under the journal folder of the test root, empty unless bytes are given, so
    // the naming code sees it as a journal that already exists.
    void Touch(const std::u16string& file, const std::string& bytes = "")
    {
        root.WriteFile(kJournalFolder + file, bytes);
    }
};

TEST_F(JournalNaming, TheDefaultNameCountsOnFromTheJournalsOfTheDay)
{
    // The fixed clock gives the date prefix: two-digit year, month and day, each followed by an
    // underscore.
    ManualClock clock(2026, 12, 8, 12, 0, 0);
    CJournalNames names;
    EXPECT_EQ(std::u16string(names.DatePrefix()), u"wp_26_12_08_");
    EXPECT_EQ(std::u16string(names.NewJournalName(1)), u"wp_26_12_08_01");
    // Creates the day's .qav journals 01 to 09; u'0' + n turns n = 1..9 into its digit.
    for (int n = 1; n <= 9; ++n) Touch(u"wp_26_12_08_0" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u".qav");
    // Journals of another day and of the other family do not count.
    Touch(u"wp_26_12_07_01.qav");
    // A .qod journal of the day is of the family that NewJournalName(4) counts, not of family 1.
    Touch(u"wp_26_12_08_01.qod");
    // Nine .qav journals of the day exist and the day before's does not count, so the next number
    // is 10.
    EXPECT_EQ(std::u16string(names.NewJournalName(1)), u"wp_26_12_08_10");
    // Family 4 sees only the day's .qod journal 01, so its next name is 02.
    EXPECT_EQ(std::u16string(names.NewJournalName(4)), u"wp_26_12_08_02");
    Touch(u"wp_26_12_08_10.qav");
    // NextJournalNumber takes the prefix and family directly: after _10.qav exists, 11 is next.
    EXPECT_EQ(names.NextJournalNumber(u"wp_26_12_08_", 1), 11);
}

TEST_F(JournalNaming, ANumberFreedByADeletionIsNotGivenAgainWhileLaterOnesExist)
{
    ManualClock clock(2026, 12, 8, 12, 0, 0);
    Touch(u"wp_26_12_08_01.qav");
    Touch(u"wp_26_12_08_03.qav");
    CJournalNames names;
    // With 01 and 03 on the card, the gap at 02 is skipped and the number runs on past the
    // highest, to 04.
    EXPECT_EQ(std::u16string(names.NewJournalName(1)), u"wp_26_12_08_04");
}

TEST_F(JournalNaming, TheNameCarriesTheUtcDayNotTheLocalOne)
{
    // 23:30 UTC on 8 December is already 9 December three hours east.
    ManualClock clock(2026, 12, 8, 23, 30, 0);
    // Bias is in minutes and UTC is local time plus Bias, so -180 puts the system three hours east
    // of UTC.
    TIME_ZONE_INFORMATION east{};
    east.Bias = -180;
    ASSERT_TRUE(SetTimeZoneInformation(&east));
    SYSTEMTIME local{};
    GetLocalTime(&local);
    // Confirms that the local day really differs from the UTC day, otherwise the check below would
    // prove nothing.
    ASSERT_EQ(local.wDay, 9);
    CJournalNames names;
    EXPECT_EQ(std::u16string(names.NewJournalName(1)), u"wp_26_12_08_01");
}

TEST_F(JournalNaming, CreatingNeverTouchesAnExistingJournal)
{
    CJournalNames names;
    // One record's worth of bytes, so the existing journal is not empty and any overwrite or
    // truncation would show.
    const std::string stored(QAV_RECORD_SIZE, 'x');
    Touch(u"Depot.qav", stored);
    // CreateJournal returns 0 when it makes nothing and 1 when it makes the file; an existing name
    // gives 0 and leaves the bytes as they were.
    EXPECT_EQ(names.CreateJournal(u"Depot", 1), 0);
    EXPECT_EQ(root.ReadFile(kJournalFolder + u"Depot.qav"), stored);

    EXPECT_EQ(names.CreateJournal(u"Depot", 4), 1) << "the other family's file is another file";
    EXPECT_EQ(names.CreateJournal(u"New one", 1), 1);
    EXPECT_TRUE(root.Exists(kJournalFolder + u"New one.qav"));
    EXPECT_EQ(root.ReadFile(kJournalFolder + u"New one.qav").size(), 0u);

    // A journal whose creation the card does not keep is not made.
    qplat::FailFileSyncsAfter(1);
    EXPECT_EQ(names.CreateJournal(u"Unkept", 1), 0);
    qplat::FailFileSyncsAfter(-1);
    EXPECT_FALSE(root.Exists(kJournalFolder + u"Unkept.qav"));
}

TEST_F(JournalNaming, NamesThatWouldLeaveTheFolderOrNotFitTheSettingsAreRefused)
{
    CJournalNames names;
    // 49 characters are accepted and 50 refused, which pins the length limit between them.
    const std::u16string fits(49, u'a');
    const std::u16string tooLong(50, u'b');
    // An empty name, a parent step, both path separators, wildcards, a drive colon, a control
    // character and an overlong name are all rejected, both by IsUsableName and by CreateJournal.
    for (const std::u16string& bad : {std::u16string(u""), std::u16string(u"..\\up"), std::u16string(u"a/b"),
                                      std::u16string(u"x*"), std::u16string(u"q?"), std::u16string(u"c:d"),
                                      std::u16string(u"tab\there"), tooLong}) {
        SCOPED_TRACE(qplat::ToUtf8(bad));
        EXPECT_FALSE(CJournalNames::IsUsableName(bad.c_str()));
        EXPECT_EQ(names.CreateJournal(bad.c_str(), 1), 0);
    }
    EXPECT_FALSE(root.Exists(kProgramFolder + u"up.qav"));
    EXPECT_TRUE(CJournalNames::IsUsableName(fits.c_str()));
    // Non-ASCII letters, spaces and inner dots are allowed in a name.
    EXPECT_TRUE(CJournalNames::IsUsableName(u"Депо 1.2"));
    EXPECT_EQ(names.CreateJournal(u"Депо 1.2", 1), 1);
    EXPECT_TRUE(root.Exists(kJournalFolder + u"Депо 1.2.qav"));
}

TEST_F(JournalNaming, WithoutTheJournalFolderNothingIsCreated)
{
    // Only the journal folder is removed; the program folder keeps a file.
    root.WriteFile(kProgramFolder + u"keep.txt", "");
    std::filesystem::remove_all(root.Host(kJournalFolder));
    CJournalNames names;
    EXPECT_EQ(names.CreateJournal(u"Lost", 1), 0);
    // With no folder to scan, the numbering starts at 1.
    EXPECT_EQ(names.NextJournalNumber(u"wp_", 1), 1);
}

TEST_F(JournalNaming, OnlyTheJournalExtensionIsCut)
{
    // Only a trailing .qav or .qod is cut, and the match ignores case; any other extension, or
    // none, is kept, and ".qav" alone leaves an empty name.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"wp_26_12_08_01.qav", u"wp_26_12_08_01"},
        {u"wp_26_12_08_01.qod", u"wp_26_12_08_01"},
        {u"Depot.QAV", u"Depot"},
        {u"line 1.2.qav", u"line 1.2"},
        {u"plain", u"plain"},
        {u"notes.txt", u"notes.txt"},
        {u".qav", u""},
    };
    for (const auto& [file, journal] : cases) {
        // CutExtension takes a writable WCHAR buffer, so each name is first copied into a
        // 64-character field.
        WCHAR text[64];
        qplat::CopyField(text, 64, file.c_str());
        EXPECT_EQ(std::u16string(CJournalNames::CutExtension(text)), journal) << qplat::ToUtf8(file);
    }
}

}  // namespace
