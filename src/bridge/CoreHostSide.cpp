// The bridge's side of what the core needs of the host: the console channel, the remote
// log and the exception report, installed into the core when the bridge's modules are
// registered.
#include <string>

#include "bridge/NativeInterFace.h"
#include "bridge/internal/BridgeModules.h"
#include "core/internal/HostSide.h"

namespace playdock {

namespace {

// The core's host side through the bridge's channels.
class BridgeHostSide final : public HostSide {
public:
    void consoleLine(std::string_view text) override { ccprint(text); }
    void remoteWarning(std::string_view message) override {
        cclogWarn(Value(std::string(message)));
    }
    void reportException(std::string_view stack, std::string_view message) override {
        const Value text(std::string{message});
        INFReportException(stack, text);
        ccTraceback(stack, text);
    }
};

}  // namespace

void installCoreHostSide() {
    static HostSide& side = *new BridgeHostSide;
    setHostSide(&side);
}

}  // namespace playdock
