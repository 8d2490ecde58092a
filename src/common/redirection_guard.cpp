#include "common/redirection_guard.h"

#include <windows.h>

#include "common/system_function.h"

namespace {

// PROCESS_MITIGATION_POLICY's ProcessRedirectionTrustPolicy, and its policy's EnforceRedirectionTrust bit, which
// older SDKs do not name.
constexpr auto kRedirectionTrustPolicy = static_cast<PROCESS_MITIGATION_POLICY>(16);
constexpr DWORD kEnforceRedirectionTrust = 0x1;

}  // namespace

bool TurnOnRedirectionGuard() {
    const auto set =
        SystemFunction<decltype(SetProcessMitigationPolicy)>(L"kernel32.dll", "SetProcessMitigationPolicy");
    const auto get =
        SystemFunction<decltype(GetProcessMitigationPolicy)>(L"kernel32.dll", "GetProcessMitigationPolicy");
    if (!set || !get) return false;
    DWORD policy = kEnforceRedirectionTrust;
    if (!set(kRedirectionTrustPolicy, &policy, sizeof(policy))) return false;
    // Asked back: a system that only pretends to take the policy does not report it.
    policy = 0;
    return get(GetCurrentProcess(), kRedirectionTrustPolicy, &policy, sizeof(policy)) &&
           (policy & kEnforceRedirectionTrust);
}
