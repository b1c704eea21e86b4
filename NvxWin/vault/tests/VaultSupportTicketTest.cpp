// VaultSupportTicket: cutting "qmsuppt.txt" into its values and writing the fixed layout.
#include "nvxwin/vault/VaultSupportTicket.h"

#include "ModelTesting.h"
#include "nvx/qmvault/FaultSwitch.h"
#include "nvxwin/core/modNVXW.h"
#include "nvxwin/vault/KeyLines.h"

namespace nvxwin {
namespace {

using testing::ModelWorld;
namespace fs = std::filesystem;

// Text before the first head; it is kept as loaded, including its bytes above 127.
const std::string kPreamble =
    "Norvex Support Ticket\r\n"
    "[Test Results]\r\n"
    "  Battery ....... WARNING: 61 % \xb5\xe9\r\n"
    "\r\n";
// The separator line, indented by 30 spaces, starts the trailer that follows the comments; the
// line after it belongs to the trailer too.
const std::string kTrailer = std::string(30, ' ') + "----- o -----\r\nticket QM-2026-118842\r\n";

// A ticket in the layout that SaveValues writes.
std::string Ticket(const std::string& os, const std::string& symptom, const std::string& comments) {
    // Only the operating system, symptom and comments vary. Each value sits on its own line after
    // its label and is followed by a blank line, the layout that SaveValues writes back.
    return kPreamble +
           "[More System Information]\r\n\r\n"
           "  Operating System:\r\n" +
           os +
           "\r\n\r\n"
           "  Components not detected:\r\nWireless adapter\r\n\r\n"
           "  Applications used:\r\nOffice\r\n\r\n"
           "[Problem Description]\r\n\r\n"
           "  Symptom:\r\n" +
           symptom +
           "\r\n\r\n"
           "  When it occurs:\r\nat start-up\r\n\r\n"
           "[Other Comments]\r\n\r\n" +
           comments + "\r\n\r\n" + kTrailer;
}

struct SupportTicketTest : ModelWorld {
    // Writes the ticket into the Vault before constructing and loading, so each test reads exactly
    // the given text.
    VaultSupportTicket Loaded(const std::string& file) {
        vault.write("qmsuppt.txt", file);
        VaultSupportTicket ticket;
        ticket.LoadValues();
        return ticket;
    }
};

TEST_F(SupportTicketTest, ATicketInTheLayoutLoadsAndSavesToTheSameBytes) {
    const std::string file =
        Ticket("Debian GNU/Linux 12", "Screen stays dark\r\nafter resume", "Call me\tlater");
    VaultSupportTicket ticket = Loaded(file);
    EXPECT_TRUE(ticket.IsPresent());
    EXPECT_EQ(ticket.SupportTicket(), file);
    EXPECT_EQ(ticket.OperatingSystem(), "Debian GNU/Linux 12");
    EXPECT_EQ(ticket.ComponentsNotDetected(), "Wireless adapter");
    EXPECT_EQ(ticket.ApplicationsUsed(), "Office");
    EXPECT_EQ(ticket.Symptom(), "Screen stays dark\r\nafter resume");
    EXPECT_EQ(ticket.WhenOccurs(), "at start-up");
    EXPECT_EQ(ticket.OtherComments(), "Call me\tlater");
    EXPECT_TRUE(ticket.SaveValues());
    EXPECT_EQ(vault.read("qmsuppt.txt"), file);

    // Edited values land in their places; SupportTicket shows the file of the last load.
    ticket.Symptom("Fan is loud");
    ticket.OtherComments("");
    // Both setters below are ignored: SupportTicket keeps the text of the last load, and IsPresent
    // keeps what that load found.
    ticket.SupportTicket("ignored");
    ticket.IsPresent(false);
    EXPECT_TRUE(ticket.SaveValues());
    // The empty comment leaves the head, its blank line and the blank lines after the value in
    // place.
    EXPECT_EQ(vault.read("qmsuppt.txt"), Ticket("Debian GNU/Linux 12", "Fan is loud", ""));
    EXPECT_EQ(ticket.SupportTicket(), file);
    EXPECT_TRUE(ticket.IsPresent());
}

TEST_F(SupportTicketTest, ValuesLoseTheBlanksAroundThem) {
    // A value on its label's line, a value framed by blank lines and indentation, a tab kept.
    const VaultSupportTicket ticket = Loaded(kPreamble +
                                             "[More System Information]\r\n"
                                             "  Operating System: W2K\r\n"
                                             "  Components not detected:\r\n\r\n\r\n   \tModem  \r\n\r\n"
                                             "  Applications used:\r\n"
                                             "[Problem Description]\r\n"
                                             "  Symptom: beeps\r\n  twice\r\n"
                                             "  When it occurs: always\r\n"
                                             "[Other Comments]\r\n" +
                                             kTrailer);
    EXPECT_EQ(ticket.OperatingSystem(), "W2K");
    // The blank lines and spaces around the value go, but the tab stays, so a tab is not trimmed
    // as a blank.
    EXPECT_EQ(ticket.ComponentsNotDetected(), "\tModem");
    // A label followed directly by the next head gives an empty value.
    EXPECT_EQ(ticket.ApplicationsUsed(), "");
    // A value that begins on its label's line runs on across the next line, whose indentation is
    // kept.
    EXPECT_EQ(ticket.Symptom(), "beeps\r\n  twice");
    EXPECT_EQ(ticket.WhenOccurs(), "always");
    EXPECT_EQ(ticket.OtherComments(), "");
}

// Every non-blank line of `original` is somewhere in `saved`.
::testing::AssertionResult KeepsEveryLine(const std::string& original, const std::string& saved) {
    for (const auto& line : SplitLines(original)) {
        const std::string text = TrimBlanks(line);
        if (!text.empty() && saved.find(text) == std::string::npos)
            return ::testing::AssertionFailure() << "lost \"" << text << "\" in:\n" << saved;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SupportTicketTest, AHeadOrSeparatorMissingLosesNoText) {
    const std::string whole = Ticket("OS one", "S one", "C one");
    // Removes the first occurrence of part; the text keeps the line ends that surrounded it.
    const auto without = [&](const std::string& part) {
        std::string file = whole;
        return file.erase(file.find(part), part.size());
    };
    struct Case {
        const char* what;
        std::string file;
        std::string otherComments;  // as loaded
    };
    const Case cases[] = {
        {"no separator: the comments run to the end", without("----- o -----"),
         "C one\r\n\r\n" + std::string(30, ' ') + "\r\nticket QM-2026-118842"},
        {"no separator line and nothing after it", whole.substr(0, whole.find(kTrailer)), "C one"},
        {"no system head: the text before the first head is the preamble",
         without("[More System Information]"), "C one"},
        {"no problem head", without("[Problem Description]"), "C one"},
        {"no comments head: the separator still starts the trailer", without("[Other Comments]"), ""},
        {"no heads at all", "free text\r\n" + kTrailer, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VaultSupportTicket ticket = Loaded(c.file);
        EXPECT_EQ(ticket.OtherComments(), c.otherComments);
        EXPECT_TRUE(ticket.SaveValues()) << ticket.LastError();
        // A save without edits writes the loaded bytes back, even for these broken layouts.
        EXPECT_EQ(vault.read("qmsuppt.txt"), c.file);  // nothing changed: the same bytes

        // An edited value makes the save rebuild the ticket; the check that follows demands that
        // no line of the old text is lost in doing so.
        ticket.OtherComments(ticket.OtherComments() + " (edited)");
        EXPECT_TRUE(ticket.SaveValues()) << ticket.LastError();
        const std::string saved = vault.read("qmsuppt.txt");
        EXPECT_TRUE(KeepsEveryLine(c.file, saved));
        EXPECT_NE(saved.find(" (edited)"), std::string::npos);
        // And what was saved loads again with the edit in its place.
        EXPECT_EQ(Loaded(saved).OtherComments(), TrimBlanks(ticket.OtherComments()));
    }
}

TEST_F(SupportTicketTest, HeadsOutOfOrderAreNeverOverwritten) {
    // An extra problem head before the whole ticket puts [Problem Description] ahead of [More
    // System Information], so the edited ticket cannot be rebuilt; the save fails and the file
    // stays unchanged.
    const std::string file = "[Problem Description]\r\n" + Ticket("OS", "S", "C");
    VaultSupportTicket ticket = Loaded(file);
    EXPECT_TRUE(ticket.IsPresent());
    ticket.Symptom("Fan is loud");
    EXPECT_FALSE(ticket.SaveValues());
    EXPECT_EQ(ticket.LastError(),
              "Cannot save qmsuppt.txt: its sections [More System Information], [Problem Description] and "
              "[Other Comments] are out of order, so the text could not be put back in its places. The file "
              "was left as it is.");
    EXPECT_EQ(vault.read("qmsuppt.txt"), file);

    // A ticket in order saves again on the same object.
    vault.write("qmsuppt.txt", Ticket("OS", "S", "C"));
    ticket.LoadValues();
    ticket.Symptom("Fan is loud");
    EXPECT_TRUE(ticket.SaveValues());
    EXPECT_EQ(vault.read("qmsuppt.txt"), Ticket("OS", "Fan is loud", "C"));
}

TEST_F(SupportTicketTest, LabelsAreCaseSensitive) {
    std::string file = Ticket("OS", "dark screen", "C");
    file.replace(file.find("Symptom:"), 8, "symptom:");
    const VaultSupportTicket ticket = Loaded(file);
    // Without its label the value's cut starts at position 9 of the problem part.
    EXPECT_EQ(ticket.Symptom(), "ptom:\r\ndark screen");
    EXPECT_EQ(ticket.WhenOccurs(), "at start-up");
}

TEST_F(SupportTicketTest, NoTicketNoChangeAndNothingWritten) {
    VaultSupportTicket ticket;
    ticket.LoadValues();  // no file in the Vault
    EXPECT_FALSE(ticket.IsPresent());
    ticket.Symptom("typed before any load");
    // With no ticket loaded there is nothing to save: the save succeeds, no file is created and
    // the typed symptom is not written.
    EXPECT_TRUE(ticket.SaveValues());  // nothing to save
    EXPECT_FALSE(vault.exists("qmsuppt.txt"));

    // A file that cannot be read leaves the object as it was and is not overwritten.
    const std::string file = Ticket("OS", "S", "C");
    vault.write("qmsuppt.txt", file);
    {
        nvx::qmvault::ScopedFaults faults(nvx::qmvault::kReadFails);
        ticket.LoadValues();
    }
    // The failed read leaves IsPresent false and keeps the symptom typed earlier, so the next save
    // again writes nothing.
    EXPECT_FALSE(ticket.IsPresent());
    EXPECT_EQ(ticket.Symptom(), "typed before any load");
    EXPECT_TRUE(ticket.SaveValues());
    EXPECT_EQ(vault.read("qmsuppt.txt"), file);

    // With the Vault gone a loaded ticket keeps its values.
    ticket.LoadValues();
    {
        nvx::qmvault::ScopedFaults faults(nvx::qmvault::kNotPresent);
        // With kNotPresent the load keeps the values of the previous load, but the save reports
        // failure instead of writing.
        ticket.LoadValues();
        EXPECT_FALSE(ticket.SaveValues());
    }
    EXPECT_EQ(ticket.Symptom(), "S");
    EXPECT_EQ(vault.read("qmsuppt.txt"), file);
}

TEST_F(SupportTicketTest, MalformedTicketsLoadWithoutHarm) {
    // A mebibyte of x, with every 97th byte replaced by a varying value, zero included.
    std::string huge(1 << 20, 'x');
    for (size_t i = 0; i < huge.size(); i += 97) huge[i] = static_cast<char>(i % 256);
    const std::string wrongOrder =
        "[Other Comments]\r\nC\r\n[Problem Description]\r\n  When it occurs:\r\nW\r\n"
        "  Symptom:\r\nS\r\n[More System Information]\r\n" +
        kTrailer;
    struct Case {
        const char* what;
        std::string file;
        std::string symptom, whenOccurs, otherComments;
    };
    const Case cases[] = {
        {"empty", "", "", "", ""},
        {"no heads", "just text\r\nSymptom: none\r\n", "", "", ""},
        // Each section runs to the next head after it; the symptom's labels are out of order.
        {"heads in the wrong order", wrongOrder, "", "W\r\n  Symptom:\r\nS", "C"},
        {"lone carriage returns",
         "[More System Information]\r\r  Operating System:\rOS\r"
         "[Problem Description]\r\r  Symptom:\rS\r  When it occurs:\rW\r"
         "[Other Comments]\r\rC\r" +
             kTrailer,
         "S", "W", "C"},
        {"bytes above 127",
         "\x80\xff[More System Information]\xa0[Problem Description]\xe9  Symptom:\xfc"
         "\xfe  When it occurs:\xc0\xc1[Other Comments]\x85\x86\x87",
         "\xfe", "\xc1", "\x86\x87"},
        {"1 MiB", huge, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VaultSupportTicket ticket = Loaded(c.file);
        EXPECT_TRUE(ticket.IsPresent());
        EXPECT_EQ(ticket.SupportTicket(), c.file);
        EXPECT_EQ(ticket.Symptom(), c.symptom);
        EXPECT_EQ(ticket.WhenOccurs(), c.whenOccurs);
        EXPECT_EQ(ticket.OtherComments(), c.otherComments);
        // Loading never writes, so the file keeps its bytes whatever it holds.
        EXPECT_EQ(vault.read("qmsuppt.txt"), c.file);
    }
}

}  // namespace
}  // namespace nvxwin
