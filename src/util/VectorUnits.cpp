// The processor's vector instructions, asked once.
#include "util/internal/VectorUnits.h"

namespace playdock {

bool hasAvx2() {
#if defined(PLAYDOCK_HAS_AVX2_TARGET)
    static const bool supported = __builtin_cpu_supports("avx2") != 0;
    return supported;
#else
    return false;
#endif
}

}  // namespace playdock
