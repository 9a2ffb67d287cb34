// The targets of outbound typed messages: the "type" member of "send_message".
#pragma once

#include "engine/Export.h"

namespace playdock {

// Who a typed message goes to.
struct PLAYDOCK_API SendMessageType {
    static constexpr int UNKNOWN = 0;
    static constexpr int NATIVE = 1;   // the host's native code
    static constexpr int H5 = 2;       // a web view
    static constexpr int CREATOR = 3;  // the second engine runtime
    static constexpr int SERVER = 4;   // the server
};

}  // namespace playdock
