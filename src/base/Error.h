// The framework's one exception type, for the few failures that end a call (a malformed
// launch configuration, a missing game module, a rejected descriptor set, bad arguments
// to the envelope codec). It carries the call stack of its throw site, recorded by the
// wrapped throw entry (ThrowSite.h), so the crash handler can show where the failure
// happened even after the stack has been unwound. Only the return addresses are taken at
// the throw; they are turned into names when the stack text is first asked for, each
// address named once per process, so a caught and dropped error stays cheap. Everything
// else is reported, not thrown.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace playdock {

class PLAYDOCK_API Error : public std::runtime_error {
public:
    // An error with a message; its stack is recorded when it is thrown.
    explicit Error(const std::string& message);
    // An error whose stack text starts with frames from outside the native stack (a
    // script's): `leadingFrames` holds "\n\t<frame>" lines, shown before the throw site's.
    Error(const std::string& message, std::string leadingFrames);

    // The stack text of the throw site: "stack traceback:" and one "\n\t" line per frame,
    // innermost first; no frame lines for an error that was never thrown.
    const std::string& getStack() const;

    // Records the return addresses of the throw site (the wrapped throw entry calls it).
    void setThrowSite(std::vector<std::uintptr_t> frames);

private:
    std::vector<std::uintptr_t> frames_;  // return addresses of the throw site, innermost first
    std::string leadingFrames_;           // frame lines shown before the throw site's
    mutable std::string stack_;           // their text, once asked for
};

// The stack text of return addresses, innermost first, in the form of Error::getStack().
PLAYDOCK_API std::string stackText(const std::vector<std::uintptr_t>& returnAddresses);

// The readable (demangled) type name of an exception object.
PLAYDOCK_API std::string typeNameOf(const std::exception& error);

// The message of the exception being handled (call inside a catch block): its what(), or
// "unknown error" for an exception of no standard type.
PLAYDOCK_API std::string currentExceptionMessage();

// The stack text of the caller of this function, in the form of Error::getStack().
// `skipFrames` drops that many further frames next to the caller.
PLAYDOCK_API std::string currentStackText(int skipFrames = 0);

}  // namespace playdock
