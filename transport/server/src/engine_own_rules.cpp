// The engine the server ships with registers no command beside the
// catalogue: every name the gate lets through is one of kCommandRules.
#include "command_rules.h"

namespace cmdserver {

CommandRuleList EngineOwnCommandRules() noexcept { return {nullptr, 0}; }

}  // namespace cmdserver
