// The settings module `GlobalConfig`: switches that developers change locally (edition,
// console silence) and the host's interface class names. Read by name at each use
// (`globalConfig().DISABLE_LOG`). Loading "core.GlobalConfig" through the module registry
// writes the defaults; the bridge module loads it, so the defaults return at start-up and
// at every launch.
#pragma once

#include "engine/Export.h"

#include <string>

namespace playdock {

// The settings of `GlobalConfig`, with their defaults.
struct PLAYDOCK_API GlobalConfig {
    bool ABROAD_VERSION = false;
    bool LOCAL_MODE = false;
    bool DISABLE_LOG = false;
    std::string TEST_CACHE_PATH = "/playdock-test.oss-cn-beijing.aliyuncs.com";
    std::string ONLINE_CACHE_PATH = "/playdock.oss-cn-beijing.aliyuncs.com";
    std::string ANDROID_CLASSNAME_V1 = "com/tovik/android/lumba/cocos/CocosNativeInterface";
    std::string ANDROID_CLASSNAME_V2 =
        "com.tovik.android.lumba.dp.service.cocos.CocosV2NativeInterface";
    std::string ANDROID_INTERFACE_CLASS =
        "com/tovik/android/lumba/dp/service/cocos/CocosV2NativeInterface";
};

// The current values of the `GlobalConfig` settings.
PLAYDOCK_API GlobalConfig& globalConfig();

}  // namespace playdock
