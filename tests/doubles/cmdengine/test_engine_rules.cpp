// The test engine's own commands declared to the gate, in place of the
// shipped server's empty list (transport/server/src/engine_own_rules.cpp):
// a test program that serves the test engine through the server's call
// table links this unit. Each is open to anyone, as the test commands change
// nothing of the machine.
#include "command_rules.h"

namespace cmdserver {

namespace {
constexpr CommandRule kTestEngineRules[] = {
    {L"TestCmd::Echo", PushRule::Anyone},     {L"TestCmd::Notify", PushRule::Anyone},
    {L"TestCmd::Report", PushRule::Anyone},   {L"TestCmd::Big", PushRule::Anyone},
    {L"TestCmd::Shielded", PushRule::Anyone}, {L"TestCmd::AdvanceClock", PushRule::Anyone},
    {L"TestCmd::Hold", PushRule::Anyone},     {L"TestCmd::Steps", PushRule::Anyone},
};
}  // namespace

CommandRuleList EngineOwnCommandRules() noexcept {
    return {kTestEngineRules, sizeof kTestEngineRules / sizeof kTestEngineRules[0]};
}

}  // namespace cmdserver
