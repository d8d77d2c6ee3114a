// The command log's lines and the masking of secrets.
#include <cmdtransport/command_log.h>
#include <cmdtransport/transport.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Builds command messages through XmlCmdMessage and checks what cmdtransport makes of them for the
// log: MaskMessage has to give the same message back with its secret values replaced, and
// FormatLogLine has to stamp a text, end the line and bound its length. Inputs and expected texts
// come from the same Message helper, so each comparison covers the complete written form and not
// only the hidden value.
std::string Message(const char* name, std::vector<std::string> params, std::vector<std::string> results = {}) {
    XmlCmdMessage m;
    m.Name = name;
    m.Params = std::move(params);
    m.Results = std::move(results);
    return m.Write();
}

TEST(CommandLogMasking, SecretsOfStringSettersAndTextGettersAreMasked) {
    // Which place is masked depends on the command: the last parameter of the two string setters,
    // but the first result of the string getters, so "more" in the second result stays. The
    // command's name is matched without regard to case and written back as it came.
    struct Case {
        std::string message;
        std::string shown;
    } cases[] = {
        {Message("OVELCMD_SetParamString", {"12", "1", "pass phrase"}),
         Message("OVELCMD_SetParamString", {"12", "1", "***"})},
        {Message("ovelcmd_setparamstring", {"12", "1", "pass phrase"}),
         Message("ovelcmd_setparamstring", {"12", "1", "***"})},
        {Message("OVELCMD_SetParamStringArray", {"12", "1", "0", "key"}),
         Message("OVELCMD_SetParamStringArray", {"12", "1", "0", "***"})},
        {Message("OVELCMD_GetResultString", {"12", "1", "0", "1024"}, {"secret"}),
         Message("OVELCMD_GetResultString", {"12", "1", "0", "1024"}, {"***"})},
        {Message("OVELCMD_GetEventStringArray", {"1", "2", "3", "0", "9"}, {"secret", "more"}),
         Message("OVELCMD_GetEventStringArray", {"1", "2", "3", "0", "9"}, {"***", "more"})},
        // Requests of text getters have no result yet; names and numbers stay.
        {Message("OVELCMD_GetParamString", {"12", "1", "0", "1024"}),
         Message("OVELCMD_GetParamString", {"12", "1", "0", "1024"})},
        {Message("OVELCMD_GetCommandName", {"12", "0", "64"}, {"TestCmd::Echo"}),
         Message("OVELCMD_GetCommandName", {"12", "0", "64"}, {"TestCmd::Echo"})},
        {Message("OVELCMD_SetParamValue", {"12", "1", "5"}), Message("OVELCMD_SetParamValue", {"12", "1", "5"})},
    };
    for (const Case& c : cases) EXPECT_EQ(cmdtransport::MaskMessage(c.message), c.shown) << c.message;
    // A text that is not a message may hold anything: it is not shown.
    EXPECT_EQ(cmdtransport::MaskMessage("<OvelSettingsCmd><Name>OVELCMD_SetParamString</Name><Param>1"),
              "[unreadable message of 60 bytes]");
}

TEST(CommandLogLine, StampTextAndCutToOneThousandAndFiftyFiveBytes) {
    SYSTEMTIME t = {};
    t.wYear = 2013;
    t.wMonth = 4;
    t.wDay = 9;
    t.wHour = 7;
    t.wMinute = 5;
    t.wSecond = 3;
    EXPECT_EQ(cmdtransport::FormatLogLine(t, "Send Commplete"), "[2013-04-09 07:05:03] Send Commplete\r\n");
    const std::string line = cmdtransport::FormatLogLine(t, std::string(3000, 'r'));
    // The stamp with its space takes 22 bytes, so of the 3000 bytes of text 1031 remain: 22 + 1031
    // + 2 = 1055. The line end counts towards the limit and must survive the cut, or the next
    // entry would run on in the same line.
    EXPECT_EQ(line.size(), 1055u);
    EXPECT_EQ(line.substr(1053), "\r\n");
}

}  // namespace
