// The sources of inbound typed messages: the "type" member of "receive_message".
#pragma once

#include "engine/Export.h"

namespace playdock {

// Who sent a typed message.
struct PLAYDOCK_API ReceiveMessageType {
    static constexpr int UNKNOWN = 0;
    static constexpr int NATIVE = 1;   // the host's native code
    static constexpr int H5 = 2;       // a web view
    static constexpr int CREATOR = 3;  // the second engine runtime
};

}  // namespace playdock
